// The uninstaller the setup carries (FILE 115), started from the uninstall
// entry as `"<folder>\Uninstall.exe" "<product name>"`. It refuses a
// product without an uninstall entry; on the user's confirmation it removes
// the files the entry names from the entry's folder (plain file names
// only, so nothing outside that folder), the folder when it is then empty,
// and the entry. Exit codes: 0 removed, 1 no such product, 2 declined,
// 3 something could not be removed (the entry then stays).

#include <windows.h>
// Needs the types of windows.h above it.
#include <shellapi.h>

#include <string>
#include <vector>

#include "foundation/file_name.h"
#include "foundation/sys/win32/wide.h"

namespace {

constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::wstring ReadString(HKEY key, const wchar_t* name, DWORD type) {
  DWORD size = 0;
  const DWORD flags = type == REG_MULTI_SZ ? RRF_RT_REG_MULTI_SZ : RRF_RT_REG_SZ;
  if (RegGetValueW(key, nullptr, name, flags, nullptr, nullptr, &size) != ERROR_SUCCESS || size < sizeof(wchar_t))
    return std::wstring();
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(key, nullptr, name, flags, nullptr, value.data(), &size) != ERROR_SUCCESS) return std::wstring();
  value.resize(size / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return value;
}

std::vector<std::wstring> SplitList(const std::wstring& list) {
  std::vector<std::wstring> names;
  for (size_t start = 0; start < list.size();) {
    size_t end = list.find(L'\0', start);
    if (end == std::wstring::npos) end = list.size();
    if (end > start) names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Removes the named files; this program's own file, which cannot go while
// it runs, is removed at the next start of the system. False when a file
// that is there could not be removed.
bool RemoveFiles(const std::wstring& folder, const std::vector<std::wstring>& names) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  bool removed = true;
  for (const std::wstring& name : names) {
    if (!IsSafePathComponent(U(name.c_str()), int(name.size()))) continue;
    const std::wstring path = folder + name;
    if (DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) continue;
    if (SamePath(path, self) && MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) continue;
    removed = false;
  }
  return removed;
}

int Uninstall(const std::wstring& product) {
  const std::wstring caption = product.empty() ? L"Uninstall" : product;
  HKEY key = nullptr;
  if (product.empty() || product.find(L'\\') != std::wstring::npos ||
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kUninstallKey + product).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    MessageBoxW(nullptr, (L"\"" + product + L"\" is not installed on this computer.").c_str(), caption.c_str(),
                MB_ICONERROR);
    return 1;
  }
  std::wstring folder = ReadString(key, L"InstallLocation", REG_SZ);
  const std::vector<std::wstring> names = SplitList(ReadString(key, L"InstalledFiles", REG_MULTI_SZ));
  RegCloseKey(key);
  if (MessageBoxW(nullptr, (L"Do you want to remove " + product + L" from this computer?").c_str(), caption.c_str(),
                  MB_ICONQUESTION | MB_YESNO) != IDYES)
    return 2;
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  if (!folder.empty() && !RemoveFiles(folder, names)) {
    MessageBoxW(nullptr, (L"Some files of " + product + L" could not be removed.").c_str(), caption.c_str(),
                MB_ICONERROR);
    return 3;
  }
  if (!folder.empty()) RemoveDirectoryW(folder.c_str());
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, (kUninstallKey + product).c_str());
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  const std::wstring product = argv && count == 2 ? argv[1] : L"";
  LocalFree(argv);
  return Uninstall(product);
}
