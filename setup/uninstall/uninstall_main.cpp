// The uninstaller the setup carries (FILE 115), started from the uninstall
// entry as `"<folder>\Uninstall.exe" "<product name>"`. It refuses a
// product without an uninstall entry, and an entry that is not its own:
// only an entry whose InstallLocation is this program's own folder and
// whose UninstallString starts this program for that product was written
// with it, so any other (a stale one of an installation elsewhere, one
// another installer wrote under the product's name) is refused and nothing
// is removed. On the user's confirmation it removes the files the entry
// names from its own folder (plain file names only, so nothing outside
// that folder), itself, the folder when nothing else is left in it, and
// the entry, and then tells what became of the folder. This program's own
// file cannot go while it runs: it is deleted when the system next starts,
// and so is the folder, emptied by then (the system's pending removals run
// in order, the file before its folder). A folder that still holds files
// the entry does not name stays, and the user is told so. Exit codes: 0
// removed, 1 no such product, 2 declined, 3 something could not be removed
// (a file, or the entry: the entry then stays, or the user is told that
// it could not go), 4 the entry is not this uninstaller's.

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

// path made absolute, with its short names made long, so that two
// spellings of one file compare equal; empty for a path that is not
// absolute (a relative one would depend on the current folder).
std::wstring CanonicalPath(const std::wstring& path) {
  const bool absolute =
      (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') || path.rfind(L"\\\\", 0) == 0;
  if (!absolute) return std::wstring();
  std::wstring full(32768, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return std::wstring();
  full.resize(length);
  std::wstring longPath(32768, L'\0');
  length = GetLongPathNameW(full.c_str(), longPath.data(), DWORD(longPath.size()));
  if (length == 0 || length >= longPath.size()) return full;
  longPath.resize(length);
  return longPath;
}

std::wstring OwnPath() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
  path.resize(length < path.size() ? length : 0);
  return CanonicalPath(path);
}

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

// Whether the entry of product was written with this program: its folder
// is this program's own, and its command starts this program (by any
// spelling of its path) for product and nothing else.
bool IsOwnEntry(const std::wstring& self, const std::wstring& location, const std::wstring& command,
                const std::wstring& product) {
  const size_t slash = self.find_last_of(L'\\');
  if (self.empty() || slash == std::wstring::npos || location.empty() || command.empty()) return false;
  const std::wstring folder = CanonicalPath(WithBackslash(location));
  if (folder.empty() || !SamePath(WithBackslash(folder), self.substr(0, slash + 1))) return false;
  // An empty command line would give this program's own path: it was ruled out above.
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(command.c_str(), &count);
  const bool own = argv && count == 2 && SamePath(CanonicalPath(argv[0]), self) && product == argv[1];
  LocalFree(argv);
  return own;
}

// Removes the named files from folder but this program's own file (self),
// which RemoveSelf takes care of. False when a file that is there could
// not be removed.
bool RemoveFiles(const std::wstring& folder, const std::vector<std::wstring>& names,
                 const std::wstring& self) {
  bool removed = true;
  for (const std::wstring& name : names) {
    if (!IsSafePathComponent(U(name.c_str()), int(name.size()))) continue;
    const std::wstring path = folder + name;
    if (SamePath(CanonicalPath(path), self)) continue;
    if (DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) continue;
    removed = false;
  }
  return removed;
}

// This program's own file: deleted now where the system lets a running
// program's file go, else at the system's next start. atRestart tells
// which; false when neither can be done.
bool RemoveSelf(const std::wstring& self, bool& atRestart) {
  atRestart = false;
  if (DeleteFileW(self.c_str())) return true;
  atRestart = MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
  return atRestart;
}

// Whether folder (with its final backslash) holds anything but the file
// self (which may be gone already).
bool HoldsOtherFiles(const std::wstring& folder, const std::wstring& self) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool other = false;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L".." && !SamePath(folder + name, self)) other = true;
  } while (!other && FindNextFileW(search, &found));
  FindClose(search);
  return other;
}

// What became of the uninstaller's folder.
enum class EFolderEnd {
  kRemoved,
  kAtRestart,   // removed with this program's file when the system next starts
  kOtherFiles,  // it holds files the entry does not name: left in place
  kNotRemoved,  // empty (but for this program) and could not be removed
};

