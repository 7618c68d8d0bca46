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
// Its own failures are not the installation's.
void RunCustomStep(HWND wizard) {
  std::wstring folder;
  if (!HasFileResource(kFileCustomStep) || !GetSetupRunFolder(folder)) return;
  const std::wstring path = folder + L"QorCustomStep.dll";
  if (!ExtractFileResource(kFileCustomStep, path, nullptr)) return;
  HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library) {
    const auto step = reinterpret_cast<CustomStepFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "PerformCustomStep")));
    if (step) step(wizard);
    FreeLibrary(library);
  }
  DeleteFileW(path.c_str());
}

// The desktop part's installer, run from the run's own folder and waited
// for; false (told) when it cannot be written or started.
bool RunDesktopSetup() {
  const SSetupState& state = GetSetupState();
  std::wstring folder;
  const std::wstring path = GetSetupRunFolder(folder) ? folder + L"QorDesktopSetup.exe" : std::wstring();
  if (path.empty() || !ExtractFileResource(kFileDesktopInstaller, path, nullptr)) {
    ShowSetupMessage(nullptr, FormatText(LoadSetupString(IDS_INSTALL_WRITE_FAILED).c_str(), U(path.c_str())),
                     MB_ICONERROR);
    return false;
  }
  std::u16string command =
      MakeDesktopInstallerCommand(Utf16(path), state.DesktopInstallFolder, state.DesktopShortcut, state.StartMenuFolder);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(path.c_str(), W(command.data()), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startup, &process) != FALSE;
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    ShowSetupMessage(nullptr,
                     FormatText(LoadSetupString(IDS_DESKTOP_START_FAILED).c_str(), state.config.DesktopPartName.c_str()),
                     MB_ICONERROR);
  }
  DeleteFileW(path.c_str());
  return started;
}

}  // namespace

bool RunInstallation(const SWorkerRequest& request) {
  const SSetupState& state = GetSetupState();
  HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  RunCustomStep(GetParent(request.page));
  SetCursor(cursor);
  const bool desktopPart = state.config.HasDesktopPart && !state.DesktopPartSkipped;
  if (desktopPart && !RunDesktopSetup()) return false;
  // Only a language the user picked among several goes to the device.
  const std::u16string code = state.OfferedLanguageCount > 1 ? state.SelectedLanguageCode : std::u16string();
  return InstallToDevice(request.choices, code, desktopPart);
}
