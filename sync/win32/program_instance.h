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

// The mark of a running instance: a mutex of this name that the instance
// takes before it makes its window and holds until its process has ended,
// so that an instance that is ending, its window gone, still counts.
inline constexpr wchar_t kInstanceMutexName[] = L"Local\\QorBackupSync.Running";

enum class EInstanceTurn {
  kOurs,         // this process holds the mark now, until it ends
  kAnotherRuns,  // lookForAnother found a running instance (and told it)
  kNoTurn,       // the mark stayed held for limitMs without a window
};
// Takes the mark of mutexName for this process, waiting up to limitMs for
// an instance that holds it to end (a mark whose holder ended without
// giving it back counts as free). While it waits, lookForAnother is asked
// about every 100 ms whether a running instance's window has come up.
EInstanceTurn TakeInstanceTurn(const wchar_t* mutexName, DWORD limitMs, bool (*lookForAnother)());
