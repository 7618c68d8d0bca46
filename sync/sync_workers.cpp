// The engine's three workers, their copy callbacks, and the file list's
// delete commands.
//
// Every worker posts its messages with its run number and ends with one end
// message (WM_SYNC_COPY_DONE, WM_SYNC_BACKUP_DONE, WM_SYNC_RESTORE_DONE or
// WM_SYNC_CONNECTED). Once its stop event is set it posts nothing else: no
// progress, no status window message.

#include <new>

#include "foundation/path.h"
#include "foundation/sys/localized_string.h"
#include "foundation/sys/time.h"
#include "sync/device_folders.h"
#include "sync/file_copier.h"
#include "sync/sync_engine.h"

namespace {

constexpr int kBackupContext = -1;
constexpr int kRestoreContext = -2;
// The text when the device reports a failure without one.
constexpr uint32_t kUnknownErrorText = 192;

ESyncWorker WorkerOfContext(int context) {
  if (context == kBackupContext) return ESyncWorker::Backup;
  if (context == kRestoreContext) return ESyncWorker::Restore;
  return ESyncWorker::Copy;
}

// The first free "Backup_YYYYMMDD.exe" / "Backup_YYYYMMDD_i.exe" in folder
// (ending with a backslash); empty when every name is taken.
CString FindFreeBackupName(CDeviceLink& link, const CString& folder, const SJyxSystemTime& date) {
  for (int i = 0; i <= 32767; ++i) {
    CString name;
    if (i == 0) {
      name.Format(u"Backup_%04d%02d%02d.exe", int(date.year), int(date.month), int(date.day));
    } else {
      name.Format(u"Backup_%04d%02d%02d_%i.exe", int(date.year), int(date.month), int(date.day), i);
    }
    if (name.IsEmpty()) return CString();
    if (!link.RemoteFileExists(folder + name)) return name;
  }
  return CString();
}

}  // namespace

void CSyncEngine::RunWorker(ESyncWorker worker, uint32_t run) {
  switch (worker) {
    case ESyncWorker::Copy:
      CopyWorker(run);
      break;
    case ESyncWorker::Backup:
      BackupWorker(run);
      break;
    case ESyncWorker::Restore:
      RestoreWorker(run);
      break;
  }
}

void CSyncEngine::CopyWorker(uint32_t run) {
  CFileCopier copier(m_seams.link);
  int count = 0;
  {
    CJyxLockGuard guard(m_lock);
    count = m_synced.GetCount();
  }
  bool allCopied = true;
  for (int i = 0; i < count && !m_seams.workers.IsStopping(ESyncWorker::Copy); ++i) {
    CSyncedFile* item = nullptr;
    {
      CJyxLockGuard guard(m_lock);
      item = i < m_synced.GetCount() ? m_synced[i] : nullptr;
      const CString folder = m_current ? m_current->LocalFolder : CString();
      if (item && !copier.Prepare(item, folder)) item = nullptr;
    }
    if (!item) continue;
    if (!copier.Run(this, i)) allCopied = false;
    {
      CJyxLockGuard guard(m_lock);
      CSyncedFile* running = nullptr;
      for (int k = 0; k < m_synced.GetCount() && !running; ++k) {
        if (m_synced[k]->copier == &copier) running = m_synced[k];
      }
      CLocalFile* record = copier.Finish(running, m_localFiles);
      if (record && m_localFiles.Add(record) < 0) {
        running->local = nullptr;
        delete record;
      }
    }
    NotifyFilesChanged();
  }
  Post(WM_SYNC_COPY_DONE, run, allCopied ? 1 : 0);
}

