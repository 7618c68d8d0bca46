// The engine's states: which thread message does what in which state, and
// the steps of a connection, a synchronisation and a settings change.
//
// message                   posted by              handled
// WM_SYNC_CONNECTED         device link / worker   OnConnect (a worker's: active run only)
// WM_SYNC_DISCONNECTED      device link            OnDisconnect
// WM_SYNC_BACKUP_NOW        Backup command         9, 10, 11: state 12, backup worker
//                                                  (else the user is told it was not started)
// WM_SYNC_RESTORE           RequestRestore         9, 10, 11: state 16, restore worker
//                                                  (else the user is told it was not started)
// WM_SYNC_START             Sync command           9, 10, 11: StartSync
// WM_SYNC_CONFIGURED        settings dialog        8: OnConfigured
// WM_SYNC_SETTINGS_CHANGED  windows, deletes       OnSettingsChanged
// WM_SYNC_COPY_DONE         copy worker            8: 9, 10 or 11
// WM_SYNC_BACKUP_CREATING   backup worker          12: 13
// WM_SYNC_BACKUP_COPYING    backup worker          13: 14
// WM_SYNC_BACKUP_DONE       backup worker          12-14: StartSync
// WM_SYNC_RESTORE_UPLOADING restore worker         16: 17
// WM_SYNC_RESTORE_RUNNING   restore worker         16, 17: 18
// WM_SYNC_RESTORE_DONE      restore worker         16-18: StartSync

#include "sync/sync_engine.h"

#include "foundation/sys/localized_string.h"
#include "resources/sync/strings.h"
#include "sync/folder_scans.h"
#include "sync/sync_reasons.h"

namespace {

// Three days in 100 ns units.
constexpr int64_t kStaleSyncAge = 0x25B7F3D4000;

bool IsRestoreState(int state) {
  return state >= SYNC_STATE_RESTORE_STARTING && state <= SYNC_STATE_RESTORE_RUNNING;
}

bool IsSettledState(int state) {
  return state == SYNC_STATE_SYNCHRONIZED || state == SYNC_STATE_SYNC_ERROR ||
         state == SYNC_STATE_NO_REMOTE_FOLDER;
}

// The worker whose messages these are; false for requests from windows and
// notices.
bool WorkerOfMessage(uint32_t message, ESyncWorker* worker) {
  switch (message) {
    case WM_SYNC_COPY_DONE:
      *worker = ESyncWorker::Copy;
      return true;
    case WM_SYNC_BACKUP_CREATING:
    case WM_SYNC_BACKUP_COPYING:
    case WM_SYNC_BACKUP_DONE:
      *worker = ESyncWorker::Backup;
      return true;
    case WM_SYNC_RESTORE_UPLOADING:
    case WM_SYNC_RESTORE_RUNNING:
    case WM_SYNC_RESTORE_DONE:
      *worker = ESyncWorker::Restore;
      return true;
    default:
      return false;
  }
}

// The worker of a state, false for states without one.
bool WorkerOfState(int state, ESyncWorker* worker) {
  if (state == SYNC_STATE_SYNCHRONIZING) {
    *worker = ESyncWorker::Copy;
  } else if (state >= SYNC_STATE_BACKUP_STARTING && state <= SYNC_STATE_BACKUP_COPYING) {
    *worker = ESyncWorker::Backup;
  } else if (state >= SYNC_STATE_RESTORE_STARTING && state <= SYNC_STATE_RESTORE_RUNNING) {
    *worker = ESyncWorker::Restore;
  } else {
    return false;
  }
  return true;
}

// Whether moving from state to next keeps the worker of state at work.
bool ContinuesWork(int state, int next) {
  switch (state) {
    case SYNC_STATE_BACKUP_STARTING:
      return next == SYNC_STATE_BACKUP_CREATING;
    case SYNC_STATE_BACKUP_CREATING:
      return next == SYNC_STATE_BACKUP_COPYING;
    case SYNC_STATE_RESTORE_STARTING:
      return next == SYNC_STATE_RESTORE_UPLOADING || next == SYNC_STATE_RESTORE_RUNNING;
    case SYNC_STATE_RESTORE_UPLOADING:
      return next == SYNC_STATE_RESTORE_RUNNING;
    default:
      return false;
  }
}

}  // namespace

CSyncEngine::CSyncEngine(const SSeams& seams) : m_seams(seams) {}

CSyncEngine::~CSyncEngine() {
  ClearFileLists(m_synced, m_localFiles, m_remoteFiles);
  delete m_holder;
}

