#pragma once
// CSyncEngine: what the tray program is doing for the connected device, as
// one of nineteen states, and the work behind them: reading the device and
// its known-device record on connection, scanning and pairing the device and
// desktop backup folders, the copy worker that fetches finished backups, the
// full backup and the restore workers that run the device programs. The
// Win32 shell CSyncManager (sync/win32/sync_manager.h) gives it its thread,
// its queue and its workers' threads; tests give it one thread.
//
// Threads:
//   sync thread:  OnThreadMessage, OnTimer, OnSyncThreadEnd. Every state
//                 change happens here, and only here are workers started and
//                 stopped.
//   workers:      RunWorker, the copy callbacks (OnProgress, OnError,
//                 OnFinished).
//   UI thread:    AddSyncCallBack, RemoveSyncCallBack, RequestRestore,
//                 DeleteSyncedFiles, and reads under the lock;
//                 DeleteFromDevice on a thread the file list makes for it
//                 (its comparison reads the whole backup).
// The lock (re-entrant) guards the current device, the known-device holder,
// the three file lists with every record and item, and the pending restore;
// it is never held during a device transfer, a device registry read or a
// device program start. The state is written on the sync thread only and
// read by anyone without the lock.
//
// Devices: what is done for the current device's records (its scan, the
// copies, the full backup, the restore, the file list's commands) reaches
// the device only through the link's view of that device (CDeviceOf of its
// DeviceId), never whichever device the link holds by then; only the reads
// that learn which device came (a connection, the re-reads of the device
// facts) use the link itself.
//
// Runs: every worker start gets a new run number, carried by every message
// the worker posts. A worker's messages count only while its run is the
// active run of its state; a stopped run's messages (its end, which it always
// posts) are dropped, so a late end never acts on a later state.
//
// Listeners are called on the sync thread and on the workers, each walk over
// a snapshot of the list taken under the listener lock, which the walk holds:
// once RemoveSyncCallBack returns, the listener is not called again. A
// listener only posts a message to its own window (it must not wait for the
// engine's lock or another thread).

#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/string.h"
#include "foundation/sys/sync.h"
#include "sync/copy_checks.h"
#include "sync/device_link.h"
#include "sync/file_copier.h"
#include "sync/file_lists.h"
#include "sync/known_device.h"
#include "sync/link_callbacks.h"
#include "sync/sync_seams.h"

// Thread messages of the sync thread (WM_APP + 2 ...). wParam: the run
// number of the worker that posted it, 0 from anyone else; lParam: data
// (WM_SYNC_COPY_DONE: 1 when every needed copy succeeded).
enum : uint32_t {
  WM_SYNC_CONNECTED = 0x8002,
  WM_SYNC_DISCONNECTED = 0x8003,
  WM_SYNC_BACKUP_NOW = 0x8004,
  WM_SYNC_RESTORE = 0x8005,
  WM_SYNC_START = 0x8006,
  WM_SYNC_CONFIGURED = 0x8007,
  WM_SYNC_SETTINGS_CHANGED = 0x8008,
  WM_SYNC_COPY_DONE = 0x8009,
  WM_SYNC_BACKUP_CREATING = 0x800A,
  WM_SYNC_BACKUP_COPYING = 0x800B,
  WM_SYNC_BACKUP_DONE = 0x800C,
  WM_SYNC_RESTORE_UPLOADING = 0x800D,
  WM_SYNC_RESTORE_RUNNING = 0x800E,
  WM_SYNC_RESTORE_DONE = 0x800F,
};

// The states; GetStateText gives their texts.
enum : int {
  SYNC_STATE_UNDEFINED = 0,
  SYNC_STATE_NO_DEVICE = 1,
  SYNC_STATE_NOT_SYNCED_3_DAYS = 2,
  SYNC_STATE_CONNECTING = 3,
  SYNC_STATE_CONNECTION_ERROR = 4,
  SYNC_STATE_NOT_CONFIGURED = 5,
  SYNC_STATE_IGNORED = 6,
  SYNC_STATE_PREPARING = 7,
  SYNC_STATE_SYNCHRONIZING = 8,
  SYNC_STATE_SYNCHRONIZED = 9,
  SYNC_STATE_SYNC_ERROR = 10,  // a needed copy failed
  SYNC_STATE_NO_REMOTE_FOLDER = 11,
  SYNC_STATE_BACKUP_STARTING = 12,
  SYNC_STATE_BACKUP_CREATING = 13,
  SYNC_STATE_BACKUP_COPYING = 14,
  SYNC_STATE_NOT_INSTALLED = 15,
  SYNC_STATE_RESTORE_STARTING = 16,
  SYNC_STATE_RESTORE_UPLOADING = 17,
  SYNC_STATE_RESTORE_RUNNING = 18,
};

