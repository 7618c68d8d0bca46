#pragma once
// Device path and name rules of the simulated device.
//
// A device path is absolute: it begins with a backslash, components are
// separated by backslashes (a run of them counts as one, as Windows reads
// "\Temp\\x"), and it holds at most kSimMaxPath characters. Names are compared
// without regard to case. Nothing here ever turns a device name into a host
// path: the file system maps every name through IsHostSafeName.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Splits path into its components ("\" alone gives none). On failure returns
// false and stores the device's error: kSimErrPathNotFound for an empty or
// relative path, kSimErrFilenameTooLong for one that is too long.
bool SplitDevicePath(std::u16string_view path, std::vector<std::u16string>& parts, uint32_t* error);

// Joins components back into a device path ("\" for none).
std::u16string JoinDevicePath(const std::vector<std::u16string>& parts, size_t count);

// True when the device lets a program create an entry of this name: not
// empty, not "." or "..", no control characters and none of \ / : * ? " < > |.
// Entries of other names exist only when a fixture puts them there.
bool IsValidNewDeviceName(std::u16string_view name);

// True when a host folder on any system can hold an entry under this very
// name, so that it is stored under it: a valid new device name that does not
// end in a dot or a space, is no reserved device name of Windows ("CON.exe",
// "com1", "LPT²"), does not begin with '~' (the prefix of the host names
// made for all other names) and takes at most 200 bytes in UTF-8. Unpaired
// surrogates make a name unsafe.
bool IsHostSafeName(std::u16string_view name);

// Case-insensitive equality of two device names or paths.
bool DeviceNamesEqual(std::u16string_view a, std::u16string_view b);

// True when name matches pattern, with '*' for any run of characters and '?'
// for one, without regard to case; "*.*" matches every name, dot or not.
bool MatchesDevicePattern(std::u16string_view pattern, std::u16string_view name);
