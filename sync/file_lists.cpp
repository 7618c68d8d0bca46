// Records, items, and the matching and pruning of the three file lists.

#include "sync/file_lists.h"

#include <new>

#include "foundation/sys/localized_string.h"
#include "resources/sync/strings.h"

namespace {

// Record appears in the return type and not in the parameters, so callers must name it, as in
// FindRecord<CLocalFile>; List is deduced. On a miss *index is -1, not a leftover value.
template <class Record, class List>
Record* FindRecord(const List& files, const CString& name, int* index) {
  if (index) *index = -1;
  for (int i = 0; i < files.GetCount(); ++i) {
    if (files[i]->GetName().CompareNoCase(name) == 0) {
      if (index) *index = i;
      return files[i];
    }
  }
  return nullptr;
}

// Compares pointers, not names, so another record of the same name is not freed by mistake. An
// item that still points at the record is not touched: the caller must clear or replace that
// pointer.
template <class Record, class List>
void RemoveRecord(Record* file, List& files) {
  for (int i = 0; i < files.GetCount(); ++i) {
    if (files[i] == file) {
      delete file;
      files.RemoveAt(i);
      return;
    }
  }
}

// Whether the file of entry differs from the one the record was made of in
// anything a scan sees: its size, its creation or its last-write time.
bool ScanSeesAChange(const SFileFindData& entry, const SFileFindData& was) {
  // Tests for difference, not for newer: a file with an earlier time than the recorded one counts
  // as changed too.
  return entry.size != was.size || entry.creationTime != was.creationTime ||
         entry.lastWriteTime != was.lastWriteTime;
}

template <class Record>
bool UpdateRecord(const SFileFindData& entry, Record& file) {
  // Exact, although the lists are searched without regard to case: "a.bak" does not update the
  // record of "A.bak", which stays untouched.
  if (entry.name.Compare(file.findData.name) != 0) return false;
  // Must come before findData is overwritten, or the sizes would always agree. Size 500 then 700
  // gives CHANGED; 500 then 500 with other times still gives SEEN.
  file.status = entry.size == file.findData.size ? FILE_STATUS_SEEN : FILE_STATUS_CHANGED;
  // The record tells the file as it is now: another file of that size put
  // in its place has other times.
  file.findData = entry;
  return true;
}

// The name is compared with its case; one differing field is enough to make the stamp that of
// another device file.
bool IsStampOf(const SDeviceFileStamp& stamp, const SFileFindData& entry) {
  return stamp.name.Compare(entry.name) == 0 && stamp.size == entry.size &&
         stamp.creationTime == entry.creationTime && stamp.lastWriteTime == entry.lastWriteTime;
}

// Both records, and a complete desktop file of the device file's size.
bool HasCompleteDesktopFileOfItsSize(const CSyncedFile* item) {
  return item && item->local && item->remote && item->local->complete &&
         item->local->findData.size == item->remote->findData.size;
}

}  // namespace

CString CLocalFile::GetFullPath() const {
  return folder + u"\\" + findData.name;
}

CString CRemoteFile::GetFullPath() const {
  CString path = folder;
  // The empty test has to come first, since the last character of an empty folder would be read at
  // index -1. An empty folder gives "\" and the name.
  if (path.IsEmpty() || path[path.GetLength() - 1] != u'\\') path += u'\\';
  path += findData.name;
  return path;
}

CLocalFile* FindLocalFile(const CLocalFilesArray& files, const CString& name, int* index) {
  return FindRecord<CLocalFile>(files, name, index);
}

CRemoteFile* FindRemoteFile(const CRemoteFilesArray& files, const CString& name) {
  return FindRecord<CRemoteFile>(files, name, nullptr);
}

void RemoveLocalFile(CLocalFile* file, CLocalFilesArray& files) {
  RemoveRecord(file, files);
}

void RemoveRemoteFile(CRemoteFile* file, CRemoteFilesArray& files) {
  RemoveRecord(file, files);
}

// A record of an unfinished copy stays incomplete while size and times are the same, so merely
// scanning it again does not make it count as finished.
bool UpdateLocalFile(const SFileFindData& entry, CLocalFile& file) {
  // Taken before UpdateRecord, which copies entry into the record; compared afterwards, the two
  // would show no change.
  const bool changed = ScanSeesAChange(entry, file.findData);
  if (!UpdateRecord(entry, file)) return false;
  // Another file in its place (another phone's backup copied over it), or
  // the copy cut, grown or rewritten: what was learnt of it is gone, and is
  // learnt again of the file the scan found, a finished backup.
  if (changed) {
    file.complete = true;
    file.copyIdentity = ECopyIdentity::kUnknown;
    file.copyOf = SDeviceFileStamp();
  }
  return true;
}