void CSyncEngine::BackupWorker(uint32_t run) {
  CDeviceLink& link = m_seams.link;
  const SDevicePaths paths = TakeDevicePaths();
  // Without a desktop folder the backup would land beside the program.
  if (!paths.hasDevice || paths.localFolder.IsEmpty() || !link.IsDeviceIdle()) {
    Post(WM_SYNC_BACKUP_DONE, run);
    return;
  }
  const CString key = kDeviceExternalBackupKey;
  link.DeleteDeviceRegValue(key, kExternalBackupFinished);
  link.DeleteDeviceRegValue(key, kExternalBackupStoringFinished);
  link.DeleteDeviceRegValue(key, kExternalBackupCriticalError);
  link.DeleteDeviceRegValue(key, kExternalBackupErrorText);
  // A "Finished" that survived the deletions would end the wait at once.
  uint32_t finished = 0;
  SJyxSystemTime date;
  if ((link.ReadDeviceRegDword(key, kExternalBackupFinished, finished) && finished == 1) ||
      !JyxFileTimeToSystemTime(m_seams.clock.LocalFileTimeNow(), &date)) {
    Post(WM_SYNC_BACKUP_DONE, run);
    return;
  }
  const CString folder = AddBackslash(paths.remoteFolder);
  const CString name = FindFreeBackupName(link, folder, date);
  if (name.IsEmpty() || m_seams.workers.IsStopping(ESyncWorker::Backup)) {
    Post(WM_SYNC_BACKUP_DONE, run);
    return;
  }
  const CString devicePath = folder + name;
  if (!link.StartFullBackup(devicePath)) {
    Post(WM_SYNC_CONNECTED, run);
    return;
  }
  Post(WM_SYNC_BACKUP_CREATING, run);
  const EBackupWait outcome = WaitForBackup();
  if (outcome == EBackupWait::Finished || outcome == EBackupWait::Failed) ReportBackupError();
  if (outcome == EBackupWait::Finished && !m_seams.workers.IsStopping(ESyncWorker::Backup)) {
    Post(WM_SYNC_BACKUP_COPYING, run);
    link.DownloadFile(devicePath, AddBackslash(paths.localFolder) + name, kBackupContext, this);
  }
  Post(WM_SYNC_BACKUP_DONE, run);
}

// Polls the device every kBackupPollMs until the program reports, the lock
// file it held is released without a report (twice in a row, since a
// finishing program releases the lock just before it writes "Finished"), the
// worker is stopped, or the program never took the lock within
// kBackupStartLimitMs. Finished with "CriticalError" set counts as Failed.
CSyncEngine::EBackupWait CSyncEngine::WaitForBackup() {
  CDeviceLink& link = m_seams.link;
  const CString key = kDeviceExternalBackupKey;
  bool lockSeen = false;
  int releasedPolls = 0;
  uint64_t waitedMs = 0;
  for (;;) {
    if (m_seams.workers.WaitForStop(ESyncWorker::Backup, kBackupPollMs)) return EBackupWait::Stopped;
    waitedMs += kBackupPollMs;
    const bool idle = link.IsDeviceIdle();
    uint32_t value = 0;
    const bool failed = link.ReadDeviceRegDword(key, kExternalBackupCriticalError, value) && value != 0;
    if (link.ReadDeviceRegDword(key, kExternalBackupFinished, value) && value == 1) {
      return failed ? EBackupWait::Failed : EBackupWait::Finished;
    }
    if (failed) return EBackupWait::Failed;
    if (!idle) {
      lockSeen = true;
      releasedPolls = 0;
    } else if (lockSeen && ++releasedPolls >= 2) {
      return EBackupWait::Vanished;
    }
    if (!lockSeen && waitedMs >= kBackupStartLimitMs) return EBackupWait::TimedOut;
  }
}

// The device's outcome to the status window: no text after a success, the
// device's text (or the unknown-error text) after a reported failure.
void CSyncEngine::ReportBackupError() {
  if (m_seams.workers.IsStopping(ESyncWorker::Backup)) return;
  CDeviceLink& link = m_seams.link;
  const CString key = kDeviceExternalBackupKey;
  uint32_t critical = 0;
  if (!link.ReadDeviceRegDword(key, kExternalBackupCriticalError, critical) || critical == 0) {
    m_seams.status.PostBackupErrorText(nullptr);
    return;
  }
  CString text;
  if (!link.ReadDeviceRegString(key, kExternalBackupErrorText, text))
    text = LoadLocalizedString(kUnknownErrorText);
  m_seams.status.PostBackupErrorText(text.IsEmpty() ? nullptr : &text);
}

