#pragma once
// Device paths and the command lines of the device programs.

#include "foundation/string.h"

// The device programs' folder when the device registry does not name one.
inline constexpr char16_t kDefaultDeviceInstallDir[] = u"\\Program Files\\Qor Backup";
inline constexpr char16_t kDeviceBackupProgram[] = u"QORBackup.exe";
inline constexpr char16_t kDeviceRestoreProgram[] = u"QORBackupRestore.exe";
// The file a running device program holds open, in the device's temporary
// folder.
inline constexpr char16_t kDeviceLockFileName[] = u"QorBackup.lock";
// The switches the two programs are started with.
inline constexpr char16_t kFullBackupSwitch[] = u"/full_backup";
inline constexpr char16_t kExternalOpenSwitch[] = u"/external_open";

// The command line sw, one space, and devicePath between double quotes, into
// out. False (out empty) when devicePath holds a double quote, which would
// end the quoted argument and let the rest of the path become more of the
// command line.
bool MakeDeviceCommandLine(const char16_t* sw, const CString& devicePath, CString& out);
