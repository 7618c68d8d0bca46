#pragma once
// The tray program's process: the single-instance rule, the start of the
// device link and the engine, the frame and its message loop, and the way
// down again.

#include <windows.h>

#include "sync/win32/sync_shell.h"

// Finds a running instance's frame (by its class, else by one of the four
// titles, in order) that belongs to a process of this program's .exe, and
// tells it to show itself. True when one was told.
bool ActivateRunningInstance();
// Finds a running instance's frame as ActivateRunningInstance does and tells
// it to end the program ("/quit"). True when one was told.
bool QuitRunningInstance();
// Common controls, COM, the device link, the engine's thread, and the
// engine as the link's listener.
void InitApplication();
// Creates the frame over shell (shown only for the command line "/normal"),
// runs the message loop; its result, or 1 when the frame cannot be made.
int RunMainFrame(SSyncShell& shell, const wchar_t* commandLine);
// GetMessageW, TranslateMessage, DispatchMessageW until WM_QUIT: its wParam,
// or 1 when GetMessageW fails.
int RunMessageLoop();
// The whole program: wWinMain's body. The command line "/quit" only ends a
// running instance and starts nothing. A start while an instance is ending
// waits for it to end (TakeInstanceTurn); Exit ends the process within the
// engine's shutdown limit, whatever the device does.
int RunSyncProgram(HINSTANCE instance, const wchar_t* commandLine);
