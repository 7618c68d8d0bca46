// QorBackupSync: the tray program.

#include <windows.h>

#include "sync/win32/sync_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  return RunSyncProgram(instance, commandLine);
}
