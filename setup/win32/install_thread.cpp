// The installation thread's steps.

#include "setup/win32/install_thread.h"

#include "foundation/sys/win32/wide.h"
#include "resources/setup/strings.h"
#include "setup/file_ids.h"
#include "setup/install_plan.h"
#include "setup/setup_state.h"
#include "setup/setup_text.h"
#include "setup/win32/install_device.h"
#include "setup/win32/run_folder.h"
#include "setup/win32/setup_resources.h"

namespace {

using CustomStepFunction = void(__cdecl*)(HWND);

// The custom step: the library is written into the run's own folder and
// loaded by that full path, so no library planted elsewhere is taken.
// What the step does is not the installation's business, but a step the
// build carries that cannot be run (written, loaded, or without its entry)
// is told, and the installation goes on without it.
void RunCustomStep(HWND wizard) {
  if (!HasFileResource(kFileCustomStep)) return;
  std::wstring folder;
  const std::wstring path = GetSetupRunFolder(folder) ? folder + L"QorCustomStep.dll" : std::wstring();
  bool ran = false;
  if (!path.empty() && ExtractFileResource(kFileCustomStep, path, nullptr)) {
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library) {
      const auto step = reinterpret_cast<CustomStepFunction>(
          reinterpret_cast<void*>(GetProcAddress(library, "PerformCustomStep")));
      if (step) step(wizard);
      ran = step != nullptr;
      FreeLibrary(library);
    }
    DeleteFileW(path.c_str());
  }
  if (!ran) ShowSetupMessage(nullptr, LoadSetupString(IDS_CUSTOM_STEP_FAILED), MB_ICONWARNING);
}

// Starts command with program and waits for it to end; false when it
// cannot be started.
bool RunAndWait(const std::wstring& program, std::u16string command, DWORD& exitCode) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), W(command.data()), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  // An exit code that cannot be read tells nothing of success.
  if (!GetExitCodeProcess(process.hProcess, &exitCode)) exitCode = DWORD(-1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void TellDesktopFailure(UINT id, unsigned exitCode = 0) {
  const std::u16string& part = GetSetupState().config.DesktopPartName;
  ShowSetupMessage(nullptr, FormatText(LoadSetupString(id).c_str(), part.c_str(), exitCode), MB_ICONERROR);
}

// The desktop part's installer, run from the run's own folder and waited
// for; false (told) when the build lacks it, it cannot be written or
// started, or it ends with an exit code other than 0.
bool RunDesktopSetup() {
  const SSetupState& state = GetSetupState();
  if (!HasFileResource(kFileDesktopInstaller)) {
    TellDesktopFailure(IDS_DESKTOP_INSTALLER_MISSING);
    return false;
  }
  std::wstring folder;
  const std::wstring path = GetSetupRunFolder(folder) ? folder + L"QorDesktopSetup.exe" : std::wstring();
  if (path.empty() || !ExtractFileResource(kFileDesktopInstaller, path, nullptr)) {
    ShowSetupMessage(nullptr, FormatText(LoadSetupString(IDS_INSTALL_WRITE_FAILED).c_str(), U(path.c_str())),
                     MB_ICONERROR);
    return false;
  }
  const std::u16string command = MakeDesktopInstallerCommand(Utf16(path), state.DesktopInstallFolder,
                                                             state.DesktopShortcut, state.StartMenuFolder);
  DWORD exitCode = 0;
  const bool started = RunAndWait(path, command, exitCode);
  DeleteFileW(path.c_str());
  if (!started)
    TellDesktopFailure(IDS_DESKTOP_START_FAILED);
  else if (exitCode != 0)
    TellDesktopFailure(IDS_DESKTOP_INSTALL_FAILED, unsigned(exitCode));
  return started && exitCode == 0;
}

}  // namespace

SDeviceInstallEnd RunInstallation(const SWorkerRequest& request) {
  const SSetupState& state = GetSetupState();
  HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  RunCustomStep(GetParent(request.page));
  SetCursor(cursor);
  const bool desktopPart = state.config.HasDesktopPart && !state.DesktopPartSkipped;
  if (desktopPart && !RunDesktopSetup()) return SDeviceInstallEnd();
  // Only a language the user picked among several goes to the device.
  const std::u16string code = state.OfferedLanguageCount > 1 ? state.SelectedLanguageCode : std::u16string();
  return InstallToDevice(request.choices, code, desktopPart);
}
