#pragma once
// The three lists the sync engine keeps for the connected device: the
// finished backups in the device folder (CRemoteFile), those in the desktop
// folder (CLocalFile), and their pairing by file name (CSyncedFile), with the
// matching and pruning that keep the pairing current after every scan.
//
// Ownership: the engine owns every record and item in the lists and frees
// them (ClearFileLists, PruneSyncedFiles, the Remove functions). An item only
// points at its records. Every function here that reads or changes a list,
// a record or an item expects the engine's lock to be held, unless it says
// otherwise.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/guid.h"
#include "foundation/string.h"
#include "sync/device_session.h"

class CFileCopier;

// Record statuses, valid after a scan.
enum : int {
  FILE_STATUS_NEW = 0,       // found by this scan, not known before
  FILE_STATUS_NOT_SEEN = 1,  // known from an earlier scan, not found by this one
  FILE_STATUS_SEEN = 2,      // seen again, size unchanged
  FILE_STATUS_CHANGED = 3,   // seen again with another size
};

// Item statuses: bookkeeping of the matching and the pruning.
enum : int {
  SYNCED_STATUS_NEW = 0,        // made by the latest matching
  SYNCED_STATUS_UNMATCHED = 1,  // no record of the latest scans named it (set as matching starts)
  SYNCED_STATUS_SAME = 2,       // its records were seen again unchanged
  SYNCED_STATUS_CHANGED = 3,    // a record joined it, one was not seen, or a device file changed its size
};

// What was learnt of whether a desktop file is the copy of the device file
// of its name: another phone's backup of that date, or a copy whose bytes
// differ, has the same name and size.
enum class ECopyIdentity {
  kUnknown,  // not learnt yet (or the check could not be made)
  kSame,     // the copy of that device file
  kOther,    // another file: not synchronised, and moved aside by the next copy
};

// The device file a copy identity was learnt for: a device file of another
// name, size or times is learnt anew.
struct SDeviceFileStamp {
  CString name;
  uint64_t size = 0;
  uint64_t creationTime = 0;
  uint64_t lastWriteTime = 0;
};

// One finished backup in the desktop folder.
struct CLocalFile {
  int status = FILE_STATUS_NEW;
  SFileFindData findData;
  CString folder;  // the folder the scan was given
  // False for a record of a copy that did not finish (CFileCopier::Finish):
  // such a file is never reported as synchronized.
  bool complete = true;
  // Whether the file is the copy of the device file of copyOf (learnt once
  // per device file: SetCopyIdentity); a new record, and one whose file
  // changed its size or times, knows nothing.
  ECopyIdentity copyIdentity = ECopyIdentity::kUnknown;
  SDeviceFileStamp copyOf;

  CString GetName() const { return findData.name; }
  void SetFolder(const CString& value) { folder = value; }
  // folder + "\" + name.
  CString GetFullPath() const;
};

// One finished backup in the device folder.
struct CRemoteFile {
  int status = FILE_STATUS_NEW;
  SFileFindData findData;
  CString folder;  // the device folder as the scan was given it

  CString GetName() const { return findData.name; }
  void SetFolder(const CString& value) { folder = value; }
  // folder, a backslash unless folder is non-empty and ends with one, name.
  CString GetFullPath() const;
};

// One synchronised item: the desktop and device files of one name.
struct CSyncedFile {
  CLocalFile* local = nullptr;    // not owned; may be null
  CRemoteFile* remote = nullptr;  // not owned; may be null
  int status = SYNCED_STATUS_NEW;
  CFileCopier* copier = nullptr;  // set while a copy of this item runs
};

class CSyncedFilesList : public CJyxArray<CSyncedFile*> {};
class CLocalFilesArray : public CJyxArray<CLocalFile*> {};
class CRemoteFilesArray : public CJyxArray<CRemoteFile*> {};

// The first record whose name equals name without regard to case, or null;
// *index (when given) gets its index, -1 when absent.
CLocalFile* FindLocalFile(const CLocalFilesArray& files, const CString& name, int* index = nullptr);
CRemoteFile* FindRemoteFile(const CRemoteFilesArray& files, const CString& name);

