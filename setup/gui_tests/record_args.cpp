// A program that only records how it was started: its whole command line
// as one line (record_line.h). The tests install it where the setup starts
// a program of the system (the browser for web addresses) and carry it as
// the desktop part's installer. It ends with the code that the environment
// variable QOR_RECORD_EXIT_CODE gives (0 without it), or 2 when the line
// could not be written.

#include <windows.h>

#include <cwchar>

#include "setup/gui_tests/record_line.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (!AppendRecordLine(GetCommandLineW())) return 2;
  wchar_t code[16] = {};
  const DWORD length = GetEnvironmentVariableW(L"QOR_RECORD_EXIT_CODE", code, 16);
  return length > 0 && length < 16 ? int(std::wcstol(code, nullptr, 10)) : 0;
}
