// The engine's three workers, their copy callbacks, and the file list's
// delete commands.
//
// Every worker posts its messages with its run number and ends with one end
// message (WM_SYNC_COPY_DONE, WM_SYNC_BACKUP_DONE, WM_SYNC_RESTORE_DONE or
// WM_SYNC_CONNECTED). Once its stop event is set it posts nothing else: no
// progress, no status window message.

#include <memory>
#include <new>
#include <vector>

#include "foundation/path.h"
#include "foundation/sys/localized_string.h"
#include "foundation/sys/time.h"
#include "resources/sync/strings.h"
#include "sync/backup_files.h"
#include "sync/device_folders.h"
#include "sync/file_copier.h"
#include "sync/sync_engine.h"
#include "sync/sync_reasons.h"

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

// What the desktop file at path is now, for Delete From Device.
enum class EDesktopCopyNow {
  kFinished,    // a finished backup of the size expected
  kNone,        // gone, of another size, or without the completion marker
  kUnreadable,  // it could not be opened or read (the desktop's words in reason)
};

EDesktopCopyNow CheckDesktopCopyNow(IDesktopFiles& desktop, const CString& path, uint64_t size,
                                    CString& reason) {
  SFileFindData entry;
  if (path.IsEmpty() || !desktop.Find(path, &entry) || entry.size != size) return EDesktopCopyNow::kNone;
  std::unique_ptr<IDesktopFile> file = desktop.OpenRead(path);
  if (file && HasCompletionMarker(*file)) return EDesktopCopyNow::kFinished;
  // A marker that could not be read is not known to be missing.
  reason = desktop.LastErrorText();
  return !file || !reason.IsEmpty() ? EDesktopCopyNow::kUnreadable : EDesktopCopyNow::kNone;
}

// The calling thread's stop test while Delete From Device waits for the
// device (CDeviceCallStopScope): its user's cancel.
bool IsCancelledByTheUser(void* progress) {
  return static_cast<IDeviceCompareProgress*>(progress)->IsCompareCancelled();
}

// Why a comparison for Delete From Device could not be made.
CString ExplainCompareFailure(CDeviceLink& device, const SCompareOutcome& outcome,
                              const CString& desktopPath) {
  if (outcome.result == ECompareResult::kDesktopFailed)
    return DescribeCompareFailure(outcome.result, desktopPath, outcome.desktopReason);
  // A call given up on: the device's own error says nothing.
  if (device.HasCallsWaitingForTheDevice() || outcome.deviceError == kDeviceErrTimeout)
    return LoadLocalizedString(IDS_DEVICE_NO_ANSWER);
  return DescribeCompareFailure(
      outcome.result, desktopPath,
      DescribeDeviceError(outcome.deviceError, device.DeviceErrorWords(outcome.deviceError)));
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
  // The run's own plan, by device file: the list may lose items meanwhile
  // (a delete of the file list), and the items behind them move up.
  std::vector<CString> planned;
  SJyxGuid deviceId;
  {
    CJyxLockGuard guard(m_lock);
    for (int i = 0; i < m_synced.GetCount(); ++i) {
      if (m_synced[i]->remote) planned.push_back(m_synced[i]->remote->GetFullPath());
    }
    if (m_current) deviceId = m_current->DeviceId;
  }
  // The items are the current device's; their copies come from it alone.
  CDeviceOf device(m_seams.link, deviceId);
  CheckDesktopCopies(device, planned);
  CFileCopier copier(device);
  bool allCopied = true;
  for (size_t i = 0; i < planned.size() && !m_seams.workers.IsStopping(ESyncWorker::Copy); ++i) {
    if (!CopyItem(copier, planned[i], int(i))) allCopied = false;
  }
  {
    // The scan's refusals count as failed copies too.
    CJyxLockGuard guard(m_lock);
    if (!m_syncErrors.IsEmpty()) allCopied = false;
  }
  Post(WM_SYNC_COPY_DONE, run, allCopied ? 1 : 0);
}

namespace {

// What the check of one desktop file as the copy of its device file works
// with, taken under the lock.
struct SCopyCheck {
  CString localPath;
  CString localFolder;
  SFileFindData remote;
};

}  // namespace

