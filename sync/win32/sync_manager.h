#pragma once
// CSyncManager: the sync engine (sync/sync_engine.h) on its own thread. The
// sync thread runs a thread-message loop that takes the WM_SYNC_* requests
// and wakes by itself (OnTimer) after a tick interval without messages; it
// alone starts and stops the three workers, each a thread with its own
// manual-reset stop event. The manager hears the device link come and go
// (IDeviceCallBack) and only turns that into thread messages.
//
// Windows use: GetState (no lock), PostToSyncThread (or PostThreadMessageW to
// GetSyncThreadId, wParam 0), GetLock with GetCurrentDevice and
// GetSyncedFiles under it, AddSyncCallBack / RemoveSyncCallBack, and the
// status panel SetStatusWindow / ClearStatusWindow.
//
// Start and end (user-interface thread): StartSyncThread once, then the device
// link's AddDeviceCallBack (this); after the message loop, Shutdown.

#include <windows.h>

#include <atomic>

#include "foundation/sys/sync.h"
#include "sync/device_link.h"
#include "sync/known_device.h"
#include "sync/link_callbacks.h"
#include "sync/sync_engine.h"
#include "sync/sync_seams.h"

class CRAPIManager;

class CSyncManager : public CSyncEngine,
                     public IDeviceCallBack,
                     private ISyncClock,
                     private ISyncPoster,
                     private ISyncWorkers,
                     private ISyncStatusTarget,
                     private ISyncDesktopDelete {
 public:
  // The tick of the sync thread comes after tickMs without messages.
  static constexpr DWORD kDefaultTickMs = 30000;
  // How long Shutdown waits for the engine's threads, in all: the program
  // ends within 10 seconds of Exit whatever the device does.
  static constexpr DWORD kDefaultShutdownLimitMs = 8000;

  // An engine over link and store (both outlive it). notices, when given, is
  // the device link that Shutdown unregisters this manager from. The events
  // and the lock are made here; no thread runs yet.
  CSyncManager(CDeviceLink& link, IKnownDeviceStore& store, CRAPIManager* notices,
               DWORD tickMs = kDefaultTickMs, DWORD shutdownLimitMs = kDefaultShutdownLimitMs);
  // Shuts down when that was not done, then closes the events (left open
  // when a thread is still alive; the program ends its process at once when
  // Shutdown fails, before this runs).
  ~CSyncManager() override;

  // (Re)starts the sync thread and returns once its queue exists, so that
  // nothing posted afterwards is lost. False when the thread could not be
  // made.
  bool StartSyncThread();
  // Unregisters from the device link, stops the sync thread (which stops the
  // worker of the present state as it ends), then any worker still alive,
  // waiting at most the shutdown limit in all. True once every thread of the
  // engine has ended; false when one had not within the limit: each was told
  // to stop, and the caller ends the process, which releases what they hold.
  // May be called again.
  bool Shutdown();

  // The sync thread's id, 0 while there is none.
  DWORD GetSyncThreadId() const { return m_threadId.load(); }
  // Posts message (wParam 0, lParam 0) to the sync thread; false without one.
  bool PostToSyncThread(UINT message);

  // The status panel: its window and the ids of its two messages
  // (error text: wParam 0, lParam a LocalAlloc'd text or null, freed by the
  // receiver; restore result: wParam RESTORE_RESULT_*, lParam the copy result).
  // User-interface thread.
  void SetStatusWindow(HWND window, UINT errorTextMessage, UINT restoreResultMessage);
  void ClearStatusWindow();

  // IDeviceCallBack (user-interface thread): post WM_SYNC_CONNECTED /
  // WM_SYNC_DISCONNECTED when the sync thread runs.
  void OnConnected() override;
  void OnDisconnected() override;

 protected:
  // The sync thread's wait for work: up to ms for the stop event or a
  // message in the thread's queue, as MsgWaitForMultipleObjectsEx answers
  // (WAIT_OBJECT_0: stop, WAIT_OBJECT_0 + 1: a message, WAIT_TIMEOUT: the
  // quiet interval passed). Tests replace it to run the interval on a clock
  // of their own. Sync thread only.
  virtual DWORD WaitForWork(HANDLE stop, DWORD ms);

 private:
  struct SWorkerThread {
    HANDLE thread = nullptr;
    HANDLE stop = nullptr;
    uint32_t run = 0;
    CSyncManager* owner = nullptr;
    ESyncWorker kind = ESyncWorker::Copy;
  };

  static DWORD WINAPI SyncThreadProc(void* self);
  static DWORD WINAPI WorkerThreadProc(void* worker);
  // The threads' tests of whether they are to stop (CDeviceCallStopScope).
  static bool IsSyncThreadStopping(void* self);
  static bool IsWorkerStopping(void* worker);
  void RunLoop();
  void DrainQueue();
  // Tells the thread to stop and waits for it up to ms; whether it ended.
  bool StopSyncThread(DWORD ms);
  bool JoinWorker(SWorkerThread& worker, DWORD ms);

  // The seams.
  uint64_t LocalFileTimeNow() override;
  bool PostSyncMessage(uint32_t message, uint32_t run, int64_t param) override;
  void DropQueuedMessage(uint32_t message) override;
  bool StartWorker(ESyncWorker worker, uint32_t run) override;
  void StopWorker(ESyncWorker worker) override;
  bool IsStopping(ESyncWorker worker) override;
  bool WaitForStop(ESyncWorker worker, uint32_t ms) override;
  void PostBackupErrorText(const CString* text) override;
  void PostBackupNotice(const CString& text) override;
  // Posts the status window's backup text of kind (BACKUP_TEXT_*): a copy of
  // text, or null.
  void PostBackupText(const CString* text, int kind);
  void PostRestoreResult(int result, int copyResult) override;
  bool DeleteDesktopFile(const CString& path) override;

  CRAPIManager* m_notices;
  DWORD m_tickMs;
  DWORD m_shutdownLimitMs;
  HANDLE m_thread = nullptr;
  std::atomic<DWORD> m_threadId{0};
  HANDLE m_started = nullptr;
  HANDLE m_stop = nullptr;
  SWorkerThread m_workers[3];
  CJyxLock m_statusLock;  // the status window and its message ids
  HWND m_statusWindow = nullptr;
  UINT m_errorTextMessage = 0;
  UINT m_restoreResultMessage = 0;
};

// The program's engine over GetRAPIManager and the per-user known-device
// records, built on first use.
CSyncManager& GetSyncManager();
