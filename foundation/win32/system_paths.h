#pragma once
// Folders the system knows: the program's own file, temp and documents.

#include <cstdint>

#include "foundation/string.h"

// The full path of the program's .exe (GetProgramInstance). The buffer grows
// (NextPathBufferChars) until the path fits, up to the 32,768 characters of
// the longest Win32 path, so a path is never cut. Empty on failure.
CString GetModuleFilePath();

// The next buffer size after one of chars that was too small: doubled, the
// last step ending at exactly 32,768; 0 once 32,768 was tried.
uint32_t NextPathBufferChars(uint32_t chars);

// The system's temporary folder, ending with the backslash the system puts
// there. Empty on failure.
CString GetTempFolder();

// The user's documents folder without a final backslash. Empty on failure.
CString GetDocumentsFolder();