void CSyncEngine::CheckDesktopCopies(CDeviceLink& device, std::vector<CString>& planned) {
  IDesktopFiles& desktop = m_seams.link.GetDesktopFiles();
  std::unique_ptr<IDeviceSession> session;
  bool sessionTried = false;
  bool learnt = false;
  std::vector<bool> unread(planned.size(), false);
  for (size_t i = 0; i < planned.size() && !m_seams.workers.IsStopping(ESyncWorker::Copy); ++i) {
    SCopyCheck check;
    {
      CJyxLockGuard guard(m_lock);
      const CSyncedFile* item = FindSyncedItemOfDeviceFile(m_synced, planned[i]);
      if (!NeedsCopyIdentityCheck(item)) continue;
      check.localPath = item->local->GetFullPath();
      check.localFolder = item->local->folder;
      check.remote = item->remote->findData;
    }
    ECopyIdentity identity = ECopyIdentity::kUnknown;
    SFileFindData entry;
    SCompareOutcome outcome;
    if (m_desktopTimes.KeepsCreationTime(desktop, check.localFolder)) {
      // The file as it is now.
      if (desktop.Find(check.localPath, &entry)) identity = CopyIdentityByTimes(entry, check.remote);
    } else {
      if (!sessionTried) session = device.OpenDeviceSession(EDeviceNeed::Connected);
      sessionTried = true;
      if (session) {
        identity =
            CopyIdentityByBlocks(*session, planned[i], desktop, check.localPath, check.remote.size, &outcome);
      }
    }
    // A desktop file that is there but cannot be read (held by another
    // program, access denied) is told as that, stays not synchronised, and
    // is not copied in this run: the download could not open it either. One
    // that is gone is simply copied.
    if (outcome.result == ECompareResult::kDesktopFailed && desktop.Exists(check.localPath)) {
      AddSyncError(DescribeCompareFailure(outcome.result, check.localPath, outcome.desktopReason));
      unread[i] = true;
      continue;
    }
    // Not learnt: the copy, which checks the file itself, decides.
    if (identity == ECopyIdentity::kUnknown) continue;
    CJyxLockGuard guard(m_lock);
    CSyncedFile* item = FindSyncedItemOfDeviceFile(m_synced, planned[i]);
    if (NeedsCopyIdentityCheck(item) && item->local->GetFullPath() == check.localPath) {
      SetCopyIdentity(*item->local, check.remote, identity);
      learnt = true;
    }
  }
  std::vector<CString> toCopy;
  for (size_t i = 0; i < planned.size(); ++i) {
    if (!unread[i]) toCopy.push_back(planned[i]);
  }
  planned.swap(toCopy);
  if (learnt) NotifyFilesChanged();
}

bool CSyncEngine::CopyItem(CFileCopier& copier, const CString& devicePath, int i) {
  CSyncedFile* item = nullptr;
  CString refusal;
  {
    CJyxLockGuard guard(m_lock);
    // Gone: its device file was deleted meanwhile, and there is nothing to
    // copy.
    item = FindSyncedItemOfDeviceFile(m_synced, devicePath);
    const CString folder = m_current ? m_current->LocalFolder : CString();
    const ECopyPlan plan = item ? copier.Prepare(item, folder) : ECopyPlan::kNotNeeded;
    // A backup that can never be copied is a failed copy, not one that is
    // not needed: the run must not end as "Synchronized".
    if (plan != ECopyPlan::kReady && plan != ECopyPlan::kNotNeeded) {
      refusal = DescribeCopyRefusal(plan, item->remote->GetName(), folder);
    }
    if (plan != ECopyPlan::kReady) item = nullptr;
  }
  if (!refusal.IsEmpty()) {
    AddSyncError(refusal);
    return false;
  }
  if (!item) return true;
  const bool copied = copier.Run(this, i);
  // The target is the copier's until Finish.
  const CString reason =
      copied ? CString()
             : DescribeCopyFailure(copier.GetFailure(), copier.GetTargetPath(), copier.GetFailureText());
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
  if (!reason.IsEmpty()) AddSyncError(reason);
  NotifyFilesChanged();
  return copied;
}

void CSyncEngine::AddSyncError(const CString& reason) {
  CJyxLockGuard guard(m_lock);
  if (!m_syncErrors.IsEmpty()) m_syncErrors += u"\n\n";
  m_syncErrors += reason;
}

