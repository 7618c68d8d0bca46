// The download's connection over asynchronous WinINet.

#include "setup/win32/download_source.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "foundation/sys/win32/wide.h"

namespace {

// Sources alive: a late callback for a source already gone is dropped.
std::mutex g_sourcesLock;
std::set<CWinInetSource*> g_sources;

void CALLBACK StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD infoLength) {
  std::lock_guard<std::mutex> lock(g_sourcesLock);
  auto* source = reinterpret_cast<CWinInetSource*>(context);
  if (g_sources.count(source)) source->OnStatus(status, info, infoLength);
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

CWinInetSource::CWinInetSource(HANDLE cancel) : m_cancel(cancel) {
  m_done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::lock_guard<std::mutex> lock(g_sourcesLock);
  g_sources.insert(this);
}

CWinInetSource::~CWinInetSource() {
  CloseAll();
  {
    std::lock_guard<std::mutex> lock(g_sourcesLock);
    g_sources.erase(this);
  }
  if (m_done) CloseHandle(m_done);
}

void CWinInetSource::Close(std::atomic<HINTERNET>& handle) {
  if (HINTERNET taken = handle.exchange(nullptr)) InternetCloseHandle(taken);
}

void CWinInetSource::CloseAll() {
  Close(m_request);
  Close(m_session);
}

void CWinInetSource::CloseRequest() {
  Close(m_request);
}

void CWinInetSource::Pause() {
  WaitForSingleObject(m_cancel, 100);
}

void CWinInetSource::OnStatus(DWORD status, const void* info, DWORD infoLength) {
  if (status != INTERNET_STATUS_REQUEST_COMPLETE || info == nullptr || infoLength < sizeof(INTERNET_ASYNC_RESULT))
    return;
  const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
  m_result = result->dwResult;
  SetEvent(m_done);
}

bool CWinInetSource::WaitForCompletion() {
  const HANDLE waits[] = {m_done, m_cancel};
  if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return false;
  return m_result != 0;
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
  HINTERNET session = m_session;
  if (!session) return false;
  std::wstring headers;
  if (offset > 0) headers = L"Range: bytes=" + std::to_wstring(offset) + L"-\r\n";
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI |
                      INTERNET_FLAG_NO_COOKIES;
  ResetEvent(m_done);
  m_result = 0;
  HINTERNET request = InternetOpenUrlW(session, W(address.c_str()), headers.empty() ? nullptr : headers.c_str(),
                                       static_cast<DWORD>(headers.size()), flags, reinterpret_cast<DWORD_PTR>(this));
  if (!request) {
    if (GetLastError() != ERROR_IO_PENDING || !WaitForCompletion()) return false;
    request = reinterpret_cast<HINTERNET>(m_result.load());
  }
  m_request = request;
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

EReadResult CWinInetSource::Read(uint8_t* buffer, size_t size, size_t& got) {
  got = 0;
  HINTERNET request = m_request;
  if (!request) return EReadResult::kFailed;
  // Wait (with the cancel event) until data is there, then read only that
  // much, which does not block: a blocked read would not wake on cancel.
  DWORD available = 0;
  ResetEvent(m_done);
  m_result = 0;
  if (!InternetQueryDataAvailable(request, &available, 0, reinterpret_cast<DWORD_PTR>(this))) {
    if (GetLastError() != ERROR_IO_PENDING || !WaitForCompletion()) return EReadResult::kFailed;
    request = m_request;
    if (!request || !InternetQueryDataAvailable(request, &available, 0, 0)) return EReadResult::kFailed;
  }
  if (available == 0) return EReadResult::kEnd;
  DWORD read = 0;
  if (!InternetReadFile(request, buffer, static_cast<DWORD>(std::min<size_t>(available, size)), &read))
    return EReadResult::kFailed;
  got = read;
  return got == 0 ? EReadResult::kEnd : EReadResult::kData;
}
