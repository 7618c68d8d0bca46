#pragma once
// The download thread: runs the download rules (setup/download_run.h) over
// WinINet on the program-wide download list, writes the files into their
// folder, and talks to the downloading page only through the messages of
// wizard_messages.h (the questions and a file's start are sent, the rest
// posted). The page cancels through CDownloadCancel.

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "setup/win32/page_workers.h"

class CWinInetSource;

// What a sent WM_DOWNLOAD_FILE_START points at.
struct SDownloadFileStart {
  const char16_t* path;  // the local file
  uint64_t length;       // 0 when unknown
};

// The cancel flag and event of one page's downloads, shared by the page
// and its thread.
class CDownloadCancel {
 public:
  CDownloadCancel();
  ~CDownloadCancel();
  CDownloadCancel(const CDownloadCancel&) = delete;
  CDownloadCancel& operator=(const CDownloadCancel&) = delete;

  // Before a run: not cancelled.
  void Reset();
  // Sets the flag, wakes every wait of the thread and closes its WinINet
  // handles (each once). Any thread.
  void Cancel();
  bool IsCancelled() const { return m_flag.load() != 0; }
  HANDLE GetEvent() const { return m_event; }
  // The thread's connection while it runs (null after).
  void SetSource(CWinInetSource* source);

 private:
  std::atomic<long> m_flag{0};
  HANDLE m_event = nullptr;  // manual reset
  std::mutex m_lock;
  CWinInetSource* m_source = nullptr;
};

// Starts the download thread for request (request->cancel must be set);
// null when it could not start. Posts WM_DOWNLOAD_ALL_DONE with the
// EDownloadsEnd as wParam when it ends.
HANDLE StartDownloadThread(std::unique_ptr<SWorkerRequest> request);