// Frees the record and removes its entry (later entries move down) when it
// is in the list; a record that is not is left alone.
void RemoveLocalFile(CLocalFile* file, CLocalFilesArray& files);
void RemoveRemoteFile(CRemoteFile* file, CRemoteFilesArray& files);

// A record seen again: false when entry has another name (compared exactly,
// case included); otherwise status SEEN when the size is unchanged, else
// CHANGED, and entry copied in; true. A desktop record whose file changed
// its size, creation time or last-write time forgets what was learnt of it
// (its copy identity, an unfinished copy) and is taken for the finished
// backup the scan found.
bool UpdateLocalFile(const SFileFindData& entry, CLocalFile& file);
bool UpdateRemoteFile(const SFileFindData& entry, CRemoteFile& file);

// Whether item has both records and its desktop record is a finished copy
// of its device file: complete (it ends with the completion marker), of the
// device file's size, and known to be that device file's copy
// (GetCopyIdentity kSame). Only then is the device file not the only whole
// backup.
bool HasFinishedDesktopCopy(const CSyncedFile* item);
// What is known of item's desktop file as the copy of its device file as the
// records hold it now: kUnknown without both records, or when it was learnt
// for a device file of another name, size or times.
ECopyIdentity GetCopyIdentity(const CSyncedFile* item);
// Whether the copy identity of item is still to be learnt: both records, a
// complete desktop file of the device file's size, and nothing known for
// this device file.
bool NeedsCopyIdentityCheck(const CSyncedFile* item);
// Records identity of the desktop file for the device file of entry.
void SetCopyIdentity(CLocalFile& file, const SFileFindData& entry, ECopyIdentity identity);
// The device record's name, else the desktop record's, else empty.
CString GetSyncedName(const CSyncedFile* item);
// The file list's status text (translated): "Copying" while a copier runs,
// "Device" without a desktop record, "Desktop" without a device record,
// "Synchronized" when the two sizes are equal and the desktop file is
// complete, "Not finished" otherwise.
CString GetSyncedItemStatusText(const CSyncedFile* item);
// The first item whose GetSyncedName equals name without regard to case.
CSyncedFile* FindSyncedFile(const CSyncedFilesList& items, const CString& name);

// The item whose device record has the full path devicePath (compared
// without regard to case), or null.
CSyncedFile* FindSyncedItemOfDeviceFile(const CSyncedFilesList& items, const CString& devicePath);

// What a command of the file list acts on: the chosen item's desktop and
// device files by their full paths, taken when the command began (empty: the
// item had no such file), and the device whose lists held it. The list may
// change while the user answers a question, and another phone (whose
// backups often have the same paths) may be connected meanwhile; the
// command then acts only on an item of that device that still has exactly
// these files, and only while that device is the one connected.
struct SSyncedItemIdentity {
  CString localPath;
  CString remotePath;
  bool hasDevice = false;  // false: no device; nothing is done for it
  SJyxGuid deviceId;
};
// The paths of item now (both empty for null), without a device: the
// engine's CSyncEngine::IdentityOf adds the device of its lists.
SSyncedItemIdentity GetSyncedItemIdentity(const CSyncedFile* item);
// The item whose files are those of identity (full paths compared without
// regard to case; an absent file matches only an empty path), or null; an
// identity without either path matches nothing. The device is not compared
// here (items do not know it: the lists are the current device's). *index
// (when given) gets its index, -1 when absent.
CSyncedFile* FindSyncedItem(const CSyncedFilesList& items, const SSyncedItemIdentity& identity,
                            int* index = nullptr);

// Pairs the records of the latest scans with the items by name.
void MatchFileLists(CSyncedFilesList& items, CLocalFilesArray& localFiles, CRemoteFilesArray& remoteFiles);
// Drops records not seen by the latest scans from changed items, and then
// every item without records.
void PruneSyncedFiles(CSyncedFilesList& items, CLocalFilesArray& localFiles, CRemoteFilesArray& remoteFiles);
// Frees every item and record and empties the three lists.
void ClearFileLists(CSyncedFilesList& items, CLocalFilesArray& localFiles, CRemoteFilesArray& remoteFiles);
