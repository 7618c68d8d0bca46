// Starting the pages' workers.

#include "setup/win32/page_workers.h"

#include "setup/win32/download_thread.h"
#include "setup/win32/install_thread.h"
#include "setup/win32/page_layout.h"
#include "setup/win32/thread_wait.h"
#include "setup/win32/wizard_messages.h"

namespace {

// Starts the installation and download workers through replaceable function pointers and keeps
// track of a page's worker thread. CPageWorker::Start joins an earlier thread, raises the run
// number and stores the handle the starter returns. The installation thread posts its end with
// that number, and AcceptEnd takes the message only when it matches the latest run.
WorkerStarter g_installStarter = StartInstallThread;
WorkerStarter g_downloadStarter = StartDownloadThread;

DWORD WINAPI InstallThreadProc(void* parameter) {
  std::unique_ptr<SWorkerRequest> request(static_cast<SWorkerRequest*>(parameter));
  const SDeviceInstallEnd end = RunInstallation(*request);
  PostMessageW(request->page, WM_INSTALL_DONE, WPARAM(PackDeviceInstallEnd(end)), request->run);
  return 0;
}

}  // namespace

void SetInstallStarter(WorkerStarter starter) {
  g_installStarter = starter ? starter : StartInstallThread;
}

HANDLE StartInstallation(std::unique_ptr<SWorkerRequest> request) {
  return g_installStarter(std::move(request));
}

HANDLE StartInstallThread(std::unique_ptr<SWorkerRequest> request) {
  HANDLE thread = CreateThread(nullptr, 0, InstallThreadProc, request.get(), 0, nullptr);
  // Given up only once the thread exists, because InstallThreadProc then owns the request. The
  // thread may already have deleted it, which is harmless as release does not touch the object. On
  // failure the request is destroyed here.
  if (thread) request.release();
  return thread;
}

void SetDownloadStarter(WorkerStarter starter) {
  g_downloadStarter = starter ? starter : StartDownloadThread;
}

HANDLE StartDownloads(std::unique_ptr<SWorkerRequest> request) {
  return g_downloadStarter(std::move(request));
}

CPageWorker::~CPageWorker() {
  Join();
}

bool CPageWorker::Start(HWND page, SWizardChoices choices, HANDLE (*start)(std::unique_ptr<SWorkerRequest>)) {
  // Capturing choices by reference is sound because the other Start calls this function before it
  // returns.
  return Start(page, [&choices, start](HWND window, LPARAM run) {
    auto request = std::make_unique<SWorkerRequest>();
    request->page = window;
    request->run = run;
    request->choices = std::move(choices);
    return start(std::move(request));
  });
}

bool CPageWorker::Start(HWND page, const std::function<HANDLE(HWND page, LPARAM run)>& start) {
  Join();
  m_thread = start(page, ++m_run);
  return m_thread != nullptr;
}

bool CPageWorker::IsRunning() const {
  return m_thread && WaitForSingleObject(m_thread, 0) == WAIT_TIMEOUT;
}

bool CPageWorker::AcceptEnd(HWND page, LPARAM run) {
  // An end of run 1 that arrives after run 2 has started is ignored and leaves run 2's thread
  // alone.
  if (!m_thread || run != m_run || !IsCurrentPage(page)) return false;
  Join();
  return true;
}

void CPageWorker::Join() {
  if (!m_thread) return;
  // A plain wait could hang for good if the worker were itself waiting in a SendMessage to this
  // thread.
  WaitForThreadHandlingSentMessages(m_thread);
  CloseHandle(m_thread);
  m_thread = nullptr;
}
