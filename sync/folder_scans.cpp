/*
 * Both scans run in two stages: all records are first marked FILE_STATUS_NOT_SEEN, then
 * RecordEntry updates or adds a record for each entry that passes the filters. Nothing is removed
 * here, so a record whose file was not found again stays in the list with that mark. The lock is
 * released between the marking and each recorded entry, so another thread can meet a
 * half-refreshed list.
 */
#include "sync/folder_scans.h"

#include <new>
#include <vector>

#include "sync/backup_files.h"

namespace {

bool IsDotEntry(const CString& name) {
  return name == u"." || name == u"..";
}

// Adds a record for entry, or updates the one of its name; the lock is held.
template <class Record, class List>
void RecordEntry(List& files, const SFileFindData& entry, const CString& folder,
                 Record* (*find)(const List&, const CString&), bool (*update)(const SFileFindData&, Record&)) {
  if (Record* known = find(files, entry.name)) {
    update(entry, *known);
    return;
  }
  // When memory runs out the entry is left out and the scan goes on with the next one.
  Record* file = new (std::nothrow) Record;
  if (!file) return;
  file->findData = entry;
  file->folder = folder;
  // A negative index means that the list did not take the pointer, so it is still ours to free.
  if (files.Add(file) < 0) delete file;
}

CLocalFile* FindLocal(const CLocalFilesArray& files, const CString& name) {
  return FindLocalFile(files, name);
}

bool IsFinishedDesktopBackup(IDesktopFiles& desktop, const CString& path) {
  std::unique_ptr<IDesktopFile> file = desktop.OpenRead(path);
  return file && HasCompletionMarker(*file);
}

bool IsFinishedDeviceBackup(IDeviceSession& session, const CString& path) {
  const DeviceHandle file =
      session.CeCreateFile(path, kDeviceGenericRead, kDeviceShareRead, kDeviceOpenExisting, kDeviceAttrNormal);
  if (file == kDeviceInvalidHandle) return false;
  const bool finished = RemoteHasCompletionMarker(&session, file);
  session.CeCloseHandle(file);
  return finished;
}

template <class List>
void MarkNotSeen(List& files, CJyxLock& lock) {
  CJyxLockGuard guard(lock);
  for (int i = 0; i < files.GetCount(); ++i) files[i]->status = FILE_STATUS_NOT_SEEN;
}

}  // namespace

void ScanLocalFolder(IDesktopFiles& desktop, CLocalFilesArray& files, CJyxLock& lock, const CString& folder) {
  MarkNotSeen(files, lock);
  std::vector<SFileFindData> entries;
  desktop.ListFolder(folder, entries);
  for (const SFileFindData& entry : entries) {
    if (IsDotEntry(entry.name) || (entry.attributes & kDeviceAttrDirectory) != 0) continue;
    const CString path = folder + u"\\" + entry.name;
    if (!IsBackupFileName(path) || !IsFinishedDesktopBackup(desktop, path)) continue;
    CJyxLockGuard guard(lock);
    RecordEntry<CLocalFile>(files, entry, folder, FindLocal, UpdateLocalFile);
  }
}

void ScanRemoteFolderOn(IDeviceSession& session, CJyxLock& lock, CRemoteFilesArray& files,
                        const CString& folder, std::vector<CString>* refused) {
  MarkNotSeen(files, lock);
  CString directory = folder;
  // \Backup is searched as \Backup\*.*, and an empty folder as \*.*, the root.
  if (directory.IsEmpty() || directory[directory.GetLength() - 1] != u'\\') directory += u'\\';
  SFileFindData entry;
  const DeviceHandle find = session.CeFindFirstFile(directory + u"*.*", &entry);
  if (find == kDeviceInvalidHandle) return;
  do {
    // In a do-while loop, continue jumps to the condition, so CeFindNextFile still moves on to the
    // next entry.
    if (IsDotEntry(entry.name) || (entry.attributes & kDeviceAttrDirectory) != 0) continue;
    // A device name becomes a desktop file name when the file is copied.
    if (!IsSafeDeviceFileName(entry.name)) {
      // Such a file is not opened, so an unfinished backup can be reported here too.
      if (refused && IsBackupFileName(entry.name)) refused->push_back(entry.name);
      continue;
    }
    const CString path = directory + entry.name;
    if (!IsBackupFileName(path) || !IsFinishedDeviceBackup(session, path)) continue;
    CJyxLockGuard guard(lock);
    // The record gets folder as the caller gave it, without the backslash added to directory.
    RecordEntry<CRemoteFile>(files, entry, folder, FindRemoteFile, UpdateRemoteFile);
  } while (session.CeFindNextFile(find, &entry));
  session.CeFindClose(find);
}