void CSyncEngine::TellNoBackup(uint32_t stringId) {
  // A stopped worker tells nothing: what stopped it is told otherwise.
  if (m_seams.workers.IsStopping(ESyncWorker::Backup)) return;
  // A device that stopped answering is the reason, whatever came of it.
  const bool noAnswer = m_seams.link.HasCallsWaitingForTheDevice();
  const CString text = LoadLocalizedString(noAnswer ? IDS_BACKUP_NO_ANSWER : stringId);
  m_seams.status.PostBackupErrorText(&text);
}

void CSyncEngine::TellBackupLate() {
  if (m_seams.workers.IsStopping(ESyncWorker::Backup)) return;
  m_seams.status.PostBackupNotice(LoadLocalizedString(IDS_BACKUP_LATE));
}

CString CSyncEngine::PrepareBackup(CDeviceLink& link, const SDevicePaths& paths) {
  // Without a desktop folder the backup would land beside the program.
  if (!paths.hasDevice || paths.localFolder.IsEmpty()) {
    TellNoBackup(IDS_BACKUP_NOT_STARTED);
    return CString();
  }
  if (!link.IsDeviceIdle()) {
    TellNoBackup(IDS_BACKUP_BUSY);
    return CString();
  }
  const CString key = kDeviceExternalBackupKey;
  link.DeleteDeviceRegValue(key, kExternalBackupFinished);
  link.DeleteDeviceRegValue(key, kExternalBackupStoringFinished);
  link.DeleteDeviceRegValue(key, kExternalBackupCriticalError);
  link.DeleteDeviceRegValue(key, kExternalBackupErrorText);
  // A "Finished" that survived the deletions would end the wait at once,
  // and a "CriticalError" would tell an earlier backup's failure as this
  // one's.
  uint32_t finished = 0;
  uint32_t failed = 0;
  SJyxSystemTime date;
  CString name;
  const CString folder = AddBackslash(paths.remoteFolder);
  if ((!link.ReadDeviceRegDword(key, kExternalBackupFinished, finished) || finished != 1) &&
      (!link.ReadDeviceRegDword(key, kExternalBackupCriticalError, failed) || failed == 0) &&
      JyxFileTimeToSystemTime(m_seams.clock.LocalFileTimeNow(), &date)) {
    name = FindFreeBackupName(link, folder, date);
  }
  if (name.IsEmpty()) {
    TellNoBackup(IDS_BACKUP_NOT_STARTED);
    return CString();
  }
  return folder + name;
}

void CSyncEngine::BackupWorker(uint32_t run) {
  const SDevicePaths paths = TakeDevicePaths();
  bool asked = false;
  {
    CJyxLockGuard guard(m_lock);
    asked = m_hasBackupDevice && paths.hasDevice && IsEqualGuid(m_backupDevice, paths.deviceId);
  }
  // Asked for another phone than the one connected now (often with the same
  // folders): nothing is done on this one.
  if (!asked) {
    TellNoBackup(IDS_BACKUP_OTHER_DEVICE);
    Post(WM_SYNC_BACKUP_DONE, run);
    return;
  }
  // The backup is the current device's: made on it and fetched from it.
  CDeviceOf link(m_seams.link, paths.deviceId);
  const CString devicePath = PrepareBackup(link, paths);
  if (devicePath.IsEmpty() || m_seams.workers.IsStopping(ESyncWorker::Backup)) {
    Post(WM_SYNC_BACKUP_DONE, run);
    return;
  }
  if (!link.StartFullBackup(devicePath)) {
    TellNoBackup(IDS_BACKUP_NOT_STARTED);
    Post(WM_SYNC_CONNECTED, run);
    return;
  }
  Post(WM_SYNC_BACKUP_CREATING, run);
  const EBackupWait outcome = WaitForBackup(link, devicePath);
  if (outcome == EBackupWait::NoAnswer) {
    // Told as a connection problem: the device is examined again.
    TellNoBackup(IDS_BACKUP_NO_ANSWER);
    Post(WM_SYNC_CONNECTED, run);
    return;
  }
  const bool stopping = m_seams.workers.IsStopping(ESyncWorker::Backup);
  if (outcome == EBackupWait::Failed) ReportBackupOutcome(link, outcome);
  // The half-written file is the device's: it is left where it is.
  if (outcome == EBackupWait::NeverBegan) TellNoBackup(IDS_BACKUP_NEVER_BEGAN);
  if (outcome == EBackupWait::Vanished) TellNoBackup(IDS_BACKUP_ENDED_UNFINISHED);
  if (outcome == EBackupWait::Finished && !stopping) {
    Post(WM_SYNC_BACKUP_COPYING, run);
    // The backup counts only once it is on the desktop: a copy that failed
    // is told with its reason.
    FetchBackup(link, devicePath, paths.localFolder);
    // A device that stopped answering during the copy is examined again.
    if (m_seams.link.HasCallsWaitingForTheDevice()) {
      Post(WM_SYNC_CONNECTED, run);
      return;
    }
  }
  Post(WM_SYNC_BACKUP_DONE, run);
}