// What the status window's backup text (wParam) is: the outcome of a full
// backup, or a word on one that is still waited for.
enum : int {
  BACKUP_TEXT_OUTCOME = 0,
  BACKUP_TEXT_NOTICE = 1,
};

// The restore outcome told to the status window (with the copy result of a
// failed upload).
enum : int {
  RESTORE_RESULT_STARTED = 1,
  RESTORE_RESULT_NOT_STARTED = 2,
  RESTORE_RESULT_UPLOAD_FAILED = 3,
  RESTORE_RESULT_BUSY = 4,          // not started: the engine was busy, or a device program ran
  RESTORE_RESULT_OTHER_DEVICE = 5,  // not started: the backup's device is not the one connected
  RESTORE_RESULT_NO_ANSWER = 6,     // the device did not answer in time: not started, or not known
};

// What a command of the file list came to.
enum class ESyncedItemResult {
  kDone,
  kFailed,         // a file could not be deleted
  kListChanged,    // no item has the chosen files any more: nothing was done
  kOtherDevice,    // the chosen backup's device is not the one connected now:
                   // nothing was done
  kNoDesktopCopy,  // Delete From Device: the desktop has no finished copy of
                   // the device file, which was left alone
  kCopyDiffers,    // Delete From Device: the desktop copy's bytes differ from
                   // the device file's, which was left alone; the item is no
                   // longer synchronised, and the next run copies it anew
  kNotCompared,    // Delete From Device: the two could not be compared (a
                   // read failed, the device did not answer); nothing deleted
  kCancelled,      // Delete From Device: the comparison was cancelled;
                   // nothing deleted
};

// The device registry key of a full backup started from the desktop.
inline constexpr char16_t kExternalBackupFinished[] = u"Finished";
inline constexpr char16_t kExternalBackupStoringFinished[] = u"StoringFinished";
inline constexpr char16_t kExternalBackupCriticalError[] = u"CriticalError";
inline constexpr char16_t kExternalBackupErrorText[] = u"ErrorText";

// Full backup waiting: the device registry is read every kBackupPollMs. A
// device program that has neither held the lock file nor made the backup's
// file within kBackupStartLimitMs is late: the user is told so, and it is
// followed on, so that a slow device's backup is still fetched and its
// outcome told. One that has shown no sign of itself within
// kBackupGiveUpMs has not begun (a program that starts does that at once;
// the synchronisation, which waits meanwhile, goes on).
inline constexpr uint32_t kBackupPollMs = 5000;
inline constexpr uint32_t kBackupStartLimitMs = 15000;
inline constexpr uint32_t kBackupGiveUpMs = 600000;

class CSyncEngine : public ICopyFileCallBack {
 public:
  // Hears the engine's changes. A listener only posts a message to its own
  // window and returns.
  class ISyncCallBack {
   public:
    virtual ~ISyncCallBack() = default;
    virtual void OnStateChanged(int state) = 0;
    virtual void OnFilesChanged() = 0;
  };

  // What the engine works with; each must outlive it.
  struct SSeams {
    CDeviceLink& link;
    IKnownDeviceStore& store;
    ISyncClock& clock;
    ISyncPoster& poster;
    ISyncWorkers& workers;
    ISyncStatusTarget& status;
    ISyncDesktopDelete& desktopDelete;
  };

  explicit CSyncEngine(const SSeams& seams);
  // Frees the lists, their records and the held known-device record. The
  // workers must have ended.
  ~CSyncEngine() override;
  CSyncEngine(const CSyncEngine&) = delete;
  CSyncEngine& operator=(const CSyncEngine&) = delete;

