#pragma once
// What the sync engine (sync_engine.h) needs of the thread it runs on, beyond
// the device link and the known-device store: the clock, the queue of the
// sync thread, the three workers with their stop events, the status window,
// and deleting a desktop file. The Win32 shell (sync/win32/sync_manager.h)
// implements them over threads, events and thread messages; the native tests
// over one thread, a queue in memory and workers run in place.

#include <cstdint>

#include "foundation/string.h"

// The three workers. Each has its own stop event; at most one runs at a time
// (the engine starts each only from a state without a worker).
enum class ESyncWorker : int { Copy = 0, Backup = 1, Restore = 2 };

// The desktop's local time.
class ISyncClock {
 public:
  virtual ~ISyncClock() = default;
  // The local time now as a FILETIME (a local SYSTEMTIME turned into a
  // FILETIME, not UTC).
  virtual uint64_t LocalFileTimeNow() = 0;
};

// The sync thread's queue. Any thread may post.
class ISyncPoster {
 public:
  virtual ~ISyncPoster() = default;
  // Queues message for the sync thread with the run number of the worker
  // that posts it (0 from anyone else) and one number of data. False when it
  // could not be queued (no sync thread).
  virtual bool PostSyncMessage(uint32_t message, uint32_t run, int64_t param) = 0;
  // Removes one queued message of this kind, if there is one (sync thread).
  virtual void DropQueuedMessage(uint32_t message) = 0;
};

// The workers' threads and stop events.
class ISyncWorkers {
 public:
  virtual ~ISyncWorkers() = default;
  // Starts worker as run (the engine's number for this start): resets its stop
  // event and runs CSyncEngine::RunWorker (worker, run) on a new thread. The
  // worker must not be running (the engine stops it first). False when the
  // thread could not be made. Sync thread only.
  virtual bool StartWorker(ESyncWorker worker, uint32_t run) = 0;
  // Sets the worker's stop event and waits without a time limit until its
  // thread has ended; the event stays set. Nothing when it does not run. Sync
  // thread only.
  virtual void StopWorker(ESyncWorker worker) = 0;
  // Whether the worker's stop event or the sync thread's stop event is set,
  // without waiting. Any thread.
  virtual bool IsStopping(ESyncWorker worker) = 0;
  // Waits up to ms for the worker's stop event (or the sync thread's); true
  // when one is set. The worker's own thread.
  virtual bool WaitForStop(ESyncWorker worker, uint32_t ms) = 0;
};

// The status panel, which registers itself while it exists. Any thread.
class ISyncStatusTarget {
 public:
  virtual ~ISyncStatusTarget() = default;
  // The outcome of a full backup: the device's error text, or none (null).
  // Nothing without a status window; a text that cannot be delivered is freed.
  virtual void PostBackupErrorText(const CString* text) = 0;
  // A word on a full backup that tells no failure (the device program is
  // late, and is waited for): shown as information. Nothing without a
  // status window.
  virtual void PostBackupNotice(const CString& text) = 0;
  // The outcome of a restore (RESTORE_RESULT_*), with the copy result of a
  // failed upload. Nothing without a status window.
  virtual void PostRestoreResult(int result, int copyResult) = 0;
};

// Deleting a desktop file (the file list's Delete command).
class ISyncDesktopDelete {
 public:
  virtual ~ISyncDesktopDelete() = default;
  virtual bool DeleteDesktopFile(const CString& path) = 0;
};