void CSyncEngine::RestoreWorker(uint32_t run) {
  CDeviceLink& link = m_seams.link;
  CString desktopPath;
  CString devicePath;
  {
    CJyxLockGuard guard(m_lock);
    desktopPath = m_pendingLocal;
    devicePath = m_pendingRemote;
    m_pendingLocal.Empty();
    m_pendingRemote.Empty();
  }
  if ((desktopPath.IsEmpty() && devicePath.IsEmpty()) || !link.IsDeviceIdle()) {
    Post(WM_SYNC_RESTORE_DONE, run);
    return;
  }
  if (devicePath.IsEmpty()) {
    const SDevicePaths paths = TakeDevicePaths();
    CString desktopFolder, name;
    SplitPath(desktopPath, desktopFolder, name);
    devicePath = JoinDevicePath(paths.remoteFolder, name);
    Post(WM_SYNC_RESTORE_UPLOADING, run);
    // The upload checks the copy's size and completion marker at its end.
    const int result = link.UploadFile(desktopPath, devicePath, kRestoreContext, this);
    if (result != COPY_OK) {
      if (!m_seams.workers.IsStopping(ESyncWorker::Restore)) {
        m_seams.status.PostRestoreResult(RESTORE_RESULT_UPLOAD_FAILED, result);
      }
      Post(WM_SYNC_CONNECTED, run);
      return;
    }
  }
  if (m_seams.workers.IsStopping(ESyncWorker::Restore)) {
    Post(WM_SYNC_RESTORE_DONE, run);
    return;
  }
  Post(WM_SYNC_RESTORE_RUNNING, run);
  if (link.StartExternalOpen(devicePath)) {
    m_seams.status.PostRestoreResult(RESTORE_RESULT_STARTED, 0);
    Post(WM_SYNC_RESTORE_DONE, run);
  } else {
    m_seams.status.PostRestoreResult(RESTORE_RESULT_NOT_STARTED, 0);
    Post(WM_SYNC_CONNECTED, run);
  }
}

bool CSyncEngine::OnProgress(int, int context) {
  if (m_seams.workers.IsStopping(WorkerOfContext(context))) return false;
  NotifyFilesChanged();
  return true;
}

void CSyncEngine::OnError(int, int) {
  NotifyFilesChanged();
}

void CSyncEngine::OnFinished(int, int) {
  NotifyFilesChanged();
}

void CSyncEngine::RequestRestore(const CSyncedFile* item) {
  if (!item) return;
  {
    CJyxLockGuard guard(m_lock);
    m_pendingRemote = item->remote ? item->remote->GetFullPath() : CString();
    m_pendingLocal = item->local ? item->local->GetFullPath() : CString();
  }
  Post(WM_SYNC_RESTORE, 0);
}

bool CSyncEngine::DeleteSyncedFiles(int index) {
  CString localPath;
  CString remotePath;
  {
    CJyxLockGuard guard(m_lock);
    if (index < 0 || index >= m_synced.GetCount()) return false;
    const CSyncedFile* item = m_synced[index];
    if (item->local) localPath = item->local->GetFullPath();
    if (item->remote) remotePath = item->remote->GetFullPath();
  }
  const bool localDeleted = localPath.IsEmpty() || m_seams.desktopDelete.DeleteDesktopFile(localPath);
  const bool remoteDeleted = remotePath.IsEmpty() || m_seams.link.DeleteDeviceFile(remotePath);
  if (!localDeleted && !remoteDeleted) {
    Post(WM_SYNC_SETTINGS_CHANGED, 0);
    return false;
  }
  {
    CJyxLockGuard guard(m_lock);
    CSyncedFile* item = index < m_synced.GetCount() ? m_synced[index] : nullptr;
    const auto same = [](const CString& now, const CString& deleted) {
      return now.CompareNoCase(deleted) == 0;
    };
    if (item && same(item->local ? item->local->GetFullPath() : CString(), localPath) &&
        same(item->remote ? item->remote->GetFullPath() : CString(), remotePath)) {
      if (item->local && localDeleted) {
        RemoveLocalFile(item->local, m_localFiles);
        item->local = nullptr;
      }
      if (item->remote && remoteDeleted) {
        RemoveRemoteFile(item->remote, m_remoteFiles);
        item->remote = nullptr;
      }
      if (localDeleted && remoteDeleted) {
        m_synced.RemoveAt(index);
        delete item;
      }
    }
  }
  Post(WM_SYNC_SETTINGS_CHANGED, 0);
  return localDeleted && remoteDeleted;
}

bool CSyncEngine::DeleteFromDevice(int index) {
  CString remotePath;
  {
    CJyxLockGuard guard(m_lock);
    if (index < 0 || index >= m_synced.GetCount() || !m_synced[index]->remote) return true;
    CSyncedFile* item = m_synced[index];
    remotePath = item->remote->GetFullPath();
    RemoveRemoteFile(item->remote, m_remoteFiles);
    item->remote = nullptr;
  }
  const bool deleted = m_seams.link.DeleteDeviceFile(remotePath);
  Post(WM_SYNC_SETTINGS_CHANGED, 0);
  return deleted;
}
