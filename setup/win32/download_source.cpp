// The download's connection over asynchronous WinINet.

#include "setup/win32/download_source.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/sys/win32/wide.h"

namespace {

// Where an open of a source stands, for the status callback.
enum class EOpen {
  kNone,
  kPending,      // its thread waits for the completion
  kCompleted,    // the completion came; the thread has not taken it yet
  kAbandoned,    // cancel woke the thread first: the completion's handle is to be closed
  kClosingLate,  // that handle is being closed
};

// A source as the status callback knows it. The entry outlives its source
// while an open the source left behind is unsettled.
struct SSourceEntry {
  CWinInetSource* source = nullptr;  // null once the source is gone
  EOpen open = EOpen::kNone;
  HINTERNET orphanSession = nullptr;  // the gone source's session, closed after the late handle
};

// Keyed by each source's own context value (never 0), not by its address,
// which a later source may reuse: a late callback for a source already
// gone is dropped, or settles the open it left behind.
std::mutex g_sourcesLock;
std::map<DWORD_PTR, SSourceEntry> g_sources;
DWORD_PTR g_lastContext = 0;
// Where the pending query for data of each request writes its count, under
// the same lock. WinINet writes it when the query completes, which may be
// after the source gave the query up (a stall, a cancel): so it lives
// until the query is known to be done, or until the request's last
// callback (INTERNET_STATUS_HANDLE_CLOSING).
std::map<HINTERNET, std::shared_ptr<DWORD>> g_pendingCounts;

std::shared_ptr<DWORD> KeepCount(HINTERNET request) {
  auto count = std::make_shared<DWORD>(0);
  std::lock_guard<std::mutex> lock(g_sourcesLock);
  g_pendingCounts[request] = count;
  return count;
}

// The query that writes count is done: it is not kept any longer.
void DropCount(HINTERNET request, const std::shared_ptr<DWORD>& count) {
  std::lock_guard<std::mutex> lock(g_sourcesLock);
  const auto found = g_pendingCounts.find(request);
  if (found != g_pendingCounts.end() && found->second == count) g_pendingCounts.erase(found);
}

// Closes the handle (null: none) that an open left behind delivered, then
// the session of its source if that is gone. Outside the lock: closing a
// handle calls the callback again.
void SettleLateOpen(DWORD_PTR context, HINTERNET late) {
  if (late) InternetCloseHandle(late);
  HINTERNET session = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_sourcesLock);
    const auto found = g_sources.find(context);
    if (found == g_sources.end()) return;
    found->second.open = EOpen::kNone;
    if (!found->second.source) {
      session = found->second.orphanSession;
      g_sources.erase(found);
    }
  }
  if (session) InternetCloseHandle(session);
}

void CALLBACK StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD infoLength) {
  if (status == INTERNET_STATUS_HANDLE_CLOSING) {
    std::lock_guard<std::mutex> lock(g_sourcesLock);
    g_pendingCounts.erase(handle);
    return;
  }
  if (status != INTERNET_STATUS_REQUEST_COMPLETE || info == nullptr ||
      infoLength < sizeof(INTERNET_ASYNC_RESULT))
    return;
  const DWORD_PTR result = static_cast<const INTERNET_ASYNC_RESULT*>(info)->dwResult;
  {
    std::lock_guard<std::mutex> lock(g_sourcesLock);
    const auto found = g_sources.find(context);
    if (found == g_sources.end()) return;
    SSourceEntry& entry = found->second;
    if (entry.open != EOpen::kAbandoned) {
      if (entry.open == EOpen::kPending) entry.open = EOpen::kCompleted;
      if (entry.source) entry.source->OnCompletion(result);
      return;
    }
    entry.open = EOpen::kClosingLate;
  }
  SettleLateOpen(context, reinterpret_cast<HINTERNET>(result));
}

uint64_t ParseLength(const std::u16string& text, bool& valid) {
  uint64_t value = 0;
  valid = !text.empty() && text.size() <= 19;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') valid = false;
    if (valid) value = value * 10 + static_cast<uint64_t>(c - u'0');
  }
  return valid ? value : 0;
}

}  // namespace