// Removes folder (with its final backslash) when nothing but this
// program's file (self) is left in it: now when it is empty, else at the
// system's next start, after self (selfAtRestart: self goes then).
EFolderEnd RemoveFolder(const std::wstring& folder, const std::wstring& self, bool selfAtRestart) {
  if (HoldsOtherFiles(folder, self)) return EFolderEnd::kOtherFiles;
  const std::wstring path = folder.substr(0, folder.size() - 1);
  if (!selfAtRestart && RemoveDirectoryW(path.c_str())) return EFolderEnd::kRemoved;
  // The pending removals run in the order they were asked for: this
  // program's file goes first, and an emptied folder can then go too.
  return MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? EFolderEnd::kAtRestart
                                                                         : EFolderEnd::kNotRemoved;
}

// The last word of an uninstallation that went through.
std::wstring RemovedText(const std::wstring& product, const std::wstring& folder, EFolderEnd end,
                         bool selfAtRestart) {
  const std::wstring path = folder.substr(0, folder.size() - 1);
  std::wstring text = product + L" has been removed from this computer.";
  switch (end) {
    case EFolderEnd::kRemoved:
      break;
    case EFolderEnd::kAtRestart:
      text += L" Its folder " + path + L" will be deleted when Windows restarts.";
      break;
    case EFolderEnd::kOtherFiles:
      text += L" Its folder " + path +
              L" holds files that were not installed with it and has been left in place.";
      if (selfAtRestart) text += L" The uninstaller in it will be deleted when Windows restarts.";
      break;
    case EFolderEnd::kNotRemoved:
      text += L" Its folder " + path + L" could not be removed.";
      if (selfAtRestart) text += L" The uninstaller in it will be deleted when Windows restarts.";
      break;
  }
  return text;
}

// Removes what the entry of product names, this program and its folder,
// then the entry; the exit code (0, or 3 after telling what could not go).
int RemoveProduct(const std::wstring& product, const std::wstring& caption, const std::wstring& self,
                  const std::vector<std::wstring>& names) {
  // The entry's folder is this program's own: the files go from there. It
  // must not be this process's current folder, which could not go.
  const std::wstring folder = self.substr(0, self.find_last_of(L'\\') + 1);
  wchar_t system[MAX_PATH + 1] = {};
  if (GetSystemDirectoryW(system, MAX_PATH)) SetCurrentDirectoryW(system);
  bool selfAtRestart = false;
  if (!RemoveFiles(folder, names, self) || !RemoveSelf(self, selfAtRestart)) {
    MessageBoxW(nullptr, (L"Some files of " + product + L" could not be removed.").c_str(), caption.c_str(),
                MB_ICONERROR);
    return 3;
  }
  const EFolderEnd end = RemoveFolder(folder, self, selfAtRestart);
  const LSTATUS deleted = RegDeleteKeyW(HKEY_LOCAL_MACHINE, (kUninstallKey + product).c_str());
  if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) {
    MessageBoxW(nullptr,
                (L"The files of " + product +
                 L" have been removed, but its uninstall information could not be "
                 L"removed.")
                    .c_str(),
                caption.c_str(), MB_ICONERROR);
    return 3;
  }
  MessageBoxW(nullptr, RemovedText(product, folder, end, selfAtRestart).c_str(), caption.c_str(),
              end == EFolderEnd::kNotRemoved ? MB_ICONWARNING : MB_ICONINFORMATION);
  return 0;
}

int Uninstall(const std::wstring& product) {
  const std::wstring caption = product.empty() ? L"Uninstall" : product;
  HKEY key = nullptr;
  if (product.empty() || !IsSafePathComponent(U(product.c_str()), int(product.size())) ||
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kUninstallKey + product).c_str(), 0, KEY_READ, &key) !=
          ERROR_SUCCESS) {
    MessageBoxW(nullptr, (L"\"" + product + L"\" is not installed on this computer.").c_str(), caption.c_str(),
                MB_ICONERROR);
    return 1;
  }
  const std::wstring location = ReadString(key, L"InstallLocation", REG_SZ);
  const std::wstring command = ReadString(key, L"UninstallString", REG_SZ);
  const std::vector<std::wstring> names = SplitList(ReadString(key, L"InstalledFiles", REG_MULTI_SZ));
  RegCloseKey(key);
  const std::wstring self = OwnPath();
  if (!IsOwnEntry(self, location, command, product)) {
    MessageBoxW(nullptr,
                (L"The uninstall information of " + product +
                 L" belongs to another installation. Nothing has been removed.")
                    .c_str(),
                caption.c_str(), MB_ICONERROR);
    return 4;
  }
  if (MessageBoxW(nullptr, (L"Do you want to remove " + product + L" from this computer?").c_str(), caption.c_str(),
                  MB_ICONQUESTION | MB_YESNO) != IDYES)
    return 2;
  return RemoveProduct(product, caption, self, names);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  const std::wstring product = argv && count == 2 ? argv[1] : L"";
  LocalFree(argv);
  return Uninstall(product);
}
