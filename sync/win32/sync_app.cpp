// Start-up, the single-instance rule and shutdown.

#include "sync/win32/sync_app.h"

#include <commctrl.h>
#include <objbase.h>

#include "foundation/sys/win32/instance.h"
#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/ui_hooks.h"
#include "resources/sync/strings.h"
#include "foundation/win32/localizer.h"
#include "foundation/win32/system_paths.h"
#include "sync/shell_rules.h"
#include "sync/win32/main_frame.h"
#include "sync/win32/program_instance.h"
#include "sync/win32/rapi_manager.h"
#include "sync/win32/sync_manager.h"

namespace {

// How long a start waits for an instance that is ending (which takes at most
// the engine's shutdown limit and the frame's way down).
constexpr DWORD kInstanceTurnLimitMs = 15000;

// Whether window belongs to another running instance of this program, by
// the rule the receiving frame applies (same .exe): a window of another
// program that happens to carry one of the titles, or of a copy elsewhere
// that would drop the message, is not told anything.
bool IsThisProgramsWindow(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return IsAnotherInstanceOfThisProgram(processId);
}

// The first window of className and title (either may be null) that is
// this program's; another program's window of that name is passed over.
HWND FindProgramWindow(const wchar_t* className, const wchar_t* title) {
  for (HWND window = FindWindowExW(nullptr, nullptr, className, title); window;
       window = FindWindowExW(nullptr, window, className, title)) {
    if (IsThisProgramsWindow(window)) return window;
  }
  return nullptr;
}

HWND FindRunningFrame() {
  HWND window = FindProgramWindow(kSyncFrameClassName, nullptr);
  for (const wchar_t* title : kSyncFrameTitles) {
    if (!window) window = FindProgramWindow(nullptr, title);
  }
  return window;
}

}  // namespace

bool ActivateRunningInstance() {
  const HWND window = FindRunningFrame();
  if (!window) return false;
  SendToOtherInstance(window, GetActivateMessage());
  return true;
}

bool QuitRunningInstance() {
  const HWND window = FindRunningFrame();
  if (!window) return false;
  SendToOtherInstance(window, GetQuitMessage());
  return true;
}

void InitApplication() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES | ICC_UPDOWN_CLASS |
                   ICC_PROGRESS_CLASS | ICC_DATE_CLASSES;
  InitCommonControlsEx(&controls);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  GetRAPIManager().Init();
  GetSyncManager().StartSyncThread();
  GetRAPIManager().AddDeviceCallBack(&GetSyncManager());
}

int RunMessageLoop() {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return int(msg.wParam);
    if (got == -1) return 1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int RunMainFrame(SSyncShell& shell, const wchar_t* commandLine) {
  CMainFrame frame(shell);
  const bool show = IsShowWindowCommandLine(CString(U(commandLine ? commandLine : L"")));
  if (!frame.Create()) return 1;
  if (show) frame.ToggleVisible();
  return RunMessageLoop();
}

int RunSyncProgram(HINSTANCE instance, const wchar_t* commandLine) {
  SetProgramInstance(instance);
  GetLocalizer();
  const CString line(U(commandLine ? commandLine : L""));
  if (IsQuitCommandLine(line)) {
    QuitRunningInstance();
    return 0;
  }
  if (ActivateRunningInstance()) return 0;
  LoadLocalizationFromModuleFolder();
  // An instance that is ending has no window any more: it is waited for.
  const EInstanceTurn turn = TakeInstanceTurn(kInstanceMutexName, kInstanceTurnLimitMs, ActivateRunningInstance);
  if (turn == EInstanceTurn::kAnotherRuns) return 0;
  if (turn == EInstanceTurn::kNoTurn) {
    ShowMessageBox(nullptr, LoadLocalizedString(IDS_STILL_RUNNING), LoadLocalizedString(IDS_APP_TITLE),
                   MB_OK | MB_ICONWARNING);
    return 1;
  }
  InitApplication();
  const int result = RunMainFrame(GetProgramSyncShell(), commandLine);
  // Threads that wait for a device that does not answer were told to stop;
  // rather than wait for them, the process ends, which releases what they
  // hold.
  if (!GetSyncManager().Shutdown() || GetRAPIManager().HasCallsWaitingForTheDevice()) {
    TerminateProcess(GetCurrentProcess(), UINT(result));
  }
  GetRAPIManager().Uninit();
  CoUninitialize();
  return result;
}