CWinInetSource::CWinInetSource(HANDLE cancel, DWORD stallLimitMs) : m_cancel(cancel), m_stallLimitMs(stallLimitMs) {
  m_done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::lock_guard<std::mutex> lock(g_sourcesLock);
  m_context = ++g_lastContext;
  g_sources[m_context].source = this;
}

HINTERNET CWinInetSource::LeaveEntryLocked(HINTERNET session) {
  const auto found = g_sources.find(m_context);
  if (found == g_sources.end()) return session;
  if (found->second.open == EOpen::kNone) {
    g_sources.erase(found);
    return session;
  }
  // The open left behind closes its handle, then the session.
  found->second.source = nullptr;
  found->second.orphanSession = session;
  return nullptr;
}

CWinInetSource::~CWinInetSource() {
  HINTERNET request = nullptr;
  HINTERNET session = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_sourcesLock);
    request = m_request.exchange(nullptr);
    session = LeaveEntryLocked(m_session.exchange(nullptr));
  }
  if (request) InternetCloseHandle(request);
  if (session) InternetCloseHandle(session);
  if (m_done) CloseHandle(m_done);
}

void CWinInetSource::StartOver() {
  HINTERNET request = nullptr;
  HINTERNET session = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_sourcesLock);
    request = m_request.exchange(nullptr);
    session = LeaveEntryLocked(m_session.exchange(nullptr));
    m_context = ++g_lastContext;
    g_sources[m_context].source = this;
  }
  if (request) InternetCloseHandle(request);
  if (session) InternetCloseHandle(session);
}

void CWinInetSource::Close(std::atomic<HINTERNET>& handle) {
  if (HINTERNET taken = handle.exchange(nullptr)) InternetCloseHandle(taken);
}

void CWinInetSource::CloseAll() {
  HINTERNET request = nullptr;
  HINTERNET session = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_sourcesLock);
    request = m_request.exchange(nullptr);
    if (g_sources[m_context].open == EOpen::kNone) session = m_session.exchange(nullptr);
  }
  if (request) InternetCloseHandle(request);
  if (session) InternetCloseHandle(session);
}

void CWinInetSource::CloseRequest() {
  Close(m_request);
}

void CWinInetSource::Pause() {
  WaitForSingleObject(m_cancel, 100);
}

void CWinInetSource::OnCompletion(DWORD_PTR result) {
  m_result = result;
  SetEvent(m_done);
}

CWinInetSource::EWait CWinInetSource::WaitForCompletion() {
  const HANDLE waits[] = {m_done, m_cancel};
  switch (WaitForMultipleObjects(2, waits, FALSE, m_stallLimitMs)) {
    case WAIT_OBJECT_0:
      return EWait::kCompleted;
    case WAIT_TIMEOUT:
      return EWait::kStalled;
    default:
      return EWait::kCancelled;
  }
}

CWinInetSource::EWait CWinInetSource::WaitForOpen() {
  const EWait wait = WaitForCompletion();
  std::lock_guard<std::mutex> lock(g_sourcesLock);
  SSourceEntry& entry = g_sources[m_context];
  if (entry.open == EOpen::kPending) {
    entry.open = EOpen::kAbandoned;
    return wait == EWait::kCompleted ? EWait::kCancelled : wait;
  }
  // Completed, also when cancel or the limit woke the wait as it did: the
  // request is ours to close either way.
  m_request = reinterpret_cast<HINTERNET>(m_result.load());
  entry.open = EOpen::kNone;
  return wait == EWait::kStalled ? EWait::kCompleted : wait;
}

void CWinInetSource::EndOpen(HINTERNET request) {
  std::lock_guard<std::mutex> lock(g_sourcesLock);
  m_request = request;
  g_sources[m_context].open = EOpen::kNone;
}

