// Describing one start of the stand-in application manager.

#include "platform/ceappmgr/ceappmgr_record.h"

// Needs the types of windows.h above it.
#include <shellapi.h>

namespace {

// A missing file, section or key gives the empty default, so callers cannot tell it from an empty
// value. Values over 1023 characters are cut.
std::wstring ReadIni(const std::wstring& ini, const wchar_t* section, const wchar_t* key) {
  wchar_t value[1024] = {};
  GetPrivateProfileStringW(section, key, L"", value, 1024, ini.c_str());
  return value;
}

// The separator stays on, so a file name can be appended directly: "C:\a\x.ini" gives "C:\a\".
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The ini's lines: its component and its packages.
void DescribeIni(const std::wstring& ini, std::vector<std::wstring>& lines) {
  lines.push_back(L"ini " + ini);
  const std::wstring component = ReadIni(ini, L"CEAppManager", L"Component");
  lines.push_back(L"component " + component);
  if (component.empty()) return;
  const std::wstring cabs = ReadIni(ini, component.c_str(), L"CabFiles");
  size_t start = 0;
  // "a.cab,b.cab" has 11 characters: start goes 0, 6, 12 and the loop ends. A trailing comma still
  // yields one package with an empty name, reported missing because the path is then the folder
  // itself. An empty list must be tested separately, or it would yield such a package too.
  while (start <= cabs.size() && !cabs.empty()) {
    size_t end = cabs.find(L',', start);
    if (end == std::wstring::npos) end = cabs.size();
    const std::wstring name = cabs.substr(start, end - start);
    const DWORD attributes = GetFileAttributesW((FolderOf(ini) + name).c_str());
    const bool present = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    lines.push_back(L"package " + name + (present ? L" present" : L" missing"));
    start = end + 1;
  }
}

}  // namespace

std::vector<std::wstring> DescribeStart(const wchar_t* commandLine) {
  std::vector<std::wstring> lines{std::wstring(L"command ") + commandLine};
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(commandLine, &count);
  if (!argv) return lines;
  for (int i = 1; i < count; ++i) DescribeIni(argv[i], lines);
  // The array and its strings are one allocation, so this single call frees both.
  LocalFree(argv);
  return lines;
}
