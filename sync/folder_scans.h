#pragma once
// The two folder scans that refresh the file lists: every entry with a
// backup name (IsBackupFileName) is opened and only a finished one (its last
// 36 bytes are the completion marker) is listed. The lock is taken only to
// change the list, never while a file is opened or read.

#include <vector>

#include "foundation/string.h"
#include "foundation/sys/sync.h"
#include "sync/desktop_files.h"
#include "sync/device_session.h"
#include "sync/file_lists.h"

// Refreshes the desktop records from folder: every record becomes NOT_SEEN,
// then each finished backup found updates its record or is added as a new
// one (with folder). A folder that cannot be listed gives an empty scan.
void ScanLocalFolder(IDesktopFiles& desktop, CLocalFilesArray& files, CJyxLock& lock, const CString& folder);

// The device side of CDeviceLink::ScanRemoteFolder on an open session. Names
// that cannot become desktop file names (IsSafeDeviceFileName) are never
// listed (nor opened); those with a backup name go into *refused (when
// given), so that the user can be told they are not copied. A folder that
// does not exist gives an empty scan.
void ScanRemoteFolderOn(IDeviceSession& session, CJyxLock& lock, CRemoteFilesArray& files,
                        const CString& folder, std::vector<CString>* refused = nullptr);
