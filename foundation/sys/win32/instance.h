#pragma once
// The program's instance handle and its user-interface thread, stored once
// by start-up before any window exists.

#include <windows.h>

// Stores instance as the program's instance (resources, window classes) and
// the calling thread as the user-interface thread. Called once by start-up,
// on the thread that will run the message loop.
void SetProgramInstance(HINSTANCE instance);

// The stored instance, or the module of the program's .exe when start-up
// has not stored one (tests).
HINSTANCE GetProgramInstance();

// True on the user-interface thread. Before SetProgramInstance the first
// thread that asks is taken to be it.
bool IsUserInterfaceThread();