void CSyncEngine::FetchBackup(CDeviceLink& link, const CString& devicePath, const CString& localFolder) {
  const int slash = devicePath.ReverseFind(u'\\');
  const CString desktopPath = AddBackslash(localFolder) + devicePath.Mid(slash + 1);
  m_backupCopyFailed = false;
  m_backupCopyReason.Empty();
  int result = link.DownloadFile(devicePath, desktopPath, kBackupContext, this);
  // What the program called finished is a backup only with its completion
  // marker.
  if (result == COPY_OK)
    result = CheckFinishedCopy(m_seams.link.GetDesktopFiles(), desktopPath, m_backupCopyReason);
  if (result == COPY_NOT_FINISHED) {
    CString text;
    if (!text.Format(LoadLocalizedString(IDS_BACKUP_NOT_FINISHED), devicePath.Mid(slash + 1).GetString()))
      text = LoadLocalizedString(IDS_BACKUP_NOT_FINISHED);
    m_seams.status.PostBackupErrorText(&text);
    return;
  }
  if (result == COPY_OK) {
    ReportBackupOutcome(link, EBackupWait::Finished);
    return;
  }
  // Cancelled: the worker is being stopped, and what stopped it is told
  // otherwise.
  if (m_seams.workers.IsStopping(ESyncWorker::Backup)) return;
  if (m_seams.link.HasCallsWaitingForTheDevice()) {
    TellNoBackup(IDS_BACKUP_NO_ANSWER);
    return;
  }
  const CString text = DescribeCopyFailure(result, desktopPath, m_backupCopyReason);
  m_seams.status.PostBackupErrorText(&text);
}

// Polls the device every kBackupPollMs until the program reports, the
// worker is stopped, or the program is gone without a report: it let the
// lock file go (or never took it) while the backup's file is there, on two
// polls in a row (a finishing program releases the lock just before it
// writes "Finished"), or it has shown no sign of itself within
// kBackupGiveUpMs. One without a sign after kBackupStartLimitMs is told
// late, once. Finished with "CriticalError" set counts as Failed; a device
// that stops answering the polls ends the wait with NoAnswer.
CSyncEngine::EBackupWait CSyncEngine::WaitForBackup(CDeviceLink& link, const CString& devicePath) {
  const CString key = kDeviceExternalBackupKey;
  bool begun = false;
  bool toldLate = false;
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
    // Polls the device does not answer tell nothing of the program.
    if (link.HasCallsWaitingForTheDevice()) return EBackupWait::NoAnswer;
    if (!idle) {
      begun = true;
      releasedPolls = 0;
      continue;
    }
    // Idle: a program that wrote its file and is gone may have ended before
    // the first poll.
    if (begun || link.RemoteFileExists(devicePath)) {
      begun = true;
      if (++releasedPolls >= 2) return EBackupWait::Vanished;
    } else if (waitedMs >= kBackupGiveUpMs) {
      return EBackupWait::NeverBegan;
    } else if (waitedMs >= kBackupStartLimitMs && !toldLate) {
      toldLate = true;
      TellBackupLate();
    }
  }
}

// The device's outcome, as the wait saw it, to the status window: no text
// after a success; after a reported failure the device's text, or the
// unknown-error text when there is none or it cannot be read now. A
// failure seen once is told: "CriticalError" is not read again.
void CSyncEngine::ReportBackupOutcome(CDeviceLink& link, EBackupWait outcome) {
  if (m_seams.workers.IsStopping(ESyncWorker::Backup)) return;
  if (outcome != EBackupWait::Failed) {
    m_seams.status.PostBackupErrorText(nullptr);
    return;
  }
  CString text;
  if (!link.ReadDeviceRegString(kDeviceExternalBackupKey, kExternalBackupErrorText, text) || text.IsEmpty())
    text = LoadLocalizedString(kUnknownErrorText);
  m_seams.status.PostBackupErrorText(&text);
}