  // Sync thread: one thread message (table in sync_engine.cpp). Unknown
  // messages and stale runs are dropped.
  void OnThreadMessage(uint32_t message, uint32_t run, int64_t param);
  // Sync thread: the tick after a quiet interval.
  void OnTimer();
  // Sync thread, as its loop ends: stops the worker of the present state.
  void OnSyncThreadEnd();

  // A worker's thread: the work of one run (started by ISyncWorkers).
  void RunWorker(ESyncWorker worker, uint32_t run);

  // The copy callbacks of the workers' copies: context 0 or more (the copy
  // worker's item), -1 (the backup), -2 (the restore). OnProgress is false
  // (cancel) when that worker is being stopped.
  bool OnProgress(int percent, int context) override;
  void OnError(int code, int context) override;
  void OnFinished(int code, int context) override;

  // UI thread. Adds listener (null ignored) at the end of the list / removes
  // the first equal entry (an unknown one changes nothing), waiting for a
  // walk in progress on another thread.
  void AddSyncCallBack(ISyncCallBack* listener);
  void RemoveSyncCallBack(ISyncCallBack* listener);

  // The identity of item (one of the synced items) for the file list's
  // commands: its paths and the current device. The caller holds the lock.
  SSyncedItemIdentity IdentityOf(const CSyncedFile* item) const;
  // The file list's commands, each on the item that has exactly the files
  // of item (taken when the command began), and only while item's device is
  // the current device and the one the link holds: kOtherDevice, with
  // nothing done and nothing posted, when it is not (another phone swapped
  // in, or none); kListChanged likewise when no item has the files any
  // more. Every device call of a command reaches the device through a
  // reference of item's device (CDeviceOf). The caller may hold the lock
  // for RequestRestore, not for the deletes (they reach the device).
  //
  // Records the item's paths and device as the pending restore (replacing
  // an earlier one) and posts WM_SYNC_RESTORE. The restore worker starts
  // nothing (RESTORE_RESULT_OTHER_DEVICE) once the current device is
  // another.
  ESyncedItemResult RequestRestore(const SSyncedItemIdentity& item);
  // Backup Now for the device of deviceId (the current device when the user
  // chose it; hasDevice false: there was none): kOtherDevice, nothing
  // recorded, unless it is still the current device and the one the link
  // holds. Otherwise records it as the device of the next full backup, for
  // WM_SYNC_BACKUP_NOW, which the caller posts then: the backup worker
  // starts nothing, and tells so, once the current device is another (a
  // phone swapped in meanwhile). UI thread.
  ESyncedItemResult RequestBackup(bool hasDevice, const SJyxGuid& deviceId);
  // Deletes the item's desktop file and device file; kFailed when either
  // could not be deleted (kOtherDevice when the device went meanwhile and
  // nothing was deleted). The deleted files' records leave the lists, the
  // item too when both went. Posts WM_SYNC_SETTINGS_CHANGED.
  ESyncedItemResult DeleteSyncedFiles(const SSyncedItemIdentity& item);
  // Deletes only the item's device file (its record leaves the lists once
  // it is deleted) and posts WM_SYNC_SETTINGS_CHANGED; kFailed when the
  // delete failed. kDone, nothing posted, for an item without a device
  // file. The device file is never the only whole backup: kNoDesktopCopy,
  // nothing done, unless the item's desktop file is a finished copy of it
  // (HasFinishedDesktopCopy, and checked again on the desktop: the file's
  // size and completion marker as they are now). Then the device file is
  // read once, within the session call limit for each read, and compared
  // byte for byte with the desktop file (progress, may be null, hears every
  // block and may cancel); it is deleted, in the same session, only when the
  // two are equal. A difference gives kCopyDiffers: the desktop file is known
  // as another file than the device file's copy (posted
  // WM_SYNC_SETTINGS_CHANGED: the next run moves it aside and copies the
  // device file anew). A device file of another size by then gives
  // kNoDesktopCopy; a failed read (of either file, the desktop file's check
  // too) kNotCompared, with why in *reason (may be null: the device's or the
  // desktop's words, or that the device did not answer); a cancel
  // kCancelled. Nothing is posted for those. Any thread
  // but the sync thread; it waits for the device.
  ESyncedItemResult DeleteFromDevice(const SSyncedItemIdentity& item,
                                     IDeviceCompareProgress* progress = nullptr, CString* reason = nullptr);
  // Why the last synchronisation did not copy every backup it should have
  // (refused by the scan or the copier, or failed): one paragraph per backup
  // (sync_reasons.h), and one when its time could not be stored; empty when
  // nothing failed. Takes the lock.
  CString GetSyncErrorText();
  // Why the last restore's upload failed (DescribeUploadFailure), for the
  // restore-result message that tells it; empty after any other outcome.
  // Takes the lock.
  CString GetRestoreFailureText();

