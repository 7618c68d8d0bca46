// The run's private folder.

#include "setup/win32/run_folder.h"

#include <windows.h>
// Needs the types of windows.h above it.
#include <objbase.h>
#include <sddl.h>

#include <vector>

#include "foundation/sys/win32/wide.h"
#include "setup/win32/setup_resources.h"

namespace {

std::wstring g_folder;
bool g_retainReplaced = false;

// Removes path (a folder with its content); what cannot go now, such as a
// file still open or a library still loaded, is left to the system to
// remove at its next start (in order: the files before their folders).
void RemoveNowOrAtRestart(const std::wstring& path);

// The entries of folder but "." and "..".
std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// Removes what folder holds but its entry kept.
void RemoveAllBut(const std::wstring& folder, const wchar_t* kept) {
  for (const std::wstring& name : FolderEntries(folder))
    if (lstrcmpiW(name.c_str(), kept) != 0) RemoveNowOrAtRestart(folder + L"\\" + name);
}

void RemoveNowOrAtRestart(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  bool removed = false;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    // A junction is removed itself; what it points to stays.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) RemoveAllBut(path, L"");
    removed = RemoveDirectoryW(path.c_str()) != FALSE;
  } else {
    removed = DeleteFileW(path.c_str()) != FALSE;
  }
  if (!removed) MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The SDDL text of the user running the setup, or empty.
std::wstring CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<uint8_t> buffer(size);
  std::wstring text;
  wchar_t* sid = nullptr;
  if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    text = sid;
    LocalFree(sid);
  }
  CloseHandle(token);
  return text;
}

// A new folder at path that only the user, SYSTEM and the administrators
// may use (a protected list, so nothing is inherited from the parent).
bool CreatePrivateFolder(const std::wstring& path) {
  const std::wstring user = CurrentUserSid();
  if (user.empty()) return false;
  const std::wstring sddl = L"D:P(A;OICI;FA;;;" + user + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  const bool created = CreateDirectoryW(path.c_str(), &attributes) != FALSE;
  LocalFree(descriptor);
  return created;
}

std::wstring RandomName() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return std::wstring();
  wchar_t text[64] = {};
  if (!StringFromGUID2(guid, text, 64)) return std::wstring();
  return std::wstring(L"QorSetup-") + std::wstring(text + 1, text + 37);
}

}  // namespace

bool GetSetupRunFolder(std::wstring& folder) {
  DWORD error = ERROR_SUCCESS;
  if (g_folder.empty()) {
    const std::wstring temp = GetSetupTempFolder();
    for (int attempt = 0; attempt < 4 && g_folder.empty(); ++attempt) {
      const std::wstring name = RandomName();
      if (name.empty()) break;
      if (CreatePrivateFolder(temp + name))
        g_folder = temp + name + L"\\";
      else
        error = GetLastError();
    }
  }
  folder = g_folder;
  // The reason of the last attempt, for the caller to tell.
  if (folder.empty()) SetLastError(error == ERROR_SUCCESS ? ERROR_CANNOT_MAKE : error);
  return !folder.empty();
}

void RetainReplacedFiles() {
  g_retainReplaced = true;
}

void RemoveSetupRunFolder() {
  if (g_folder.empty()) return;
  const std::wstring path = g_folder.substr(0, g_folder.size() - 1);
  if (g_retainReplaced)
    RemoveAllBut(path, L"Replaced");
  else
    RemoveNowOrAtRestart(path);
  g_folder.clear();
  g_retainReplaced = false;
}
