// A program that only records how it was started: it appends its whole
// command line, as UTF-8, and a line end to the file that the environment
// variable QOR_RECORD_ARGS names. The tests install it where the setup
// starts a program of the system (the browser for web addresses).

#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t file[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"QOR_RECORD_ARGS", file, MAX_PATH);
  if (!length || length >= MAX_PATH) return 2;
  const wchar_t* line = GetCommandLineW();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return 3;
  std::string text(size_t(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), bytes, nullptr, nullptr);
  text.back() = '\n';
  HANDLE out = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 4;
  DWORD written = 0;
  const BOOL ok = WriteFile(out, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(out);
  return ok && written == text.size() ? 0 : 5;
}