bool UpdateRemoteFile(const SFileFindData& entry, CRemoteFile& file) {
  return UpdateRecord(entry, file);
}

// An identity still unknown counts as no finished copy, so equal sizes alone are not enough.
bool HasFinishedDesktopCopy(const CSyncedFile* item) {
  return HasCompleteDesktopFileOfItsSize(item) && GetCopyIdentity(item) == ECopyIdentity::kSame;
}

// The stamp is compared on every call, so an identity lapses by itself once a scan updates the
// device record with another size or time; nobody has to reset it.
ECopyIdentity GetCopyIdentity(const CSyncedFile* item) {
  if (!item || !item->local || !item->remote) return ECopyIdentity::kUnknown;
  if (!IsStampOf(item->local->copyOf, item->remote->findData)) return ECopyIdentity::kUnknown;
  return item->local->copyIdentity;
}

// kOther gives false as well: a file found to be different is not checked again until the stamp or
// the desktop file changes.
bool NeedsCopyIdentityCheck(const CSyncedFile* item) {
  return HasCompleteDesktopFileOfItsSize(item) && GetCopyIdentity(item) == ECopyIdentity::kUnknown;
}

// Identity and stamp are written together, because GetCopyIdentity ignores an identity whose stamp
// does not fit the device record.
void SetCopyIdentity(CLocalFile& file, const SFileFindData& entry, ECopyIdentity identity) {
  file.copyIdentity = identity;
  file.copyOf.name = entry.name;
  file.copyOf.size = entry.size;
  file.copyOf.creationTime = entry.creationTime;
  file.copyOf.lastWriteTime = entry.lastWriteTime;
}

CString GetSyncedName(const CSyncedFile* item) {
  if (!item) return CString();
  if (item->remote) return item->remote->GetName();
  if (item->local) return item->local->GetName();
  return CString();
}

// The order decides: an item being copied may have no desktop record yet and would otherwise show
// the device text. A complete file of equal size whose identity is not kSame gets the "not
// finished" text.
CString GetSyncedItemStatusText(const CSyncedFile* item) {
  if (!item) return CString();
  if (item->copier) return LoadLocalizedString(IDS_ITEM_COPYING);
  if (!item->local) return LoadLocalizedString(IDS_ITEM_DEVICE);
  if (!item->remote) return LoadLocalizedString(IDS_ITEM_DESKTOP);
  if (HasFinishedDesktopCopy(item)) return LoadLocalizedString(IDS_ITEM_SYNCHRONIZED);
  return LoadLocalizedString(IDS_ITEM_NOT_FINISHED);
}

CSyncedFile* FindSyncedFile(const CSyncedFilesList& items, const CString& name) {
  for (int i = 0; i < items.GetCount(); ++i) {
    if (GetSyncedName(items[i]).CompareNoCase(name) == 0) return items[i];
  }
  return nullptr;
}

// Items with a desktop file alone are skipped, as they have no device path to compare.
CSyncedFile* FindSyncedItemOfDeviceFile(const CSyncedFilesList& items, const CString& devicePath) {
  for (int i = 0; i < items.GetCount(); ++i) {
    if (items[i]->remote && items[i]->remote->GetFullPath().CompareNoCase(devicePath) == 0) return items[i];
  }
  return nullptr;
}

SSyncedItemIdentity GetSyncedItemIdentity(const CSyncedFile* item) {
  SSyncedItemIdentity identity;
  if (item && item->local) identity.localPath = item->local->GetFullPath();
  if (item && item->remote) identity.remotePath = item->remote->GetFullPath();
  return identity;
}

CSyncedFile* FindSyncedItem(const CSyncedFilesList& items, const SSyncedItemIdentity& identity, int* index) {
  if (index) *index = -1;
  // Without this, two empty paths would match an item that has neither record.
  if (identity.localPath.IsEmpty() && identity.remotePath.IsEmpty()) return nullptr;
  for (int i = 0; i < items.GetCount(); ++i) {
    const SSyncedItemIdentity now = GetSyncedItemIdentity(items[i]);
    // Both paths must agree: an identity taken when the item had no desktop file no longer matches
    // once the item has gained one.
    if (now.localPath.CompareNoCase(identity.localPath) == 0 &&
        now.remotePath.CompareNoCase(identity.remotePath) == 0) {
      if (index) *index = i;
      return items[i];
    }
  }
  return nullptr;
}