bool CWinInetSource::Connect() {
  if (m_session) return true;
  if (!m_done) return false;
  HINTERNET session = InternetOpenW(L"QorSetup/2.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
  if (!session) return false;
  InternetSetStatusCallbackW(session, StatusCallback);
  m_session = session;
  return true;
}

bool CWinInetSource::Open(const std::u16string& address, uint64_t offset, SHttpAnswer& answer) {
  CloseRequest();
  // After a stall the source connects again.
  if (!m_session && !Connect()) return false;
  HINTERNET session = m_session;
  if (!session) return false;
  std::wstring headers;
  if (offset > 0) headers = L"Range: bytes=" + std::to_wstring(offset) + L"-\r\n";
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI |
                      INTERNET_FLAG_NO_COOKIES;
  {
    std::lock_guard<std::mutex> lock(g_sourcesLock);
    // An open left behind by cancel still owes its handle: its completion
    // must not be taken for this one's.
    if (g_sources[m_context].open != EOpen::kNone) return false;
    g_sources[m_context].open = EOpen::kPending;
  }
  ResetEvent(m_done);
  m_result = 0;
  HINTERNET request =
      InternetOpenUrlW(session, W(address.c_str()), headers.empty() ? nullptr : headers.c_str(),
                       static_cast<DWORD>(headers.size()), flags, m_context);
  if (request || GetLastError() != ERROR_IO_PENDING) {
    EndOpen(request);
    if (!request) return false;
  } else {
    const EWait wait = WaitForOpen();
    if (wait == EWait::kStalled) {
      answer.Stalled = true;
      StartOver();
    }
    if (wait != EWait::kCompleted || !m_request) return false;
  }
  ReadAnswer(answer);
  return true;
}

bool CWinInetSource::QueryText(DWORD query, std::u16string& text) {
  text.clear();
  HINTERNET request = m_request;
  wchar_t buffer[1024] = {};
  DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
  if (!request || !HttpQueryInfoW(request, query, buffer, &bytes, nullptr)) return false;
  text = U(buffer);
  return !text.empty();
}

void CWinInetSource::ReadAnswer(SHttpAnswer& answer) {
  std::u16string text;
  bool valid = false;
  if (QueryText(HTTP_QUERY_STATUS_CODE, text)) answer.Status = static_cast<uint32_t>(ParseLength(text, valid));
  if (QueryText(HTTP_QUERY_CONTENT_LENGTH, text)) {
    answer.Length = ParseLength(text, valid);
    answer.HasLength = valid && answer.Length > 0;
  }
  QueryText(HTTP_QUERY_CONTENT_RANGE, answer.ContentRange);
  QueryText(HTTP_QUERY_CONTENT_DISPOSITION, answer.Disposition);
}

EReadResult CWinInetSource::WaitForData(HINTERNET request, DWORD& available) {
  const std::shared_ptr<DWORD> count = KeepCount(request);
  ResetEvent(m_done);
  m_result = 0;
  if (!InternetQueryDataAvailable(request, count.get(), 0, m_context)) {
    if (GetLastError() != ERROR_IO_PENDING) {
      DropCount(request, count);
      return EReadResult::kFailed;
    }
    // Given up, the query may still write its count: that stays kept.
    const EWait wait = WaitForCompletion();
    if (wait == EWait::kStalled) {
      StartOver();
      return EReadResult::kStalled;
    }
    if (wait != EWait::kCompleted) return EReadResult::kFailed;
    if (m_result == 0 || !m_request || !InternetQueryDataAvailable(request, count.get(), 0, 0)) {
      if (GetLastError() != ERROR_IO_PENDING) DropCount(request, count);
      return EReadResult::kFailed;
    }
  }
  available = *count;
  DropCount(request, count);
  return EReadResult::kData;
}

EReadResult CWinInetSource::Read(uint8_t* buffer, size_t size, size_t& got) {
  got = 0;
  HINTERNET request = m_request;
  if (!request) return EReadResult::kFailed;
  // Wait (with the cancel event) until data is there, then read only that
  // much, which does not block: a blocked read would not wake on cancel.
  DWORD available = 0;
  const EReadResult waited = WaitForData(request, available);
  if (waited != EReadResult::kData) return waited;
  if (available == 0) return EReadResult::kEnd;
  DWORD read = 0;
  if (!InternetReadFile(request, buffer, static_cast<DWORD>(std::min<size_t>(available, size)), &read))
    return EReadResult::kFailed;
  got = read;
  return got == 0 ? EReadResult::kEnd : EReadResult::kData;
}
