#pragma once
// The viewer's start-up: the localizer, common controls and COM, then the
// main window and its message loop.

#include <windows.h>

#include <cstdint>

// The whole program: stores the instance, loads the language file,
// removes the folders of viewed files that ended viewers left behind,
// initialises the common controls and COM, runs the main window with
// commandLine (its first argument is opened at once) and returns 0.
int RunViewer(HINSTANCE instance, const wchar_t* commandLine);

// Creates the main window, stores the command line's first argument as the
// file to open, runs the message loop until the quit message and deletes
// the window. Nothing when the window cannot be made.
void RunMainWindow(const wchar_t* commandLine);

// Whether a process with processId exists now; also when it exists but this
// user may not look at it (its folder is then kept).
bool IsProcessRunning(uint32_t processId);
