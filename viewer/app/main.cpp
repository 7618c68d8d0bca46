// QorBackupUnpack: the backup viewer.

#include <windows.h>

#include "viewer/win32/app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  return RunViewer(instance, commandLine);
}
