// Runs the setup with the resources of another build profile, for
// tools/wizard:
//   setup_profile_runner.exe PROFILE [SETUP-ARGUMENTS...]
// PROFILE names the resource library setup_res_PROFILE.dll beside this
// program (the libraries the GUI tests build: the product's profiles and
// the tests' own). The setup reads its switches from the whole command
// line, where PROFILE, holding no "=", is none of them. Exit code: the
// setup's; kNoProfile when PROFILE is not a plain name or its library
// cannot be loaded.

#include <windows.h>
// Needs the types of windows.h above it.
#include <shellapi.h>

#include <cwctype>
#include <string>

#include "setup/win32/startup.h"

namespace {

constexpr int kNoProfile = 100;

bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name.size() > 64) return false;
  for (wchar_t c : name)
    if (!std::iswalnum(c) && c != L'_') return false;
  return true;
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length < MAX_PATH ? length : 0);
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  const std::wstring profile = args && count > 1 ? args[1] : L"";
  LocalFree(args);
  if (!IsPlainName(profile)) return kNoProfile;
  // Loaded as the tests load it, so that the wizard sees the same module.
  HMODULE resources = LoadLibraryW((ProgramFolder() + L"setup_res_" + profile + L".dll").c_str());
  if (!resources) return kNoProfile;
  const int code = RunSetup(instance, resources, GetCommandLineW());
  FreeLibrary(resources);
  return code;
}