  // The translated text of a state ("*** Unknown state ***" for others).
  static CString GetStateText(int state);

  // The state, without the lock.
  int GetState() const { return m_state.load(); }
  // The engine's lock; the getters below need it held.
  CJyxLock& GetLock() { return m_lock; }
  // The connected device's record (null without one). Windows may change its
  // mode and folders and Save it under the lock.
  CKnownDevice* GetCurrentDevice() { return m_current; }
  CSyncedFilesList& GetSyncedFiles() { return m_synced; }
  CLocalFilesArray& GetLocalFiles() { return m_localFiles; }
  CRemoteFilesArray& GetRemoteFiles() { return m_remoteFiles; }
  // The current device's LocalFolder, empty without one (takes the lock).
  CString GetCurrentLocalFolder();

 protected:
  // Stops the worker of the present state, then changes the state.
  void ForceState(int state);
  // Stops the worker of the present state unless state continues its work.
  void SetState(int state);

 private:
  struct SDevicePaths {
    CString remoteFolder;
    CString localFolder;
    bool hasDevice = false;
    SJyxGuid deviceId;  // of the current device, when there is one
  };
  enum class EBackupWait { Finished, Failed, Stopped, NeverBegan, Vanished, NoAnswer };

  void ChangeState(int state);
  void StopWorkerForState(int state);
  void StopStateWorker();
  void StopEngineWorker(ESyncWorker worker);
  void StartEngineWorker(ESyncWorker worker);
  bool IsActiveRun(uint32_t message, uint32_t run) const;
  void OnWorkerMessage(uint32_t message, int64_t param);

  void OnConnect();
  // The tick and a settings change in states 1, 2 and 4 while the link still
  // holds a connected device: the device is read again. False otherwise.
  bool ConnectAgainWhileHeld();
  // Under the lock: the record of info becomes the current device (the lists
  // go when it is another device's); its mode, DEVICE_MODE_UNKNOWN without a
  // record.
  int AdoptDevice(const CDeviceInfo& info);
  void OnDisconnect();
  // A backup / a restore asked for in a state that takes none: the user is
  // told (and the pending paths go).
  void OnBackupRefused(int state);
  void OnRestoreRefused();
  void OnSettingsChanged();
  void OnConfigured();
  void OnCopyFinished(bool allCopied);
  void StartSync();
  bool BuildFileLists();
  void CheckStaleSync();
  bool ReloadDeviceMode();
  bool ReloadDeviceInstalled();
  void ReexamineNotInstalled();
  // What the tick and a settings change do in states 5, 9, 10, 11 and 15.
  void LookAgain();
  void ClearAllFileLists();
  SDevicePaths TakeDevicePaths();
  // Under the lock: whether item names a backup of the current device.
  bool IsOfCurrentDevice(const SSyncedItemIdentity& item) const;
  // Under the lock: the item of a command (IsOfCurrentDevice and
  // FindSyncedItem), or null with *result why not.
  CSyncedFile* FindCommandItem(const SSyncedItemIdentity& item, ESyncedItemResult* result, int* index = nullptr);