CString CSyncEngine::GetStateText(int state) {
  static const uint32_t kTexts[] = {134, 135, 136, 137, 138, 143, 185, 139, 140, 141,
                                    197, 198, 158, 157, 159, 160, 183, 181, 182};
  const int count = int(sizeof(kTexts) / sizeof(kTexts[0]));
  return LoadLocalizedString(state >= 0 && state < count ? kTexts[state] : 144);
}

CString CSyncEngine::GetSyncErrorText() {
  CJyxLockGuard guard(m_lock);
  return m_syncErrors;
}

CString CSyncEngine::GetRestoreFailureText() {
  CJyxLockGuard guard(m_lock);
  return m_restoreFailure;
}

CString CSyncEngine::GetCurrentLocalFolder() {
  CJyxLockGuard guard(m_lock);
  return m_current ? m_current->LocalFolder : CString();
}

void CSyncEngine::OnThreadMessage(uint32_t message, uint32_t run, int64_t param) {
  if (!IsActiveRun(message, run)) return;
  const int state = GetState();
  switch (message) {
    case WM_SYNC_CONNECTED:
      OnConnect();
      break;
    case WM_SYNC_DISCONNECTED:
      OnDisconnect();
      break;
    case WM_SYNC_BACKUP_NOW:
      if (!IsSettledState(state)) {
        OnBackupRefused(state);
        break;
      }
      {
        // The run makes the backup of the device it was asked for only.
        CJyxLockGuard guard(m_lock);
        m_hasBackupDevice = m_hasPendingBackup;
        m_backupDevice = m_pendingBackupDevice;
        m_hasPendingBackup = false;
      }
      SetState(SYNC_STATE_BACKUP_STARTING);
      StartEngineWorker(ESyncWorker::Backup);
      break;
    case WM_SYNC_RESTORE:
      if (!IsSettledState(state)) {
        OnRestoreRefused();
        break;
      }
      {
        CJyxLockGuard guard(m_lock);
        m_restorePathsTaken = false;
      }
      SetState(SYNC_STATE_RESTORE_STARTING);
      StartEngineWorker(ESyncWorker::Restore);
      break;
    case WM_SYNC_START:
      if (IsSettledState(state)) StartSync();
      break;
    case WM_SYNC_CONFIGURED:
      OnConfigured();
      break;
    case WM_SYNC_SETTINGS_CHANGED:
      OnSettingsChanged();
      break;
    default:
      OnWorkerMessage(message, param);
      break;
  }
}

bool CSyncEngine::IsActiveRun(uint32_t message, uint32_t run) const {
  ESyncWorker worker;
  if (WorkerOfMessage(message, &worker)) return run != 0 && m_activeRun[int(worker)] == run;
  if (run == 0) return true;
  // A worker's request to examine the device again.
  if (message != WM_SYNC_CONNECTED) return false;
  return m_activeRun[int(ESyncWorker::Backup)] == run || m_activeRun[int(ESyncWorker::Restore)] == run;
}

void CSyncEngine::OnWorkerMessage(uint32_t message, int64_t param) {
  const int state = GetState();
  switch (message) {
    case WM_SYNC_COPY_DONE:
      if (state == SYNC_STATE_SYNCHRONIZING) OnCopyFinished(param == 1);
      break;
    case WM_SYNC_BACKUP_CREATING:
      if (state == SYNC_STATE_BACKUP_STARTING) SetState(SYNC_STATE_BACKUP_CREATING);
      break;
    case WM_SYNC_BACKUP_COPYING:
      if (state == SYNC_STATE_BACKUP_CREATING) SetState(SYNC_STATE_BACKUP_COPYING);
      break;
    case WM_SYNC_RESTORE_UPLOADING:
      if (state == SYNC_STATE_RESTORE_STARTING) SetState(SYNC_STATE_RESTORE_UPLOADING);
      break;
    case WM_SYNC_RESTORE_RUNNING:
      if (state == SYNC_STATE_RESTORE_STARTING || state == SYNC_STATE_RESTORE_UPLOADING) {
        SetState(SYNC_STATE_RESTORE_RUNNING);
      }
      break;
    case WM_SYNC_BACKUP_DONE:
    case WM_SYNC_RESTORE_DONE:
      StartSync();
      break;
    default:
      break;
  }
}

void CSyncEngine::OnTimer() {
  if (ConnectAgainWhileHeld()) return;
  if (GetState() == SYNC_STATE_NO_DEVICE) {
    CheckStaleSync();
  } else {
    LookAgain();
  }
}

