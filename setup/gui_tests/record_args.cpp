// A program that only records how it was started: its whole command line
// as one line (record_line.h). The tests install it where the setup starts
// a program of the system (the browser for web addresses) and carry it as
// the desktop part's installer.

#include <windows.h>

#include "setup/gui_tests/record_line.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return AppendRecordLine(GetCommandLineW()) ? 0 : 2;
}
