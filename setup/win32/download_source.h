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
// A cancel that wakes the wait for a request's opening leaves that open
// behind: the request handle its late completion delivers is closed then
// (also when the source is gone by that time), and the session only after
// it, since closing the session first would free a handle we still close.

#include <windows.h>
#include <wininet.h>

#include <atomic>

#include "setup/download_run.h"

class CWinInetSource : public IDownloadSource {
 public:
  // cancel: a manual-reset event the page sets on cancel (not owned).
  explicit CWinInetSource(HANDLE cancel);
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
  // Waits for the pending operation's completion; false on cancel or
  // when it failed.
  bool WaitForCompletion();
  // Waits for the pending open; true with the request in m_request. On
  // cancel before it completes the open is left behind (see above).
  bool WaitForOpen();
  // Ends the open (no completion to wait for) with request as the open
  // request (null: none).
  void EndOpen(HINTERNET request);
  bool QueryText(DWORD query, std::u16string& text);
  void ReadAnswer(SHttpAnswer& answer);
  static void Close(std::atomic<HINTERNET>& handle);

  HANDLE m_cancel;
  DWORD_PTR m_context = 0;  // the source's key in the callback's table
  HANDLE m_done = nullptr;  // auto-reset: the pending operation completed
  std::atomic<HINTERNET> m_session{nullptr};
  std::atomic<HINTERNET> m_request{nullptr};
  std::atomic<DWORD_PTR> m_result{0};
};