bool CSyncEngine::ConnectAgainWhileHeld() {
  // One failed status answer, device read or session gave these states; the
  // disconnection notice has not come, so the device may well be there.
  const int state = GetState();
  if (state != SYNC_STATE_NO_DEVICE && state != SYNC_STATE_NOT_SYNCED_3_DAYS &&
      state != SYNC_STATE_CONNECTION_ERROR) {
    return false;
  }
  // Only once the device answers its status again: a device held whose
  // status stays other than 1 would otherwise show "Connecting..." and
  // "Preparing synchronization..." and fall back at every tick, and pop
  // the window up again with the three-day reminder each time.
  if (!m_seams.link.HoldsConnectedDevice() || !m_seams.link.IsDeviceConnected()) return false;
  OnConnect();
  return true;
}

void CSyncEngine::OnBackupRefused(int state) {
  {
    CJyxLockGuard guard(m_lock);
    m_hasPendingBackup = false;
  }
  // The user said yes while the state moved on: nothing came of it.
  CString text;
  if (text.Format(LoadLocalizedString(IDS_BACKUP_NOT_NOW), GetStateText(state).GetString())) {
    m_seams.status.PostBackupErrorText(&text);
  }
}

void CSyncEngine::OnRestoreRefused() {
  const int state = GetState();
  bool asked = false;
  {
    CJyxLockGuard guard(m_lock);
    // A restore worker that has not taken its paths yet takes these: the
    // later request replaces the earlier one.
    if (IsRestoreState(state) && !m_restorePathsTaken) return;
    asked = !m_pendingLocal.IsEmpty() || !m_pendingRemote.IsEmpty();
    m_pendingLocal.Empty();
    m_pendingRemote.Empty();
  }
  if (asked) m_seams.status.PostRestoreResult(RESTORE_RESULT_BUSY, 0);
}

void CSyncEngine::LookAgain() {
  switch (GetState()) {
    case SYNC_STATE_NOT_CONFIGURED:
      if (ReloadDeviceMode()) StartSync();
      break;
    case SYNC_STATE_SYNCHRONIZED:
    case SYNC_STATE_SYNC_ERROR:
    case SYNC_STATE_NO_REMOTE_FOLDER:
      StartSync();
      break;
    case SYNC_STATE_NOT_INSTALLED:
      ReexamineNotInstalled();
      break;
    default:
      break;
  }
}

void CSyncEngine::OnSyncThreadEnd() {
  StopStateWorker();
}

void CSyncEngine::ChangeState(int state) {
  m_state.store(state);
  NotifyStateChanged(state);
}

void CSyncEngine::ForceState(int state) {
  StopStateWorker();
  ChangeState(state);
}

void CSyncEngine::SetState(int state) {
  StopWorkerForState(state);
  ChangeState(state);
}

void CSyncEngine::StopWorkerForState(int state) {
  ESyncWorker worker;
  if (WorkerOfState(GetState(), &worker) && !ContinuesWork(GetState(), state)) StopEngineWorker(worker);
}

void CSyncEngine::StopStateWorker() {
  ESyncWorker worker;
  if (WorkerOfState(GetState(), &worker)) StopEngineWorker(worker);
}

void CSyncEngine::StopEngineWorker(ESyncWorker worker) {
  // The run ends before the wait: what it posts from now on is stale.
  m_activeRun[int(worker)] = 0;
  m_seams.workers.StopWorker(worker);
}

void CSyncEngine::StartEngineWorker(ESyncWorker worker) {
  StopEngineWorker(worker);
  const uint32_t run = ++m_lastRun == 0 ? ++m_lastRun : m_lastRun;
  m_activeRun[int(worker)] = run;
  if (m_seams.workers.StartWorker(worker, run)) return;
  // Without its thread the run ends at once, as a failed one would.
  static const uint32_t kEnds[] = {WM_SYNC_COPY_DONE, WM_SYNC_BACKUP_DONE, WM_SYNC_RESTORE_DONE};
  Post(kEnds[int(worker)], run, 0);
}

void CSyncEngine::OnConnect() {
  ForceState(SYNC_STATE_CONNECTING);
  {
    // The notice may name another device: until it is read, the lists and
    // the record shown are nobody's.
    CJyxLockGuard guard(m_lock);
    ClearFileLists(m_synced, m_localFiles, m_remoteFiles);
    m_current = nullptr;
  }
  // A folder's volume may have changed meanwhile.
  m_desktopTimes.Forget();
  NotifyFilesChanged();
  CDeviceInfo info;
  if (!m_seams.link.GetDeviceInfo(info)) {
    ForceState(SYNC_STATE_CONNECTION_ERROR);
    return;
  }
  const int mode = AdoptDevice(info);
  switch (mode) {
    case DEVICE_MODE_NOT_CONFIGURED:
    case 5:
      SetState(SYNC_STATE_NOT_CONFIGURED);
      break;
    case DEVICE_MODE_NOT_INSTALLED:
      SetState(SYNC_STATE_NOT_INSTALLED);
      break;
    case DEVICE_MODE_IGNORED:
      SetState(SYNC_STATE_IGNORED);
      break;
    case DEVICE_MODE_AUTOMATIC:
      StartSync();
      break;
    default:
      SetState(SYNC_STATE_CONNECTION_ERROR);
      break;
  }
}

