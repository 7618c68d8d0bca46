#pragma once
// Telling another instance of the tray program something, and hearing only
// from another instance. A registered message carries its sender's process
// id in wParam; the receiver believes it only when that process runs this
// program's own .exe. The receiver's own id is never believed: any process
// can read it from the frame, so naming it proves nothing.

#include <windows.h>

#include "foundation/string.h"

// The full path of the .exe that processId runs, as the system reports it;
// empty when the process cannot be opened or has ended.
CString GetProcessImagePath(DWORD processId);

// path made full and long (no "\\?\" prefix, no short names), so that two
// spellings of one file compare equal without regard to case. path itself
// when the system cannot resolve it.
CString NormalizeProgramPath(const CString& path);

// True when processId is a live process other than this one whose .exe is
// this program's own (the same file as GetModuleFilePath, compared without
// regard to case after NormalizeProgramPath).
bool IsAnotherInstanceOfThisProgram(DWORD processId);

// Sends message to window and waits for it to be handled, with this
// process's id as wParam and 0 as lParam; the window's answer.
LRESULT SendToOtherInstance(HWND window, UINT message);
