#pragma once
// Whether a file taken from a backup may be opened with its registered
// program without asking the user first. Two views are asked: the viewer's
// own list of program and script types (IsProgramFileName), and the
// system's (AssocIsDangerous), which also knows the types that the
// installed programs or an administrator marked as dangerous. A file that
// either calls dangerous is opened only after the user agreed.

#include "foundation/string.h"

// True when opening name (a file name, not a path) would run code.
bool IsDangerousToOpen(const CString& name);

// Test seam: answers in place of the system for an extension given with
// its dot (".vbe"); null asks the system again. User-interface thread.
using CDangerousTypeQuery = bool (*)(const CString& extension);
void SetDangerousTypeQuery(CDangerousTypeQuery query);
