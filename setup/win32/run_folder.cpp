// The run's private folder.

#include "setup/win32/run_folder.h"

#include <windows.h>
// Needs the types of windows.h above it.
#include <objbase.h>
#include <sddl.h>

#include <vector>

#include "foundation/sys/temp.h"
#include "foundation/sys/win32/wide.h"
#include "setup/win32/setup_resources.h"

namespace {

std::wstring g_folder;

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

void RemoveSetupRunFolder() {
  if (g_folder.empty()) return;
  const std::wstring path = g_folder.substr(0, g_folder.size() - 1);
  JyxRemoveTree(U(path.c_str()));
  g_folder.clear();
}
