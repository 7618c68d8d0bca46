// QorSetup: the device setup wizard.

#include <windows.h>

#include "setup/win32/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return RunSetup(instance, instance, GetCommandLineW());
}
