#pragma once
// Folders the system knows: the program's own file, temp and documents.

#include "foundation/string.h"

// The full path of the program's .exe (GetProgramInstance). The buffer grows
// until the path fits, so a long path is never cut. Empty on failure.
CString GetModuleFilePath();

// The system's temporary folder, ending with the backslash the system puts
// there. Empty on failure.
CString GetTempFolder();

// The user's documents folder without a final backslash. Empty on failure.
CString GetDocumentsFolder();
