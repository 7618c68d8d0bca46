#pragma once
// The workers two pages start: the installation (installing page) and the
// downloads (downloading page). The page hands over what the user chose,
// taken on its own thread, and gets the worker's thread handle; the worker
// posts its end (WM_INSTALL_DONE, WM_DOWNLOAD_ALL_DONE of
// wizard_messages.h) to the page with the request's run number. Each is
// started through one function, so that tests can put a stand-in of their
// own in its place.

#include <windows.h>

#include <functional>
#include <memory>

#include "setup/wizard_choices.h"

// Told (translated) when an installation thread cannot be started.
inline constexpr char16_t kNoThreadText[] = u"Installation internal error.";

class CDownloadCancel;

struct SWorkerRequest {
  HWND page = nullptr;  // receives the worker's end
  LPARAM run = 0;       // sent back as its lParam
  SWizardChoices choices;
  // The downloads' cancel, shared with the page; null for the installation.
  std::shared_ptr<CDownloadCancel> cancel;
};

// Starts a worker for request, which it owns from then on: the thread's
// handle (the page waits for it and closes it), or null when no worker
// runs (request is then dropped).
using WorkerStarter = HANDLE (*)(std::unique_ptr<SWorkerRequest> request);

// The installation: starter null restores StartInstallThread.
void SetInstallStarter(WorkerStarter starter);
HANDLE StartInstallation(std::unique_ptr<SWorkerRequest> request);
// The installation thread: runs the installation's steps, then posts
// WM_INSTALL_DONE with how they ended (PackDeviceInstallEnd).
HANDLE StartInstallThread(std::unique_ptr<SWorkerRequest> request);

// The downloads of the program-wide list: null when no worker runs.
// Starter null restores the default, StartDownloadThread
// (download_thread.h).
void SetDownloadStarter(WorkerStarter starter);
HANDLE StartDownloads(std::unique_ptr<SWorkerRequest> request);

// One page's worker: its runs are numbered, so that the page takes only
// the end of its own latest run; the thread is waited for (handling sent
// messages) before its handle is closed. User-interface thread.
class CPageWorker {
 public:
  CPageWorker() = default;
  // Waits for a worker that still runs.
  ~CPageWorker();
  CPageWorker(const CPageWorker&) = delete;
  CPageWorker& operator=(const CPageWorker&) = delete;

  // Starts the next run for page with choices through start (one of the
  // Start functions above); false when no worker runs. A previous run must
  // have ended.
  bool Start(HWND page, SWizardChoices choices, HANDLE (*start)(std::unique_ptr<SWorkerRequest>));
  // Starts the next run through start, which is given the page and the
  // run's number and answers the worker thread's handle (null when none
  // runs). A previous run must have ended.
  bool Start(HWND page, const std::function<HANDLE(HWND page, LPARAM run)>& start);
  // True while the worker's thread has not ended.
  bool IsRunning() const;
  // Whether an end message with run belongs to the latest run of page,
  // which must be the sheet's current page; when it does, the thread is
  // waited for and closed.
  bool AcceptEnd(HWND page, LPARAM run);
  // Waits for the thread (when there is one) and closes it.
  void Join();

 private:
  HANDLE m_thread = nullptr;
  LPARAM m_run = 0;
};
