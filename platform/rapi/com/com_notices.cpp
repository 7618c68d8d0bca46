// Connection notices on the advising thread: one message-only window per
// thread that called Advise; the listener thread posts to it, and the window
// calls the sink when its thread pumps messages.

#include <atomic>
#include <map>
#include <mutex>
#include <new>

#include "platform/rapi/com/com_objects.h"

namespace {

const UINT kNoticeMessage = WM_APP + 1;
const wchar_t kWindowClass[] = L"QorRapiNoticeWindow";

// One posted notice; it keeps its relay until delivered.
struct SNotice {
  std::shared_ptr<CNoticeRelay> relay;
  DWORD cookie;
  uint32_t id;
  bool connected;
};

std::mutex g_mutex;
std::map<DWORD, HWND> g_windows;  // thread id -> its window
std::atomic<bool> g_made{false};

LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kNoticeMessage) return DefWindowProcW(window, message, wParam, lParam);
  SNotice* notice = reinterpret_cast<SNotice*>(lParam);
  notice->relay->Deliver(notice->cookie, notice->id, notice->connected);
  delete notice;
  return 0;
}

bool RegisterNoticeClass() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = NoticeProc;
    windowClass.hInstance = ComModuleInstance();
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

HWND NoticeWindowOfThisThread() {
  const DWORD thread = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_windows.find(thread);
  // A window of an ended thread, whose id came round again, is made anew.
  if (it != g_windows.end() && IsWindow(it->second) &&
      GetWindowThreadProcessId(it->second, nullptr) == thread) {
    return it->second;
  }
  if (!RegisterNoticeClass()) return nullptr;
  HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ComModuleInstance(), nullptr);
  if (!window) return nullptr;
  g_made = true;
  g_windows[thread] = window;
  return window;
}

bool NoticeWindowsMade() {
  return g_made;
}

DWORD CNoticeRelay::Add(IRAPISink* sink, HWND window) {
  sink->AddRef();
  std::lock_guard<std::mutex> lock(m_mutex);
  const DWORD cookie = m_nextCookie++;
  m_sinks[cookie] = SSink{sink, window};
  return cookie;
}

bool CNoticeRelay::Remove(DWORD cookie) {
  IRAPISink* sink = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sinks.find(cookie);
    if (it == m_sinks.end()) return false;
    sink = it->second.sink;
    m_sinks.erase(it);
  }
  sink->Release();
  return true;
}

void CNoticeRelay::Close() {
  std::map<DWORD, SSink> sinks;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    sinks.swap(m_sinks);
  }
  for (auto& [cookie, entry] : sinks) entry.sink->Release();
}

void CNoticeRelay::Post(uint32_t id, bool connected) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& [cookie, entry] : m_sinks) {
    SNotice* notice = new (std::nothrow) SNotice{shared_from_this(), cookie, id, connected};
    // A window whose thread has ended drops the notice.
    if (notice && !PostMessageW(entry.window, kNoticeMessage, 0, reinterpret_cast<LPARAM>(notice)))
      delete notice;
  }
}

void CNoticeRelay::Deliver(DWORD cookie, uint32_t id, bool connected) {
  IRAPISink* sink = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sinks.find(cookie);
    if (it == m_sinks.end()) return;  // unadvised since
    sink = it->second.sink;
    sink->AddRef();
  }
  CRapiDevice* device = new (std::nothrow) CRapiDevice(m_address, m_hasAddress, id);
  if (device) {
    connected ? sink->OnDeviceConnected(device) : sink->OnDeviceDisconnected(device);
    device->Release();
  }
  sink->Release();
}
