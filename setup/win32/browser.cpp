// Opening addresses with the handler the system has for their scheme.

#include "setup/win32/browser.h"

#include <windows.h>
// Needs the types of windows.h above it.
#include <shlwapi.h>

#include <vector>

#include "foundation/sys/win32/wide.h"
#include "resources/setup/strings.h"
#include "setup/setup_text.h"
#include "setup/win32/setup_resources.h"

namespace {

// The scheme ("http", "https") of an address the browser may get, or
// empty: only web addresses without quotes, blanks or control characters,
// so that the address stays one argument of the handler's command line.
std::wstring WebScheme(const std::wstring& address) {
  for (wchar_t c : address)
    if (c <= L' ' || c == L'"' || c == 0x7F) return std::wstring();
  for (const wchar_t* scheme : {L"http", L"https"}) {
    const std::wstring prefix = std::wstring(scheme) + L"://";
    if (address.size() > prefix.size() && _wcsnicmp(address.c_str(), prefix.c_str(), prefix.size()) == 0)
      return scheme;
  }
  return std::wstring();
}

// The open command registered for scheme, or empty.
std::wstring SchemeCommand(const std::wstring& scheme) {
  DWORD length = 0;
  if (AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, scheme.c_str(), L"open", nullptr, &length) != S_FALSE ||
      length == 0)
    return std::wstring();
  std::vector<wchar_t> command(length);
  if (FAILED(AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, scheme.c_str(), L"open", command.data(), &length)))
    return std::wstring();
  return command.data();
}

// command with its "%1" or "%L" replaced by address (quoted when the
// command does not quote it), or address appended quoted when it has none.
std::wstring CommandForAddress(const std::wstring& command, const std::wstring& address) {
  std::wstring line;
  bool placed = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const wchar_t next = i + 1 < command.size() ? command[i + 1] : L'\0';
    if (command[i] == L'%' && (next == L'1' || next == L'l' || next == L'L')) {
      const bool quoted = i > 0 && command[i - 1] == L'"';
      line += quoted ? address : L"\"" + address + L"\"";
      placed = true;
      ++i;
    } else {
      line += command[i];
    }
  }
  if (!placed) line += L" \"" + address + L"\"";
  return line;
}

}  // namespace

bool OpenUrlInBrowser(const std::wstring& address) {
  const std::wstring scheme = WebScheme(address);
  if (scheme.empty()) return false;
  const std::wstring command = SchemeCommand(scheme);
  if (command.empty()) return false;
  std::wstring line = CommandForAddress(command, address);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool OpenUrlOrTell(HWND owner, const std::wstring& address) {
  if (OpenUrlInBrowser(address)) return true;
  ShowSetupMessage(owner, FormatText(LoadSetupString(IDS_BROWSER_FAILED).c_str(), U(address.c_str())),
                   MB_ICONWARNING);
  return false;
}
