#pragma once
// Checks on paths taken from a backup before they become file names on the
// PC. An archive is outside input: a name in it must never lead out of the
// folder the user chose, name a device, or be silently changed by the file
// system (Windows drops trailing dots and spaces).

#include "foundation/string.h"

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

// Builds out = targetFolder, a backslash, and the components of relative
// joined by backslashes. relative comes from the archive: it is split on '\'
// and '/', and every component must pass IsSafePathComponent (an empty
// relative path, a leading, doubled or trailing separator all give an empty
// component). The result is confirmed to lie below targetFolder. targetFolder
// is the user's and taken as it is (it must not be empty). On failure out is
// empty and the result is false.
bool JoinSafeTargetPath(const char16_t* targetFolder, const char16_t* relative, CString& out);

// The containment rule of extraction orders: true when devicePath equals
// source or lies below it (case-insensitive; source ends with a backslash,
// or devicePath has one right after the source part). rest gets the part
// below the source without the separating backslash ("" when equal).
bool DevicePathInSource(const char16_t* devicePath, const char16_t* source, CString* rest);
