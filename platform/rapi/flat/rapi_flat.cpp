// RAPI.dll: the flat Remote API functions over the device host's sessions.
//
// Each thread has its own connection: CeRapiInit waits until a device is
// connected (or another thread calls CeRapiUninit) and binds the calling
// thread to a session of the first connected device; CeRapiInitEx returns at
// once and does the same on a thread of its own, then sets its event (unless
// CeRapiUninit came first). The other functions use the calling thread's
// session. Without a host (QOR_RAPI_CONTROL unset or unreachable) no device
// ever connects.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/rapi/com/rapi_win32.h"
#include "platform/rapi/rapi.h"
#include "platform/rapi/wire/wire_client.h"

namespace {

// One wait for a device, which any thread may cancel.
class CWait {
 public:
  // Waits (for nothing but Cancel when neverConnects) and gives the
  // initialised session, or null with *hr.
  std::unique_ptr<CWireSession> Run(bool neverConnects, HRESULT* hr) {
    *hr = E_FAIL;
    SWireAddress address;
    std::unique_ptr<CWireSession> session;
    if (!neverConnects && ReadRapiAddress(&address)) session = CWireClient(address).OpenFlatSession();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!session) {
      m_changed.wait(lock, [this] { return m_cancelled; });
      return nullptr;
    }
    m_waiting = std::move(session);
    CWireSession* waiting = m_waiting.get();
    if (m_cancelled) waiting->Cancel();
    lock.unlock();
    const HRESULT result = static_cast<HRESULT>(waiting->WaitFlatInit());
    lock.lock();
    // Cancel reaches the session only under the lock, so it goes only here.
    session = std::move(m_waiting);
    *hr = m_cancelled ? E_FAIL : result;
    if (*hr != S_OK) session.reset();
    return session;
  }

  void Cancel() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = true;
    if (m_waiting) m_waiting->Cancel();
    m_changed.notify_all();
  }

  bool Cancelled() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_cancelled = false;
  std::unique_ptr<CWireSession> m_waiting;
};

// The state of a thread that called CeRapiInit or CeRapiInitEx.
struct SThreadState {
  std::unique_ptr<CWireSession> session;  // once initialised
  std::shared_ptr<CWait> wait;            // while it waits for a device
  HANDLE event = nullptr;                 // CeRapiInitEx: its event and worker
  std::thread worker;
};

std::mutex g_mutex;
std::map<DWORD, SThreadState> g_threads;

// The calling thread's session, or null.
ISimSession* ThisSession() {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_threads.find(GetCurrentThreadId());
  return it == g_threads.end() ? nullptr : it->second.session.get();
}

bool Busy(const SThreadState& state) {
  return state.session || state.wait || state.event;
}

}  // namespace

extern "C" HRESULT WINAPI CeRapiInit(void) {
  const DWORD self = GetCurrentThreadId();
  auto wait = std::make_shared<CWait>();
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_threads.count(self) && Busy(g_threads[self])) return CERAPI_E_ALREADYINITIALIZED;
    g_threads[self].wait = wait;
  }
  HRESULT hr = E_FAIL;
  std::unique_ptr<CWireSession> session = wait->Run(false, &hr);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (session) {
    g_threads[self].wait.reset();
    g_threads[self].session = std::move(session);
  } else {
    g_threads.erase(self);
  }
  return hr;
}

extern "C" HRESULT WINAPI CeRapiInitEx(RAPIINIT* init) {
  if (!init || init->cbSize != sizeof(RAPIINIT)) return E_INVALIDARG;
  const DWORD self = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_threads.count(self) && Busy(g_threads[self])) return CERAPI_E_ALREADYINITIALIZED;
  SWireAddress address;
  const EWireFlatMode mode = ReadRapiAddress(&address) ? CWireClient(address).FlatInitMode() : kFlatProceed;
  HANDLE event = mode == kFlatFail ? nullptr : CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!event) return E_FAIL;
  SThreadState& state = g_threads[self];
  auto wait = std::make_shared<CWait>();
  state.wait = wait;
  state.event = event;
  init->heRapiInit = event;
  init->hrRapiInit = E_PENDING;
  state.worker = std::thread([self, wait, mode, init] {
    HRESULT hr = E_FAIL;
    std::unique_ptr<CWireSession> session = wait->Run(mode == kFlatSilent, &hr);
    std::lock_guard<std::mutex> done(g_mutex);
    // CeRapiUninit joins this thread before the caller's record may go.
    if (wait->Cancelled()) return;
    SThreadState& owner = g_threads[self];
    owner.wait.reset();
    owner.session = std::move(session);
    init->hrRapiInit = hr;
    SetEvent(owner.event);
  });
  return S_OK;
}

extern "C" HRESULT WINAPI CeRapiUninit(void) {
  const DWORD self = GetCurrentThreadId();
  std::thread worker;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_threads.find(self);
    if (it == g_threads.end() || !Busy(it->second)) {
      // A thread with nothing of its own to end ends every CeRapiInit that waits.
      bool any = false;
      for (auto& [thread, other] : g_threads) {
        if (other.wait && !other.event) {
          other.wait->Cancel();
          any = true;
        }
      }
      if (it != g_threads.end()) g_threads.erase(it);
      return any ? S_OK : E_FAIL;
    }
    if (it->second.wait) it->second.wait->Cancel();
    worker = std::move(it->second.worker);
  }
  if (worker.joinable()) worker.join();
  std::unique_ptr<CWireSession> session;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_threads.find(self);
    if (it == g_threads.end()) return S_OK;
    if (it->second.event) CloseHandle(it->second.event);
    session = std::move(it->second.session);
    g_threads.erase(it);
  }
  return S_OK;  // the session ends here, outside the lock
}

extern "C" BOOL WINAPI CeDeleteFile(LPCWSTR path) {
  ISimSession* session = ThisSession();
  return session && session->CeDeleteFile(reinterpret_cast<const char16_t*>(path));
}

extern "C" LONG WINAPI CeRegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM,
                                        LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  ISimSession* session = ThisSession();
  if (!session) return static_cast<LONG>(kSimErrNotReady);
  if (!result) return ERROR_INVALID_PARAMETER;
  uint32_t opened = 0, how = 0;
  const uint32_t status =
      session->CeRegCreateKeyEx(DeviceKey(key), reinterpret_cast<const char16_t*>(subKey), &opened, &how);
  *result = status == ERROR_SUCCESS ? HostKey(opened) : nullptr;
  if (disposition && status == ERROR_SUCCESS) *disposition = how;
  return static_cast<LONG>(status);
}

extern "C" LONG WINAPI CeRegSetValueEx(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data,
                                       DWORD size) {
  ISimSession* session = ThisSession();
  if (!session) return static_cast<LONG>(kSimErrNotReady);
  return static_cast<LONG>(
      session->CeRegSetValueEx(DeviceKey(key), reinterpret_cast<const char16_t*>(name), type, data, size));
}

extern "C" LONG WINAPI CeRegCloseKey(HKEY key) {
  ISimSession* session = ThisSession();
  if (!session) return static_cast<LONG>(kSimErrNotReady);
  return static_cast<LONG>(session->CeRegCloseKey(DeviceKey(key)));
}

extern "C" int WINAPI CeGetSystemMetrics(int index) {
  ISimSession* session = ThisSession();
  return session ? session->CeGetSystemMetrics(index) : 0;
}
