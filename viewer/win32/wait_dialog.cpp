// The wait dialog and its message loop.

#include "viewer/win32/wait_dialog.h"

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/localizer.h"
#include "resources/viewer/resource.h"

namespace {

constexpr UINT_PTR kShowTimer = 100;

// One wait at a time per program: jobs never nest.
CWaitDialog* g_active = nullptr;

}  // namespace

CWaitDialog* CWaitDialog::GetActive() {
  return g_active;
}

void CWaitDialog::Cancel() {
  // Also while the dialog is still being made: the wait then ends as soon
  // as it exists.
  cancelled = true;
  if (hwnd) SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void CWaitDialog::EnableOwnerAgain() {
  if (!ownerDisabled) return;
  if (IsWindow(owner)) EnableWindow(owner, TRUE);
  ownerDisabled = false;
}

bool CWaitDialog::PumpMessages() {
  MSG msg;
  // Only while the dialog lives: a message that ends the wait (Cancel, a
  // close request) leaves the rest for the loop the caller returns to.
  while (hwnd && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      DestroyWindow(hwnd);
      PostQuitMessage(int(msg.wParam));
      cancelled = true;
      return false;
    }
    if (!hwnd || !IsDialogMessageW(hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

bool CWaitDialog::RunUntilSignalled(HWND ownerWindow, HANDLE handle, const CString& waitText) {
  if (hwnd || g_active || !handle) return false;
  showDelay = 0;
  text = waitText;
  owner = ownerWindow;
  ownerDisabled = false;
  cancelled = false;
  // Active before the dialog exists, so that a cancel that arrives while it
  // is made (a close request dispatched meanwhile) is not lost.
  g_active = this;
  if (!CreateModeless(IDD_WAIT, ownerWindow) || cancelled) {
    if (hwnd) DestroyWindow(hwnd);
    g_active = nullptr;
    return false;
  }
  if (owner) {
    UpdateWindow(owner);
    if (IsWindowEnabled(owner)) {
      EnableWindow(owner, FALSE);
      ownerDisabled = true;
    }
  }
  bool signalled = false;
  while (hwnd) {
    const DWORD wait = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
    if (wait == WAIT_OBJECT_0) {
      signalled = true;
      EnableOwnerAgain();
      DestroyWindow(hwnd);
      break;
    }
    if (wait != WAIT_OBJECT_0 + 1 || !PumpMessages()) break;
  }
  if (hwnd) DestroyWindow(hwnd);
  EnableOwnerAgain();
  g_active = nullptr;
  return signalled && !cancelled;
}

void CWaitDialog::OnInitDialog() {
  GetLocalizer().TranslateDialog(hwnd);
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  MoveWindow(hwnd, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
             width, height, TRUE);
  ShowWindow(hwnd, SW_HIDE);
  SetDlgItemTextW(hwnd, IDC_WAIT_TEXT, W(text));
  SetTimer(hwnd, kShowTimer, showDelay, nullptr);
}

INT_PTR CWaitDialog::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_TIMER:
      if (wParam != kShowTimer) return FALSE;
      KillTimer(hwnd, kShowTimer);
      ShowWindow(hwnd, SW_SHOW);
      SetForegroundWindow(hwnd);
      UpdateWindow(hwnd);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        cancelled = true;
        EnableOwnerAgain();
        DestroyWindow(hwnd);
      }
      return TRUE;
    case WM_DESTROY:
    case WM_CLOSE:
      return TRUE;
    default:
      return FALSE;
  }
}
