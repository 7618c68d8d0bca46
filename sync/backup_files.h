#pragma once
// Which files are backups, which are finished, and which device names may
// become desktop file names.

#include <cstdint>

#include "foundation/string.h"
#include "sync/desktop_files.h"
#include "sync/device_session.h"

// Longest desktop path the tray program writes to (the plain Win32 path
// limit, terminator not counted) and longest name component.
inline constexpr int kMaxDesktopPath = 259;
inline constexpr int kMaxFileNameLength = 255;

// The backup name rule: the text from the last "." of path to its end is
// ".exe" or ".qorbkp", in any case. False when path has no dot, or its last
// dot lies in a folder name.
bool IsBackupFileName(const char16_t* path);

// Whether a name from the device may become one component of a desktop file
// name: IsSafePathComponent (no "\", "/", ":", control characters, "." or
// "..", trailing dot or space, reserved device name), none of the characters
// Windows refuses or takes as wildcards ("*", "?", "\"", "<", ">", "|"), and
// at most kMaxFileNameLength characters.
bool IsSafeDeviceFileName(const CString& name);

// True when the open desktop file is at least 36 bytes long and its last 36
// bytes are the completion marker that ends every finished backup. The
// position is left after what was read. False on any failure.
bool HasCompletionMarker(IDesktopFile& file);

// The same for an open device file, through the session; a null session
// gives false.
bool RemoteHasCompletionMarker(IDeviceSession* session, DeviceHandle file);
