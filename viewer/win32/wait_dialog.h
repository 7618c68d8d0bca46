#pragma once
// CWaitDialog: the small dialog with a Cancel button that covers a document
// job. Its loop pumps the thread's messages until the job's done event is
// set, with the owner window disabled.

#include <windows.h>

#include "foundation/string.h"
#include "foundation/win32/dialog.h"

class CWaitDialog : public CJyxDialog {
 public:
  CWaitDialog() = default;
  ~CWaitDialog() override = default;

  // Shows the dialog (after its first timer tick) owned by owner with text,
  // and pumps messages until handle is signalled. True only when handle was
  // signalled; false when the user pressed Cancel, the quit message came
  // (it is posted again), the dialog went away otherwise (its owner was
  // destroyed) or it cannot be made. The owner is enabled again before
  // returning.
  bool RunUntilSignalled(HWND owner, HANDLE handle, const CString& text);

  // The dialog of the job now waited for on this thread; null when none.
  // For the main window (a close request cancels it) and for tests.
  static CWaitDialog* GetActive();
  // Ends the wait as Cancel does; while the dialog is being made, the wait
  // ends as soon as it exists.
  void Cancel();

  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInitDialog();
  void EnableOwnerAgain();
  // Takes the waiting messages; false when the quit message came.
  bool PumpMessages();

  UINT showDelay = 0;
  CString text;
  HWND owner = nullptr;
  bool ownerDisabled = false;
  bool cancelled = false;
};
