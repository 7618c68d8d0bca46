#pragma once
// CAboutDialog: the program's name, version and notice.

#include <windows.h>

#include "foundation/win32/dialog.h"

class CAboutDialog : public CJyxDialog {
 public:
  // The version shown: "Version 2.1.0, Build 3536".
  static constexpr int kVersionMajor = 2;
  static constexpr int kVersionMinor = 1;
  static constexpr int kVersionRelease = 0;
  static constexpr int kVersionBuild = 3536;

  // Runs the dialog modally over owner.
  void Run(HWND owner);
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
