#pragma once
// CAboutDlg: the About box (dialog 100) with the version line of string 150.
// User-interface thread; a modal object on the caller's stack.

#include <windows.h>

#include "foundation/win32/dialog.h"

class CAboutDlg : public CJyxDialog {
 public:
  // The version shown: 2.1.0, build 3536.
  static constexpr int kVersion[4] = {2, 1, 0, 3536};

  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInitDialog();
};
