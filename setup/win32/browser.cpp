// Opening addresses through the shell.

#include "setup/win32/browser.h"

#include <windows.h>
// Needs the types of windows.h above it.
#include <shellapi.h>

namespace {

bool HasWebScheme(const std::wstring& address) {
  for (const wchar_t* scheme : {L"http://", L"https://"}) {
    const size_t length = wcslen(scheme);
    if (address.size() > length && _wcsnicmp(address.c_str(), scheme, length) == 0) return true;
  }
  return false;
}

}  // namespace

bool OpenUrlInBrowser(const std::wstring& address) {
  if (!HasWebScheme(address)) return false;
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}