void CSyncEngine::OnDisconnect() {
  StopStateWorker();
  {
    CJyxLockGuard guard(m_lock);
    ClearFileLists(m_synced, m_localFiles, m_remoteFiles);
    m_current = nullptr;
  }
  ForceState(SYNC_STATE_NO_DEVICE);
  CheckStaleSync();
}

void CSyncEngine::OnSettingsChanged() {
  if (ConnectAgainWhileHeld()) return;
  if (!m_seams.link.IsDeviceConnected()) {
    OnDisconnect();
    return;
  }
  bool ignored = false;
  {
    CJyxLockGuard guard(m_lock);
    ignored = m_current && m_current->GetMode() == DEVICE_MODE_IGNORED;
  }
  if (ignored) {
    // The copy worker ends first: it must not outlive the items it copies.
    StopStateWorker();
    ClearAllFileLists();
    SetState(SYNC_STATE_IGNORED);
    return;
  }
  if (GetState() == SYNC_STATE_IGNORED) {
    OnConnect();
  } else {
    LookAgain();
  }
}

void CSyncEngine::OnConfigured() {
  if (GetState() != SYNC_STATE_SYNCHRONIZING) return;
  StopEngineWorker(ESyncWorker::Copy);
  ChangeState(SYNC_STATE_SYNCHRONIZED);
  m_seams.poster.DropQueuedMessage(WM_SYNC_COPY_DONE);
  OnConnect();
}

void CSyncEngine::StartSync() {
  ForceState(SYNC_STATE_PREPARING);
  if (!m_seams.link.IsDeviceConnected()) {
    ForceState(SYNC_STATE_NO_DEVICE);
    CheckStaleSync();
    return;
  }
  if (!BuildFileLists()) return;
  ForceState(SYNC_STATE_SYNCHRONIZING);
  StartEngineWorker(ESyncWorker::Copy);
}

CSyncEngine::SDevicePaths CSyncEngine::TakeDevicePaths() {
  CJyxLockGuard guard(m_lock);
  SDevicePaths paths;
  if (!m_current) return paths;
  paths.hasDevice = true;
  paths.deviceId = m_current->DeviceId;
  paths.remoteFolder = m_current->RemoteFolder;
  paths.localFolder = m_current->LocalFolder;
  return paths;
}

bool CSyncEngine::BuildFileLists() {
  const SDevicePaths paths = TakeDevicePaths();
  {
    CJyxLockGuard guard(m_lock);
    m_syncErrors.Empty();
  }
  std::vector<CString> refused;
  // The lists are the current device's: another device's files never enter
  // them, whatever the link holds by now.
  CDeviceOf device(m_seams.link, paths.deviceId);
  if (!paths.hasDevice || !device.ScanRemoteFolder(m_lock, m_remoteFiles, paths.remoteFolder, &refused)) {
    ForceState(SYNC_STATE_CONNECTION_ERROR);
    return false;
  }
  // Never listed, never copied: the run must say so.
  for (const CString& name : refused) {
    AddSyncError(DescribeCopyRefusal(ECopyPlan::kUnsafeName, name, paths.localFolder));
  }
  // An empty folder would name the root of the current drive.
  if (!paths.localFolder.IsEmpty()) {
    ScanLocalFolder(m_seams.link.GetDesktopFiles(), m_localFiles, m_lock, paths.localFolder);
  }
  {
    CJyxLockGuard guard(m_lock);
    MatchFileLists(m_synced, m_localFiles, m_remoteFiles);
  }
  NotifyFilesChanged();
  CJyxLockGuard guard(m_lock);
  PruneSyncedFiles(m_synced, m_localFiles, m_remoteFiles);
  return true;
}

