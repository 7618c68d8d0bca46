#pragma once
// Folders the system knows: the program's own file, temp and documents.

#include <cstdint>
#include <functional>

#include "foundation/string.h"

// The full path of the program's .exe (GetProgramInstance). The buffer grows
// (QueryPathIntoBuffer) until the path fits, up to the 32,768 characters of
// the longest Win32 path, so a path is never cut. Empty on failure.
CString GetModuleFilePath();

// The next buffer size after one of chars that was too small: doubled, the
// last step ending at exactly 32,768; 0 once 32,768 was tried.
uint32_t NextPathBufferChars(uint32_t chars);

// A path that the system writes into the caller's buffer, asked with
// buffers of 261 characters and then NextPathBufferChars until it fits.
// query(buffer, chars) returns the characters written without the NUL
// (below chars), chars or more when the buffer was too small, or 0 when the
// call failed. Empty on failure.
CString QueryPathIntoBuffer(const std::function<uint32_t(wchar_t* buffer, uint32_t chars)>& query);

// The system's temporary folder, ending with the backslash the system puts
// there. Empty on failure.
CString GetTempFolder();

// The user's documents folder without a final backslash. Empty on failure.
CString GetDocumentsFolder();
