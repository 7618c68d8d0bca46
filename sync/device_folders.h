#pragma once
// The device folders as the settings and device-folder dialogs use them:
// whether a device folder exists, the folders inside one, a new folder and a
// rename. Each call opens its own session on the device held now (no
// connection test of its own) and releases it before it returns; without a
// device or a session it reports failure and changes nothing. The dialogs
// run on the user-interface thread, so every call runs within the link's
// call limit (CDeviceLink::RunWithinLimit): a device that does not answer in
// time gives EDeviceAnswer::NoAnswer, and a late answer changes nothing.
//
// Device paths begin with "\" ("\" is the root, "\Storage Card\Backup" a
// folder). Folder names read from the device are outside input: a name that
// could not be one component of a device path is left out, so that no item
// of the dialog's tree stands for a path other than its own.

#include <cstdint>
#include <vector>

#include "foundation/string.h"
#include "sync/device_calls.h"
#include "sync/device_link.h"

inline constexpr char16_t kNewDeviceFolderName[] = u"New Folder";
// The highest number tried for "New Folder (n)".
inline constexpr int kNewDeviceFolderLastNumber = 32767;

// Why a folder call that reached for the device failed (Failed): no session
// could be had, or the device refused with error (0 when it gave none).
struct SDeviceRefusal {
  bool noSession = false;
  uint32_t error = 0;
};

// Done only when a session opens and path is an existing folder on the
// device; Failed when it is not one or there is no session.
EDeviceAnswer CheckRemoteDirectory(CDeviceLink& link, const CString& path);
// CheckRemoteDirectory gave Done.
bool IsRemoteDirectory(CDeviceLink& link, const CString& path);

// The names of the folders directly in the device folder (files are left
// out, and so are names that are no valid folder names), in the device's
// order. Done with the names (none for a folder that is missing or
// empty); Failed without a session (refusal->noSession), NoAnswer, names
// empty either way. refusal may be null.
EDeviceAnswer ListDeviceFolders(CDeviceLink& link, const CString& folder, std::vector<CString>& names,
                                SDeviceRefusal* refusal = nullptr);

// True for a character that no folder name may hold, on the device or on the
// PC: a control character, '\', '/', ':', '*', '?', '"', '<', '>' or '|'.
bool IsRefusedInFolderName(char16_t c);

// True when name may be one folder name on the device: not empty, not "."
// or "..", no "\", "/", ":", wildcard ("*", "?"), '"', "<", ">", "|" or
// control character, and no trailing dot or space (IsSafePathComponent, as
// such a folder may later name a desktop path).
bool IsValidDeviceFolderName(const CString& name);

// folder joined with name by exactly one "\" ("\" and "a" give "\a").
CString JoinDevicePath(const CString& folder, const CString& name);

// The components of a device path below the root: "\a\b" gives a, b; "\"
// gives none; an empty component (a trailing "\" or "\\") is kept as an
// empty text. False, parts empty, when the path does not begin with "\".
bool SplitDevicePath(const CString& path, std::vector<CString>& parts);

// The name for a new folder in parent, given whether a name exists there:
// "New Folder", else "New Folder (2)", "(3)", ... while the candidate
// exists, up to "New Folder (32767)", which is used even when it exists.
CString MakeNewFolderName(const CString& parent, bool (*exists)(const CString& path, void* context),
                          void* context);

// Creates the folder MakeNewFolderName gives in parent on the device: Done
// with its name in name; Failed when there is no session or the device
// refuses (refusal says which, with the device's error), NoAnswer, name
// empty either way. refusal may be null.
EDeviceAnswer CreateNewDeviceFolder(CDeviceLink& link, const CString& parent, CString& name,
                                    SDeviceRefusal* refusal = nullptr);

// Renames the folder parent\oldName to parent\newName on the device. Failed,
// without asking the device (refusal untouched), when newName is no valid
// folder name or equals oldName ignoring case; Failed when there is no
// session or the device refuses (a name that exists already, for one),
// refusal saying which; Done, or NoAnswer. refusal may be null.
EDeviceAnswer RenameDeviceFolder(CDeviceLink& link, const CString& parent, const CString& oldName,
                                 const CString& newName, SDeviceRefusal* refusal = nullptr);

// What the user is told of a refusal: noSession's text (string
// IDS_DEVICE_NOT_REACHED), else the device's error with the link's words
// for it (DescribeDeviceError; empty for error 0).
CString DescribeDeviceRefusal(CDeviceLink& link, const SDeviceRefusal& refusal);
