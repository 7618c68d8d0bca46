// The stand-in application manager: it installs nothing. It appends what
// it was asked to do (ceappmgr_record.h) to the file that QOR_CEAPPMGR_LOG
// names, as UTF-8 lines, and then, when QOR_CEAPPMGR_WAIT names an event,
// waits until that event is set (at most a minute), so that a test can
// watch the setup wait for it. Exit code 0, or the decimal number that
// QOR_CEAPPMGR_EXIT_CODE gives, so that a test can have it fail; 2 when
// the record cannot be written.

#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/ceappmgr/ceappmgr_record.h"

namespace {

std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

std::string Utf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

bool AppendRecord(const std::wstring& file, const std::wstring& commandLine) {
  std::string text;
  for (const std::wstring& line : DescribeStart(commandLine.c_str())) text += Utf8(line) + "\n";
  HANDLE out = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(out, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(out);
  return ok && written == text.size();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring log = Environment(L"QOR_CEAPPMGR_LOG");
  if (!log.empty() && !AppendRecord(log, GetCommandLineW())) return 2;
  const std::wstring wait = Environment(L"QOR_CEAPPMGR_WAIT");
  if (!wait.empty()) {
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, wait.c_str());
    if (event) {
      WaitForSingleObject(event, 60000);
      CloseHandle(event);
    }
  }
  const std::wstring exitCode = Environment(L"QOR_CEAPPMGR_EXIT_CODE");
  return exitCode.empty() ? 0 : int(wcstoul(exitCode.c_str(), nullptr, 10));
}
