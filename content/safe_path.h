#pragma once
// Paths taken from a backup made into file names on the PC. An archive is
// outside input: a name in it must never lead out of the folder the user
// chose, name a device, or be silently changed by the file system (Windows
// drops trailing dots and spaces); each component passes IsSafePathComponent
// (foundation/file_name.h).

#include "foundation/file_name.h"
#include "foundation/string.h"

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
