// Start-up and the message loop.

#include "viewer/win32/app.h"

#include <commctrl.h>
#include <objbase.h>

#include <new>

#include "foundation/sys/win32/instance.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/localizer.h"
#include "foundation/win32/scoped_handle.h"
#include "foundation/win32/system_paths.h"
#include "viewer/command_line.h"
#include "viewer/view_temp_folder.h"
#include "viewer/win32/main_wnd.h"

void RunMainWindow(const wchar_t* commandLine) {
  CMainWnd* window = new (std::nothrow) CMainWnd();
  if (!window) return;
  if (window->Create()) {
    // WM_CREATE has posted the Open command; it takes this file when the
    // loop below runs it.
    if (commandLine && commandLine[0]) window->SetFileToOpen(GetFirstCommandLineArgument(U(commandLine)));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  delete window;
}

bool IsProcessRunning(uint32_t processId) {
  const CScopedHandle process(OpenProcess(SYNCHRONIZE, FALSE, DWORD(processId)));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  return WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

int RunViewer(HINSTANCE instance, const wchar_t* commandLine) {
  SetProgramInstance(instance);
  GetLocalizer();
  LoadLocalizationFromModuleFolder();
  // A viewer that crashed or was killed left its folder of viewed files.
  DeleteStaleViewTempFolders(GetTempFolder(), IsProcessRunning);
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS |
                   ICC_DATE_CLASSES | ICC_BAR_CLASSES;
  InitCommonControlsEx(&controls);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  RunMainWindow(commandLine);
  CoUninitialize();
  return 0;
}