namespace {

// A new item for a record of a name no item has; false when memory runs out
// (the record then waits for the next matching).
bool AddItem(CSyncedFilesList& items, CLocalFile* local, CRemoteFile* remote) {
  CSyncedFile* item = new (std::nothrow) CSyncedFile;
  if (!item) return false;
  item->local = local;
  item->remote = remote;
  // A negative result means the list could not take the item, which is then freed here; the record
  // stays in its own list.
  if (items.Add(item) >= 0) return true;
  delete item;
  return false;
}

// Runs before the device files, so it can set an item's status outright. A known record without an
// item is passed over.
void MatchLocalFiles(CSyncedFilesList& items, CLocalFilesArray& localFiles) {
  for (int i = 0; i < localFiles.GetCount(); ++i) {
    CLocalFile* file = localFiles[i];
    CSyncedFile* item = FindSyncedFile(items, file->GetName());
    if (file->status == FILE_STATUS_NEW) {
      if (!item) {
        AddItem(items, file, nullptr);
        continue;
      }
      item->local = file;
      item->status = SYNCED_STATUS_CHANGED;
    } else if (item) {
      // NOT_SEEN also becomes CHANGED, which is what makes PruneSyncedFiles look at the item and
      // drop the record.
      item->status = file->status == FILE_STATUS_SEEN ? SYNCED_STATUS_SAME : SYNCED_STATUS_CHANGED;
    }
  }
}

// Runs second and must not weaken what the desktop pass decided. A device file that was SEEN
// changes nothing: if the desktop file was NOT_SEEN, the item stays CHANGED and is still pruned.
void MatchRemoteFiles(CSyncedFilesList& items, CRemoteFilesArray& remoteFiles) {
  for (int i = 0; i < remoteFiles.GetCount(); ++i) {
    CRemoteFile* file = remoteFiles[i];
    CSyncedFile* item = FindSyncedFile(items, file->GetName());
    if (file->status == FILE_STATUS_NEW) {
      if (!item) {
        AddItem(items, nullptr, file);
        continue;
      }
      item->remote = file;
      // An item the desktop pass has just added stays NEW when its device file joins it.
      if (item->status != SYNCED_STATUS_NEW) item->status = SYNCED_STATUS_CHANGED;
    } else if (item && file->status != FILE_STATUS_SEEN) {
      item->status = SYNCED_STATUS_CHANGED;
    }
  }
}

}  // namespace

// Expects the record statuses of the latest scans to be set already. The reset comes first, so
// items added by the two passes keep the status NEW.
void MatchFileLists(CSyncedFilesList& items, CLocalFilesArray& localFiles, CRemoteFilesArray& remoteFiles) {
  for (int i = 0; i < items.GetCount(); ++i) items[i]->status = SYNCED_STATUS_UNMATCHED;
  MatchLocalFiles(items, localFiles);
  MatchRemoteFiles(items, remoteFiles);
}

// Relies on the statuses MatchFileLists has just set. The first loop frees unseen records, the
// second the items left with none.
void PruneSyncedFiles(CSyncedFilesList& items, CLocalFilesArray& localFiles, CRemoteFilesArray& remoteFiles) {
  for (int i = 0; i < items.GetCount(); ++i) {
    CSyncedFile* item = items[i];
    if (item->status != SYNCED_STATUS_CHANGED) {
      item->status = SYNCED_STATUS_SAME;
      continue;
    }
    if (item->local && item->local->status == FILE_STATUS_NOT_SEEN) {
      RemoveLocalFile(item->local, localFiles);
      // The record is freed by now; the second loop and later callers test this pointer.
      item->local = nullptr;
    }
    if (item->remote && item->remote->status == FILE_STATUS_NOT_SEEN) {
      RemoveRemoteFile(item->remote, remoteFiles);
      item->remote = nullptr;
    }
  }
  // The index advances only past kept items, because RemoveAt moves the next one down: after
  // removing index 1, the former item 2 is at 1 and is tested next.
  for (int i = 0; i < items.GetCount();) {
    if (items[i]->local || items[i]->remote) {
      ++i;
      continue;
    }
    delete items[i];
    items.RemoveAt(i);
  }
}

// Items do not own their records, so each record is freed once, through its own list. Pointers to
// records or items kept elsewhere are invalid afterwards.
void ClearFileLists(CSyncedFilesList& items, CLocalFilesArray& localFiles, CRemoteFilesArray& remoteFiles) {
  for (int i = 0; i < remoteFiles.GetCount(); ++i) delete remoteFiles[i];
  for (int i = 0; i < localFiles.GetCount(); ++i) delete localFiles[i];
  for (int i = 0; i < items.GetCount(); ++i) delete items[i];
  remoteFiles.RemoveAll();
  localFiles.RemoveAll();
  items.RemoveAll();
}
