// The wait dialog of a long device command and its loop.

#include "sync/win32/device_wait_dlg.h"

#include <objbase.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <system_error>
#include <utility>

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/localizer.h"
#include "resources/sync/resource.h"
#include "sync/win32/window_wait.h"

namespace {

constexpr UINT_PTR kShowTimer = 1;
// A short command shows no dialog that flashes.
constexpr UINT kShowDelayMs = 300;
// How often the bar follows the command at least.
constexpr DWORD kPollMs = 50;

CDeviceWaitDialog* g_active = nullptr;

}  // namespace

CDeviceWaitDialog::~CDeviceWaitDialog() {
  // Run joins the thread on every path; a thread left here would outlive
  // the object it reports to.
  if (m_thread.joinable()) m_thread.join();
}

CDeviceWaitDialog* CDeviceWaitDialog::GetActive() {
  return g_active;
}

void CDeviceWaitDialog::Cancel() {
  m_cancelled = true;
  if (hwnd) EnableWindow(GetDlgItem(hwnd, IDCANCEL), FALSE);
}

void CDeviceWaitDialog::OnCompareProgress(int percent) {
  m_percent = percent;
}

void CDeviceWaitDialog::EnableOwnerAgain() {
  if (!m_ownerDisabled) return;
  if (IsWindow(m_owner)) EnableWindow(m_owner, TRUE);
  m_ownerDisabled = false;
}

bool CDeviceWaitDialog::Run(HWND owner, const CString& text, Work work) {
  if (g_active || hwnd || m_thread.joinable() || !work) return false;
  const HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!ended) return false;
  m_text = text;
  m_owner = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  m_ownerDisabled = false;
  m_shownPercent = -1;
  m_percent = 0;
  m_cancelled = false;
  m_quit = false;
  m_quitCode = 0;
  try {
    m_thread = std::thread([this, ended, work = std::move(work)] {
      // The device link's objects are called from here too.
      const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
      work(*this);
      if (com) CoUninitialize();
      SetEvent(ended);
    });
  } catch (const std::system_error&) {
    CloseHandle(ended);
    return false;
  }
  g_active = this;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  if (CreateModeless(IDD_DEVICE_WAIT, m_owner) && m_owner && IsWindowEnabled(m_owner)) {
    EnableWindow(m_owner, FALSE);
    m_ownerDisabled = true;
  }
  WaitUntilEnded(ended);
  m_thread.join();
  CloseHandle(ended);
  // Before the dialog goes, so that the frame becomes the active window.
  EnableOwnerAgain();
  if (hwnd) DestroyWindow(hwnd);
  g_active = nullptr;
  if (m_quit) PostQuitMessage(m_quitCode);
  return true;
}

void CDeviceWaitDialog::WaitUntilEnded(HANDLE ended) {
  const CDeviceWaitScope scope;
  for (;;) {
    const DWORD wait = MsgWaitForMultipleObjectsEx(1, &ended, kPollMs, QS_ALLINPUT, 0);
    if (wait == WAIT_OBJECT_0) return;
    TakeMessages();
    // A dialog that went (its owner destroyed) cannot be cancelled any more.
    if (!hwnd) m_cancelled = true;
    ShowProgress();
  }
}

void CDeviceWaitDialog::TakeMessages() {
  MSG message;
  // The peeks hand over what other threads send; of the queue, the paints
  // and the timers of every window and of the thread are taken (no window
  // of the program opens anything on a tick).
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) Dispatch(message);
  while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) Dispatch(message);
  while (hwnd && PeekMessageW(&message, hwnd, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      Dispatch(message);
    } else if (!IsDialogMessageW(hwnd, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

void CDeviceWaitDialog::Dispatch(const MSG& message) {
  // A peek takes the quit message whatever its filter: kept for the
  // program's loop, and the command stops.
  if (message.message == WM_QUIT) {
    m_quit = true;
    m_quitCode = int(message.wParam);
    m_cancelled = true;
    return;
  }
  DispatchMessageW(&message);
}

void CDeviceWaitDialog::ShowProgress() {
  const int percent = m_percent.load();
  if (!hwnd || percent == m_shownPercent) return;
  m_shownPercent = percent;
  SendDlgItemMessageW(hwnd, IDC_WAIT_PROGRESS, PBM_SETPOS, WPARAM(percent), 0);
}

void CDeviceWaitDialog::OnInitDialog() {
  GetLocalizer().TranslateDialog(hwnd);
  SetDlgItemTextW(hwnd, IDC_WAIT_TEXT, W(m_text));
  SendDlgItemMessageW(hwnd, IDC_WAIT_PROGRESS, PBM_SETRANGE32, 0, 100);
  SetTimer(hwnd, kShowTimer, kShowDelayMs, nullptr);
}

INT_PTR CDeviceWaitDialog::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_TIMER:
      if (wParam != kShowTimer) return FALSE;
      KillTimer(hwnd, kShowTimer);
      ShowWindow(hwnd, SW_SHOW);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) Cancel();
      return TRUE;
    case WM_CLOSE:
      // The command ends the wait, not the window.
      Cancel();
      return TRUE;
    default:
      return FALSE;
  }
}
