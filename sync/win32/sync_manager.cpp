// The sync engine's threads: the sync thread's message loop, the workers'
// threads and stop events, and what the engine posts to the status window.

#include "sync/win32/sync_manager.h"

#include <objbase.h>

#include <cstring>

#include "foundation/sys/win32/wide.h"
#include "sync/win32/known_device_registry.h"
#include "sync/win32/rapi_manager.h"

namespace {

// Manual-reset and not set at first. Once set, an event stays set for every thread that looks at
// it, so one m_stop reaches the sync thread and the workers alike; it must be reset before the
// next start.
HANDLE MakeEvent() {
  return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// A wait of 0 ms only looks and does not block. A null event counts as not set.
bool IsSet(HANDLE event) {
  return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

// Clears the caller's handle as well, so closing twice does nothing and a null handle can mean "no
// thread".
void CloseIf(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

// The Remote API's objects are called from the engine's threads too.
class CThreadCom {
 public:
  // Only a successful CoInitializeEx may be balanced by CoUninitialize. S_FALSE, COM being
  // initialised already, is a success too and needs its own balancing call.
  CThreadCom() : m_ok(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~CThreadCom() {
    if (m_ok) CoUninitialize();
  }
  CThreadCom(const CThreadCom&) = delete;
  CThreadCom& operator=(const CThreadCom&) = delete;

 private:
  bool m_ok;
};

}  // namespace

// The base is constructed first and receives this object for five of its seams, before the members
// and events below exist. It may keep those references but must not call through them while it is
// being constructed. A null notices means there is no registration for Shutdown to remove.
CSyncManager::CSyncManager(CDeviceLink& link, IKnownDeviceStore& store, CRAPIManager* notices, DWORD tickMs,
                           DWORD shutdownLimitMs)
    : CSyncEngine(SSeams{link, store, *this, *this, *this, *this, *this}),
      m_notices(notices),
      m_tickMs(tickMs),
      m_shutdownLimitMs(shutdownLimitMs) {
  m_started = MakeEvent();
  m_stop = MakeEvent();
  // The index is the ESyncWorker value, and StartWorker and the others find the entry by it. Owner
  // and kind are stored because the thread procedure receives only a pointer to its entry.
  for (int i = 0; i < 3; ++i) {
    m_workers[i].stop = MakeEvent();
    m_workers[i].owner = this;
    m_workers[i].kind = ESyncWorker(i);
  }
}

CSyncManager::~CSyncManager() {
  // A thread that lives on still uses the events.
  if (!Shutdown()) return;
  CloseIf(m_started);
  CloseIf(m_stop);
  for (SWorkerThread& worker : m_workers) CloseIf(worker.stop);
}

bool CSyncManager::StartSyncThread() {
  StopSyncThread(INFINITE);
  if (!m_started || !m_stop) return false;
  // Both events may still be set from an earlier run: m_stop would end the new loop at once, and
  // m_started would end the wait below before the thread can take messages.
  ResetEvent(m_started);
  ResetEvent(m_stop);
  m_thread = CreateThread(nullptr, 0, SyncThreadProc, this, 0, nullptr);
  if (!m_thread) return false;
  // The thread makes its queue before it sets the event.
  WaitForSingleObject(m_started, INFINITE);
  return true;
}

// Can be called again, as the destructor does: threads already joined have no handle and count as
// ended. All waits share one deadline: with a limit of 10000 ms, a sync thread that takes 4000
// leaves 6000 for the workers together.
bool CSyncManager::Shutdown() {
  if (m_notices) m_notices->RemoveDeviceCallBack(this);
  const ULONGLONG deadline = GetTickCount64() + m_shutdownLimitMs;
  auto left = [deadline] {
    const ULONGLONG now = GetTickCount64();
    // The comparison keeps the unsigned difference from wrapping round to a huge wait; past the
    // deadline the wait is 0, a mere look.
    return DWORD(now < deadline ? deadline - now : 0);
  };
  // Only the sync thread starts and stops workers: it goes first, and its
  // end stops the worker of its state.
  if (!StopSyncThread(left())) {
    // It may still start or join a worker: their threads are left to it,
    // and only told to stop.
    for (SWorkerThread& worker : m_workers) {
      if (worker.stop) SetEvent(worker.stop);
    }
    return false;
  }
  bool ended = true;
  // JoinWorker stands before "&& ended" so that it runs for each worker. The other way round, the
  // first one that did not end in time would keep the rest from being told to stop.
  for (SWorkerThread& worker : m_workers) ended = JoinWorker(worker, left()) && ended;
  return ended;
}

bool CSyncManager::StopSyncThread(DWORD ms) {
  if (!m_thread) return true;
  SetEvent(m_stop);
  if (WaitForSingleObject(m_thread, ms) != WAIT_OBJECT_0) return false;
  CloseIf(m_thread);
  // With the id at 0, PostSyncMessage refuses instead of posting to a thread id that Windows may
  // have given to another thread.
  m_threadId = 0;
  return true;
}

DWORD WINAPI CSyncManager::SyncThreadProc(void* self) {
  // A device call this thread waits for is given up on once it is to stop.
  const CDeviceCallStopScope stop(IsSyncThreadStopping, self);
  static_cast<CSyncManager*>(self)->RunLoop();
  return 0;
}

bool CSyncManager::IsSyncThreadStopping(void* self) {
  return IsSet(static_cast<CSyncManager*>(self)->m_stop);
}

// The stop check for device calls on a worker's thread. Through IsStopping it also answers true
// when the whole engine is to stop.
bool CSyncManager::IsWorkerStopping(void* worker) {
  const SWorkerThread& thread = *static_cast<SWorkerThread*>(worker);
  return thread.owner->IsStopping(thread.kind);
}

void CSyncManager::RunLoop() {
  CThreadCom com;
  MSG message;
  // Peeking makes Windows create this thread's message queue; before that PostThreadMessageW would
  // fail. The id is published only afterwards, so whoever sees it can post.
  PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  m_threadId = GetCurrentThreadId();
  SetEvent(m_started);
  for (;;) {
    // The interval starts afresh after every wake-up: the tick comes only
    // after m_tickMs without messages.
    const DWORD woke = WaitForWork(m_stop, m_tickMs);
    // A failed wait ends the loop as well, since repeating it would spin without pause.
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
    if (woke == WAIT_TIMEOUT) {
      OnTimer();
    } else {
      DrainQueue();
    }
  }
  // Runs on the sync thread with COM still initialised, as com is destroyed only on return.
  OnSyncThreadEnd();
}

// The stop event has index 0, so it gives WAIT_OBJECT_0 and waiting messages give WAIT_OBJECT_0 +
// 1. MWMO_INPUTAVAILABLE also wakes for messages that an earlier peek has already seen, which
// would otherwise lie there until something new came.
DWORD CSyncManager::WaitForWork(HANDLE stop, DWORD ms) {
  return MsgWaitForMultipleObjectsEx(1, &stop, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void CSyncManager::DrainQueue() {
  MSG message;
  // The stop event is looked at before each message, so a long queue does not delay the end; what
  // is left in it is not handled.
  while (!IsSet(m_stop) && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Messages for windows have no business here.
    if (message.hwnd) continue;
    OnThreadMessage(message.message, uint32_t(message.wParam), int64_t(message.lParam));
  }
}

bool CSyncManager::PostToSyncThread(UINT message) {
  return PostSyncMessage(message, 0, 0);
}

// Connection notices are only queued, which leaves the work on them to the sync thread. Without a
// running sync thread they are dropped.
void CSyncManager::OnConnected() {
  PostToSyncThread(WM_SYNC_CONNECTED);
}

void CSyncManager::OnDisconnected() {
  PostToSyncThread(WM_SYNC_DISCONNECTED);
}

void CSyncManager::SetStatusWindow(HWND window, UINT errorTextMessage, UINT restoreResultMessage) {
  // Window and message numbers change together under the lock, so a sender never pairs a new
  // window with old numbers.
  CJyxLockGuard guard(m_statusLock);
  m_statusWindow = window;
  m_errorTextMessage = errorTextMessage;
  m_restoreResultMessage = restoreResultMessage;
}

void CSyncManager::ClearStatusWindow() {
  SetStatusWindow(nullptr, 0, 0);
}

// Local time in FILETIME form, not UTC: at 12:00 UTC in a zone two hours ahead, the value reads
// 14:00. It must not be compared with UTC file times unconverted. 0 means the conversion failed.
uint64_t CSyncManager::LocalFileTimeNow() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  FILETIME time;
  if (!SystemTimeToFileTime(&local, &time)) return 0;
  return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

bool CSyncManager::PostSyncMessage(uint32_t message, uint32_t run, int64_t param) {
  // Loaded once, so the id that is tested is the one posted to.
  const DWORD id = m_threadId.load();
  return id != 0 && PostThreadMessageW(id, message, WPARAM(run), LPARAM(param));
}

void CSyncManager::DropQueuedMessage(uint32_t message) {
  MSG dropped;
  // Removes at most one message of this number, and only from the calling thread's own queue, so
  // it has to run on the sync thread.
  PeekMessageW(&dropped, nullptr, message, message, PM_REMOVE);
}

bool CSyncManager::StartWorker(ESyncWorker kind, uint32_t run) {
  SWorkerThread& worker = m_workers[int(kind)];
  // An earlier worker of this kind is stopped and waited for without limit, so two never run at
  // once; a worker must therefore not start its own kind. The event is reset only after the join,
  // or the old thread could miss its stop.
  JoinWorker(worker, INFINITE);
  if (!worker.stop) return false;
  ResetEvent(worker.stop);
  // Set before the thread exists, so the worker can read it without a lock.
  worker.run = run;
  worker.thread = CreateThread(nullptr, 0, WorkerThreadProc, &worker, 0, nullptr);
  return worker.thread != nullptr;
}

DWORD WINAPI CSyncManager::WorkerThreadProc(void* param) {
  const SWorkerThread& worker = *static_cast<SWorkerThread*>(param);
  const CDeviceCallStopScope stop(IsWorkerStopping, param);
  CThreadCom com;
  worker.owner->RunWorker(worker.kind, worker.run);
  return 0;
}

void CSyncManager::StopWorker(ESyncWorker kind) {
  JoinWorker(m_workers[int(kind)], INFINITE);
}

bool CSyncManager::JoinWorker(SWorkerThread& worker, DWORD ms) {
  if (!worker.thread) return true;
  SetEvent(worker.stop);
  // On a timeout the handle is kept, so the worker still counts as running and can be joined
  // later.
  if (WaitForSingleObject(worker.thread, ms) != WAIT_OBJECT_0) return false;
  CloseIf(worker.thread);
  return true;
}

bool CSyncManager::IsStopping(ESyncWorker kind) {
  return IsSet(m_workers[int(kind)].stop) || IsSet(m_stop);
}

bool CSyncManager::WaitForStop(ESyncWorker kind, uint32_t ms) {
  const HANDLE events[2] = {m_workers[int(kind)].stop, m_stop};
  // True as soon as either event is set. A failed wait also counts as a stop, so a worker does not
  // go on without its pauses.
  return WaitForMultipleObjects(2, events, FALSE, ms) != WAIT_TIMEOUT;
}

void CSyncManager::PostBackupErrorText(const CString* text) {
  PostBackupText(text, BACKUP_TEXT_OUTCOME);
}

void CSyncManager::PostBackupNotice(const CString& text) {
  PostBackupText(&text, BACKUP_TEXT_NOTICE);
}

void CSyncManager::PostBackupText(const CString* text, int kind) {
  // Held until the message is posted, so ClearStatusWindow cannot take the window away in between.
  CJyxLockGuard guard(m_statusLock);
  if (!m_statusWindow) return;
  wchar_t* copy = nullptr;
  if (text) {
    // The terminator is included: three characters take 4 units, 8 bytes.
    const size_t bytes = (size_t(text->GetLength()) + 1) * sizeof(wchar_t);
    copy = static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!copy) return;
    std::memcpy(copy, W(*text), bytes);
  }
  // The receiver frees the text; one that never arrives is freed here.
  if (!PostMessageW(m_statusWindow, m_errorTextMessage, WPARAM(kind), LPARAM(copy)) && copy) LocalFree(copy);
}

void CSyncManager::PostRestoreResult(int result, int copyResult) {
  CJyxLockGuard guard(m_statusLock);
  if (m_statusWindow)
    PostMessageW(m_statusWindow, m_restoreResultMessage, WPARAM(result), LPARAM(copyResult));
}

bool CSyncManager::DeleteDesktopFile(const CString& path) {
  return DeleteFileW(W(path)) != FALSE;
}

// Made on the first call. The device manager serves both as the link and as the source of notices
// that Shutdown unregisters from.
CSyncManager& GetSyncManager() {
  static CSyncManager manager(GetRAPIManager(), GetRegistryKnownDeviceStore(), &GetRAPIManager());
  return manager;
}