  void CopyWorker(uint32_t run);
  // Learns, for the device files of the run (their full paths), which
  // desktop files of their names are their copies (NeedsCopyIdentityCheck):
  // by the creation time where the desktop volume keeps it, else by the end
  // blocks, read through one session of device. Outside the lock, before
  // any copy, so that the list shows what is synchronised. A device file
  // whose desktop file cannot be read leaves planned, its read failure
  // added to the sync errors.
  void CheckDesktopCopies(CDeviceLink& device, std::vector<CString>& planned);
  // Compares the device file of item (its paths and the device file's
  // entry) with its desktop copy for Delete From Device and deletes it when
  // they are equal; the result and *reason as DeleteFromDevice tells them.
  ESyncedItemResult CompareAndDeleteOnDevice(CDeviceLink& device, const SSyncedItemIdentity& item,
                                             uint64_t size, IDeviceCompareProgress* progress,
                                             CString* reason);
  // After a difference: the item that still has item's files knows its
  // desktop file as another file than the copy of the device file of entry.
  void MarkNotTheCopy(const SSyncedItemIdentity& item, const SFileFindData& entry);
  // Copies the item of the device file devicePath, the run's i-th (its
  // callbacks' context); false when it needed a copy that failed or can
  // never be made (the reason is added to the sync errors). True, nothing
  // done, when no item has that device file any more.
  bool CopyItem(CFileCopier& copier, const CString& devicePath, int i);
  void AddSyncError(const CString& reason);
  void BackupWorker(uint32_t run);
  // The steps of the backup worker before the device program starts: the
  // device path of the new backup, or empty (the user was told why).
  CString PrepareBackup(CDeviceLink& device, const SDevicePaths& paths);
  EBackupWait WaitForBackup(CDeviceLink& device, const CString& devicePath);
  void ReportBackupOutcome(CDeviceLink& device, EBackupWait outcome);
  // Downloads the finished backup at devicePath into localFolder and tells
  // the status window how it ended: no text after a copy that succeeded,
  // else why it failed (nothing once the worker is being stopped).
  void FetchBackup(CDeviceLink& device, const CString& devicePath, const CString& localFolder);
  // Tells the status window that no backup was made, with string stringId;
  // nothing once the worker is being stopped.
  void TellNoBackup(uint32_t stringId);
  // Tells the status window that the device program has not begun yet and
  // is still waited for; nothing once the worker is being stopped.
  void TellBackupLate();
  void RestoreWorker(uint32_t run);
  // When the device has stopped answering (a call given up on still waits
  // for it): tells the restore's outcome as that, posts WM_SYNC_CONNECTED
  // (the device is examined again) and gives true; false otherwise.
  bool TellRestoreNoAnswer(uint32_t run);
  void Post(uint32_t message, uint32_t run, int64_t param = 0);

  void NotifyStateChanged(int state);
  void NotifyFilesChanged();

  SSeams m_seams;
  std::atomic<int> m_state{SYNC_STATE_UNDEFINED};
  CJyxLock m_lock;
  CKnownDevice* m_current = nullptr;  // not owned
  CKnownDevice* m_holder = nullptr;   // owned
  CSyncedFilesList m_synced;
  CRemoteFilesArray m_remoteFiles;
  CLocalFilesArray m_localFiles;
  CString m_pendingLocal;
  CString m_pendingRemote;
  SJyxGuid m_pendingDevice;  // the device of the pending restore's backup
  // The device of the full backup asked for (RequestBackup), and of the
  // backup run started for it (taken by WM_SYNC_BACKUP_NOW).
  bool m_hasPendingBackup = false;
  SJyxGuid m_pendingBackupDevice;
  bool m_hasBackupDevice = false;
  SJyxGuid m_backupDevice;
  CString m_syncErrors;  // of the last synchronisation
  CString m_restoreFailure;  // of the last restore's upload
  // The restore worker's own: where its upload's first failure lay and the
  // words for it, taken when it was told.
  SCopyFailureCause m_uploadCause;
  CString m_uploadReason;
  bool m_uploadFailed = false;
  // The backup worker's own: the words of its download's first failure.
  CString m_backupCopyReason;
  bool m_backupCopyFailed = false;
  // The restore worker of this run has taken the pending paths.
  bool m_restorePathsTaken = false;

  // Whether the desktop folders' volumes keep creation times, asked once
  // per folder and device connection.
  CDesktopTimeChecks m_desktopTimes;

  CJyxLock m_listenerLock;
  std::vector<ISyncCallBack*> m_listeners;

  // Sync thread only: the run of each worker while it is active, 0 when not.
  uint32_t m_activeRun[3] = {};
  uint32_t m_lastRun = 0;
};
