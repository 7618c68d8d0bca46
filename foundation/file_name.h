#pragma once
// Checks on names from outside (archives, devices) before they become one
// component of a file name on the PC: such a name must never lead out of its
// folder, name a device, or be silently changed by the file system (Windows
// drops trailing dots and spaces).

#include "foundation/string.h"

// True for the two characters that separate path components on Windows.
inline bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// True when text[0..length) may be one component of a file name on disk:
// not empty, not "." or "..", no '\' or '/', no ':' and no control character
// (below U+0020), no trailing dot or space, and not a reserved device name
// (IsReservedDeviceName). A null text is refused.
bool IsSafePathComponent(const char16_t* text, int length);
inline bool IsSafePathComponent(const CString& name) {
  return IsSafePathComponent(name.GetString(), name.GetLength());
}

// True when Windows opens a device for the name text[0..length) in every
// folder: CON, PRN, AUX, NUL, COM and LPT followed by one of the digits 1 to
// 9 or the superscripts 1, 2, 3 (which Windows takes for digits there); in
// any case, with trailing spaces, and also with an extension ("nul.txt",
// "COM1 .log").
bool IsReservedDeviceName(const char16_t* text, int length);
