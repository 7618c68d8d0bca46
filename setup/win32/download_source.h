#pragma once
// The download's connection over WinINet. The session is asynchronous:
// every request, and the wait for data before each read, is waited for
// together with the cancel event, so
// that cancel ends the download at once (closing the handles does not
// wake a blocked synchronous read, and the receive time-out is not kept).
// Every request bypasses the cache (INTERNET_FLAG_RELOAD) and writes
// nothing to it; a resume asks for a Range (the file pointer of a request
// cannot be moved).
//
// A server that accepts a request and then sends nothing is given up
// after the stall limit without a byte (kDownloadStallLimitMs): the open
// fails with SHttpAnswer::Stalled, the read gives kStalled, and the
// source starts a new session for the next request, since the given-up
// operation may still complete on the old one.
//
// A cancel or a stall that wakes the wait for a request's opening leaves
// that open behind: the request handle its late completion delivers is
// closed then (also when the source is gone or has a new session by that
// time), and the old session only after it, since closing the session
// first would free a handle we still close.

#include <windows.h>
#include <wininet.h>

#include <atomic>

#include "setup/download_run.h"

// The longest a request or a read waits while the server sends nothing.
inline constexpr DWORD kDownloadStallLimitMs = 60000;

class CWinInetSource : public IDownloadSource {
 public:
  // cancel: a manual-reset event the page sets on cancel (not owned);
  // stallLimitMs: the stall limit (tests shorten it).
  explicit CWinInetSource(HANDLE cancel, DWORD stallLimitMs = kDownloadStallLimitMs);
  // Closes what is still open.
  ~CWinInetSource() override;
  CWinInetSource(const CWinInetSource&) = delete;
  CWinInetSource& operator=(const CWinInetSource&) = delete;

  bool Connect() override;
  bool Open(const std::u16string& address, uint64_t offset, SHttpAnswer& answer) override;
  EReadResult Read(uint8_t* buffer, size_t size, size_t& got) override;
  void CloseRequest() override;
  void Pause() override;
  // Closes the request and the session (the session only once no open
  // left by cancel owes its handle: then the destructor does); any
  // thread, each handle closed once.
  void CloseAll();

  // The status callback's half for a completion that is not an open's
  // (any WinINet thread, under the callback's lock).
  void OnCompletion(DWORD_PTR result);

 private:
  enum class EWait { kCompleted, kCancelled, kStalled };
  // Waits for the pending operation's completion, the cancel event or the
  // stall limit.
  EWait WaitForCompletion();
  // Waits for the pending open; kCompleted with the request in m_request
  // (null when the open failed). On cancel or a stall before it completes
  // the open is left behind (see above).
  EWait WaitForOpen();
  // After a stall: gives up the request and the session, and takes a new
  // key in the callback's table, so that what the given-up operation
  // delivers late is not taken for the next one's. The next Open connects
  // again.
  void StartOver();
  // Under the callback's lock: leaves the source's entry of the table;
  // answers session to be closed, or null when an open left behind still
  // owes its handle (the entry then closes the session after it).
  HINTERNET LeaveEntryLocked(HINTERNET session);
  // Ends the open (no completion to wait for) with request as the open
  // request (null: none).
  void EndOpen(HINTERNET request);
  // Waits until request has data or its end, without reading: kData with
  // available (0 at the end), kFailed, or kStalled (the source started over).
  EReadResult WaitForData(HINTERNET request, DWORD& available);
  bool QueryText(DWORD query, std::u16string& text);
  void ReadAnswer(SHttpAnswer& answer);
  static void Close(std::atomic<HINTERNET>& handle);

  HANDLE m_cancel;
  DWORD m_stallLimitMs;
  // The source's key in the callback's table: changed (under its lock) by
  // StartOver on the source's thread.
  DWORD_PTR m_context = 0;
  HANDLE m_done = nullptr;  // auto-reset: the pending operation completed
  std::atomic<HINTERNET> m_session{nullptr};
  std::atomic<HINTERNET> m_request{nullptr};
  std::atomic<DWORD_PTR> m_result{0};
};