void CSyncEngine::OnCopyFinished(bool allCopied) {
  // Without a current device (which the runs rule out: a connection or a
  // disconnection stops the copy worker first) the folder is empty and
  // counts as missing: state 11.
  const SDevicePaths paths = TakeDevicePaths();
  CDeviceOf device(m_seams.link, paths.deviceId);
  if (!paths.hasDevice || !device.RemoteFileExists(paths.remoteFolder)) {
    // A device that stopped answering during the run is a connection
    // problem, not a missing folder; the tick reads it again.
    if (m_seams.link.HasCallsWaitingForTheDevice()) {
      ForceState(SYNC_STATE_CONNECTION_ERROR);
      return;
    }
    SetState(SYNC_STATE_NO_REMOTE_FOLDER);
    return;
  }
  if (!allCopied) {
    SetState(SYNC_STATE_SYNC_ERROR);
    return;
  }
  SKnownDeviceWrite saved;
  {
    CJyxLockGuard guard(m_lock);
    if (m_current) {
      m_current->LastSync = m_seams.clock.LocalFileTimeNow();
      saved = m_current->Save();
    }
  }
  // The backups were copied all the same: the state says so, and the error
  // link tells what was not stored.
  if (!saved.ok) AddSyncError(DescribeWithReason(IDS_LAST_SYNC_NOT_SAVED, saved.reason));
  SetState(SYNC_STATE_SYNCHRONIZED);
}

void CSyncEngine::CheckStaleSync() {
  if (GetState() != SYNC_STATE_NO_DEVICE) return;
  const uint64_t newest = GetNewestLastSync(m_seams.store);
  if (newest == 0) return;
  const int64_t age = int64_t(m_seams.clock.LocalFileTimeNow() - newest);
  if (age >= kStaleSyncAge) SetState(SYNC_STATE_NOT_SYNCED_3_DAYS);
}

bool CSyncEngine::ReloadDeviceMode() {
  CDeviceInfo info;
  if (!m_seams.link.GetDeviceInfo(info)) {
    ForceState(SYNC_STATE_CONNECTION_ERROR);
    return false;
  }
  return AdoptDevice(info) == DEVICE_MODE_AUTOMATIC;
}

int CSyncEngine::AdoptDevice(const CDeviceInfo& info) {
  bool another = false;
  int mode = DEVICE_MODE_UNKNOWN;
  {
    CJyxLockGuard guard(m_lock);
    const CKnownDevice* before = m_current;
    m_current = GetOrCreateCurrentDevice(info, m_holder, m_seams.store);
    // The lists always belong to the current device.
    another = m_current != before;
    if (another) ClearFileLists(m_synced, m_localFiles, m_remoteFiles);
    if (m_current) {
      CopyDeviceInfo(info, *m_current);
      mode = m_current->GetMode();
    }
  }
  if (another) NotifyFilesChanged();
  return mode;
}

bool CSyncEngine::ReloadDeviceInstalled() {
  CDeviceInfo info;
  if (!m_seams.link.GetDeviceInfo(info)) {
    ForceState(SYNC_STATE_CONNECTION_ERROR);
    return false;
  }
  return info.Installed != 0;
}

void CSyncEngine::ReexamineNotInstalled() {
  if (!ReloadDeviceInstalled()) return;
  if (ReloadDeviceMode()) {
    StartSync();
  } else if (GetState() != SYNC_STATE_CONNECTION_ERROR) {
    // A failed re-read has said so already.
    SetState(SYNC_STATE_NOT_CONFIGURED);
  }
}

void CSyncEngine::ClearAllFileLists() {
  CJyxLockGuard guard(m_lock);
  ClearFileLists(m_synced, m_localFiles, m_remoteFiles);
}

void CSyncEngine::Post(uint32_t message, uint32_t run, int64_t param) {
  m_seams.poster.PostSyncMessage(message, run, param);
}

void CSyncEngine::AddSyncCallBack(ISyncCallBack* listener) {
  if (!listener) return;
  CJyxLockGuard guard(m_listenerLock);
  m_listeners.push_back(listener);
}

void CSyncEngine::RemoveSyncCallBack(ISyncCallBack* listener) {
  CJyxLockGuard guard(m_listenerLock);
  for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
    if (*it == listener) {
      m_listeners.erase(it);
      return;
    }
  }
}

// The walks hold the listener lock, so that a listener is never called once
// RemoveSyncCallBack has returned; they go over a snapshot, so that a
// listener may remove itself. Listeners only post, so the lock is held
// briefly and never while the engine's lock is waited for.
void CSyncEngine::NotifyStateChanged(int state) {
  CJyxLockGuard guard(m_listenerLock);
  const std::vector<ISyncCallBack*> listeners = m_listeners;
  for (ISyncCallBack* listener : listeners) listener->OnStateChanged(state);
}

void CSyncEngine::NotifyFilesChanged() {
  CJyxLockGuard guard(m_listenerLock);
  const std::vector<ISyncCallBack*> listeners = m_listeners;
  for (ISyncCallBack* listener : listeners) listener->OnFilesChanged();
}