void CSyncEngine::RestoreWorker(uint32_t run) {
  CString desktopPath;
  CString devicePath;
  SJyxGuid deviceId;
  bool current = false;
  {
    CJyxLockGuard guard(m_lock);
    desktopPath = m_pendingLocal;
    devicePath = m_pendingRemote;
    deviceId = m_pendingDevice;
    m_pendingLocal.Empty();
    m_pendingRemote.Empty();
    m_restorePathsTaken = true;
    m_restoreFailure.Empty();
    current = m_current && IsEqualGuid(m_current->DeviceId, deviceId);
  }
  if (desktopPath.IsEmpty() && devicePath.IsEmpty()) {
    Post(WM_SYNC_RESTORE_DONE, run);
    return;
  }
  // The backup is restored onto the device it was chosen for, never onto a
  // phone connected since (its backups often have the same paths).
  CDeviceOf link(m_seams.link, deviceId);
  if (!current || !link.IsDeviceIdle()) {
    // A device that does not answer is neither busy nor another one: it is
    // told as a connection problem, and examined again.
    if (current && TellRestoreNoAnswer(run)) return;
    if (!m_seams.workers.IsStopping(ESyncWorker::Restore)) {
      const bool there = current && link.IsDeviceConnected();
      m_seams.status.PostRestoreResult(there ? RESTORE_RESULT_BUSY : RESTORE_RESULT_OTHER_DEVICE, 0);
    }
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
    m_uploadFailed = false;
    const int result = link.UploadFile(desktopPath, devicePath, kRestoreContext, this);
    if (result != COPY_OK && TellRestoreNoAnswer(run)) return;
    if (result != COPY_OK) {
      {
        CJyxLockGuard guard(m_lock);
        m_restoreFailure =
            DescribeUploadFailure(result, m_uploadCause, desktopPath, paths.remoteFolder, m_uploadReason);
      }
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
  } else if (!TellRestoreNoAnswer(run)) {
    const bool there = link.IsDeviceConnected();
    m_seams.status.PostRestoreResult(there ? RESTORE_RESULT_NOT_STARTED : RESTORE_RESULT_OTHER_DEVICE, 0);
    Post(WM_SYNC_CONNECTED, run);
  }
}

bool CSyncEngine::TellRestoreNoAnswer(uint32_t run) {
  if (!m_seams.link.HasCallsWaitingForTheDevice()) return false;
  if (!m_seams.workers.IsStopping(ESyncWorker::Restore)) {
    m_seams.status.PostRestoreResult(RESTORE_RESULT_NO_ANSWER, 0);
  }
  Post(WM_SYNC_CONNECTED, run);
  return true;
}

bool CSyncEngine::OnProgress(int, int context) {
  if (m_seams.workers.IsStopping(WorkerOfContext(context))) return false;
  NotifyFilesChanged();
  return true;
}

void CSyncEngine::OnError(int code, int context) {
  // The backup's download: its first failure's words, as the copier keeps
  // them.
  if (context == kBackupContext && !m_backupCopyFailed) {
    m_backupCopyFailed = true;
    const bool onDesktop = code == COPY_DESKTOP_TARGET_FAILED || code == COPY_TARGET_FAILED;
    m_backupCopyReason =
        onDesktop ? m_seams.link.GetDesktopFiles().LastErrorText() : m_seams.link.LastCopyDeviceReason();
  }
  // The upload's first failure: its words are asked at once, before
  // another call of this thread replaces them.
  if (context == kRestoreContext && !m_uploadFailed) {
    m_uploadFailed = true;
    m_uploadCause = LastCopyFailureCause();
    const bool onDesktop = code == COPY_OPEN_FAILED || code == COPY_SOURCE_FAILED;
    if (m_uploadCause.onDevice) {
      m_uploadReason = m_seams.link.LastCopyDeviceReason();
    } else {
      m_uploadReason = onDesktop ? m_seams.link.GetDesktopFiles().LastErrorText() : CString();
    }
  }
  NotifyFilesChanged();
}

void CSyncEngine::OnFinished(int, int) {
  NotifyFilesChanged();
}

SSyncedItemIdentity CSyncEngine::IdentityOf(const CSyncedFile* item) const {
  SSyncedItemIdentity identity = GetSyncedItemIdentity(item);
  // The lists are the current device's.
  if (item && m_current) {
    identity.hasDevice = true;
    identity.deviceId = m_current->DeviceId;
  }
  return identity;
}

bool CSyncEngine::IsOfCurrentDevice(const SSyncedItemIdentity& item) const {
  return item.hasDevice && m_current && IsEqualGuid(m_current->DeviceId, item.deviceId);
}

CSyncedFile* CSyncEngine::FindCommandItem(const SSyncedItemIdentity& item, ESyncedItemResult* result, int* index) {
  if (index) *index = -1;
  *result = ESyncedItemResult::kListChanged;
  if (item.localPath.IsEmpty() && item.remotePath.IsEmpty()) return nullptr;
  if (!IsOfCurrentDevice(item)) {
    *result = ESyncedItemResult::kOtherDevice;
    return nullptr;
  }
  return FindSyncedItem(m_synced, item, index);
}

ESyncedItemResult CSyncEngine::RequestRestore(const SSyncedItemIdentity& item) {
  {
    CJyxLockGuard guard(m_lock);
    ESyncedItemResult refused;
    if (!FindCommandItem(item, &refused)) return refused;
    m_pendingRemote = item.remotePath;
    m_pendingLocal = item.localPath;
    m_pendingDevice = item.deviceId;
  }
  Post(WM_SYNC_RESTORE, 0);
  return ESyncedItemResult::kDone;
}

ESyncedItemResult CSyncEngine::RequestBackup(bool hasDevice, const SJyxGuid& deviceId) {
  if (!hasDevice) return ESyncedItemResult::kOtherDevice;
  // The connection notice of a phone swapped in may not have come yet.
  CDeviceOf device(m_seams.link, deviceId);
  const bool held = device.HoldsConnectedDevice();
  CJyxLockGuard guard(m_lock);
  if (!held || !m_current || !IsEqualGuid(m_current->DeviceId, deviceId))
    return ESyncedItemResult::kOtherDevice;
  m_hasPendingBackup = true;
  m_pendingBackupDevice = deviceId;
  return ESyncedItemResult::kDone;
}

ESyncedItemResult CSyncEngine::DeleteSyncedFiles(const SSyncedItemIdentity& item) {
  // The connection notice of a phone swapped in may not have come yet: its
  // backup of the same path is never touched, and neither is the desktop
  // file then.
  CDeviceOf device(m_seams.link, item.deviceId);
  const bool held = device.HoldsConnectedDevice();
  {
    CJyxLockGuard guard(m_lock);
    ESyncedItemResult refused;
    if (!FindCommandItem(item, &refused)) return refused;
    if (!item.remotePath.IsEmpty() && !held) return ESyncedItemResult::kOtherDevice;
  }
  const bool localDeleted =
      item.localPath.IsEmpty() || m_seams.desktopDelete.DeleteDesktopFile(item.localPath);
  const bool remoteDeleted = item.remotePath.IsEmpty() || device.DeleteDeviceFile(item.remotePath);
  if (localDeleted || remoteDeleted) {
    CJyxLockGuard guard(m_lock);
    // The lists may have changed during the deletes: only the item that still
    // has the deleted files loses them.
    int index = -1;
    ESyncedItemResult ignored;
    CSyncedFile* found = FindCommandItem(item, &ignored, &index);
    if (found && found->local && localDeleted) {
      RemoveLocalFile(found->local, m_localFiles);
      found->local = nullptr;
    }
    if (found && found->remote && remoteDeleted) {
      RemoveRemoteFile(found->remote, m_remoteFiles);
      found->remote = nullptr;
    }
    if (found && !found->local && !found->remote) {
      m_synced.RemoveAt(index);
      delete found;
    }
  }
  // The list shows the change now; the next synchronisation corrects the rest.
  NotifyFilesChanged();
  Post(WM_SYNC_SETTINGS_CHANGED, 0);
  return localDeleted && remoteDeleted ? ESyncedItemResult::kDone : ESyncedItemResult::kFailed;
}

ESyncedItemResult CSyncEngine::DeleteFromDevice(const SSyncedItemIdentity& item,
                                                IDeviceCompareProgress* progress, CString* reason) {
  CDeviceOf device(m_seams.link, item.deviceId);
  const bool held = device.HoldsConnectedDevice();
  uint64_t size = 0;
  SFileFindData entry;
  {
    CJyxLockGuard guard(m_lock);
    ESyncedItemResult refused;
    CSyncedFile* found = FindCommandItem(item, &refused);
    if (!found) return refused;
    if (!found->remote) return ESyncedItemResult::kDone;
    if (!held) return ESyncedItemResult::kOtherDevice;
    // Never the only whole backup.
    if (!HasFinishedDesktopCopy(found)) return ESyncedItemResult::kNoDesktopCopy;
    entry = found->remote->findData;
    size = entry.size;
  }
  // The desktop file as it is now, not as the scan found it.
  CString desktopReason;
  const EDesktopCopyNow now =
      CheckDesktopCopyNow(m_seams.link.GetDesktopFiles(), item.localPath, size, desktopReason);
  if (now == EDesktopCopyNow::kNone) return ESyncedItemResult::kNoDesktopCopy;
  if (now == EDesktopCopyNow::kUnreadable) {
    if (reason)
      *reason = DescribeCompareFailure(ECompareResult::kDesktopFailed, item.localPath, desktopReason);
    return ESyncedItemResult::kNotCompared;
  }
  const ESyncedItemResult result = CompareAndDeleteOnDevice(device, item, size, progress, reason);
  if (result == ESyncedItemResult::kCopyDiffers) MarkNotTheCopy(item, entry);
  if (result == ESyncedItemResult::kDone) {
    CJyxLockGuard guard(m_lock);
    ESyncedItemResult ignored;
    CSyncedFile* found = FindCommandItem(item, &ignored);
    if (found) {
      RemoveRemoteFile(found->remote, m_remoteFiles);
      found->remote = nullptr;
    }
  }
  if (result == ESyncedItemResult::kDone || result == ESyncedItemResult::kFailed ||
      result == ESyncedItemResult::kCopyDiffers) {
    NotifyFilesChanged();
    Post(WM_SYNC_SETTINGS_CHANGED, 0);
  }
  return result;
}

ESyncedItemResult CSyncEngine::CompareAndDeleteOnDevice(CDeviceLink& device, const SSyncedItemIdentity& item,
                                                        uint64_t size, IDeviceCompareProgress* progress,
                                                        CString* reason) {
  std::unique_ptr<IDeviceSession> session;
  SCompareOutcome outcome;
  {
    // A cancel gives up on a device call that hangs, too.
    std::unique_ptr<CDeviceCallStopScope> stop;
    if (progress) stop = std::make_unique<CDeviceCallStopScope>(IsCancelledByTheUser, progress);
    session = device.OpenDeviceSession(EDeviceNeed::Held);
    if (session) {
      outcome = CompareWholeCopy(*session, item.remotePath, device.GetDesktopFiles(), item.localPath, size,
                                 progress);
    } else {
      outcome.result = ECompareResult::kDeviceFailed;
    }
  }
  // A cancel ends what is not known yet (a read given up on for it, or the
  // delete still to come); a difference found is told as that.
  const bool found =
      outcome.result == ECompareResult::kDifferent || outcome.result == ECompareResult::kOtherSize;
  if (!found && progress && progress->IsCompareCancelled()) outcome.result = ECompareResult::kCancelled;
  switch (outcome.result) {
    case ECompareResult::kEqual:
      return session->CeDeleteFile(item.remotePath) ? ESyncedItemResult::kDone : ESyncedItemResult::kFailed;
    case ECompareResult::kDifferent:
      return ESyncedItemResult::kCopyDiffers;
    case ECompareResult::kOtherSize:
      return ESyncedItemResult::kNoDesktopCopy;
    case ECompareResult::kCancelled:
      return ESyncedItemResult::kCancelled;
    default:
      if (reason) {
        *reason = session
                      ? ExplainCompareFailure(device, outcome, item.localPath)
                      : LoadLocalizedString(device.HasCallsWaitingForTheDevice() ? IDS_DEVICE_NO_ANSWER
                                                                                 : IDS_DEVICE_NOT_REACHED);
      }
      return ESyncedItemResult::kNotCompared;
  }
}

void CSyncEngine::MarkNotTheCopy(const SSyncedItemIdentity& item, const SFileFindData& entry) {
  CJyxLockGuard guard(m_lock);
  ESyncedItemResult ignored;
  CSyncedFile* found = FindCommandItem(item, &ignored);
  if (found && found->local) SetCopyIdentity(*found->local, entry, ECopyIdentity::kOther);
}
