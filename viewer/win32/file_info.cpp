// The document's worker thread and its operations on Win32.

#include "viewer/win32/file_info.h"

#include "foundation/sys/localized_string.h"
#include "resources/viewer/strings.h"
#include "viewer/win32/password_dialog.h"
#include "viewer/win32/viewer_message.h"
#include "viewer/win32/wait_dialog.h"

// Runs the document's jobs on one worker thread at a time. Opening, extracting and exporting share
// RunJobWithProgress: StartJob copies the job and starts the thread, the wait dialog runs until
// doneEvent is set, and WaitJob or StopJob joins. The thread handle marks the document as busy
// until JoinWorker clears it, so each job must be joined before the next can start. jobResult is
// written by the worker and read after the join. doneEvent is manual-reset and stays set until
// StartJob resets it.
CFileInfo::CFileInfo() : doneEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CFileInfo::~CFileInfo() {
  StopJob();
  Close();
}

DWORD WINAPI CFileInfo::WorkerThreadProc(void* parameter) {
  CFileInfo* self = static_cast<CFileInfo*>(parameter);
  if (self->jobHook) self->jobHook(self, self->jobHookContext);
  self->jobResult = self->RunJob(self->job);
  // A stopped job reports nothing: only a job that ran to its end is done.
  if (!self->IsStopRequested()) SetEvent(self->doneEvent.Get());
  return 0;
}

bool CFileInfo::StartJob(const SDocumentJob& newJob) {
  // Refuses before any field is reset, so a call made during a running job leaves that job's
  // result, error text and stop state alone.
  if (workerThread || !doneEvent || !unpacker.GetCancelEvent() || !unpacker.GetCancelEvent()->IsValid())
    return false;
  jobResult = false;
  errorTextId = 0;
  errorDetail.Empty();
  cancelPending = false;
  job = newJob;
  ResetStop();
  // The event may still be set from the last finished job; left so, the wait dialog would end at
  // once. It is reset before the thread exists, so a quick job's signal cannot be lost.
  ResetEvent(doneEvent.Get());
  workerThread.Reset(CreateThread(nullptr, 0, WorkerThreadProc, this, 0, nullptr));
  return bool(workerThread);
}

void CFileInfo::JoinWorker() {
  WaitForSingleObject(workerThread.Get(), INFINITE);
  workerThread.Reset();
  job = SDocumentJob();  // its orders are the caller's
  // Cleared first, so one close request posts one WM_CLOSE. It is posted, not sent, so the callers
  // that are still using the document return before the window handles it; by then IsJobRunning is
  // false.
  if (HWND window = closeAfterJob) {
    closeAfterJob = nullptr;
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
}

void CFileInfo::StopJob() {
  if (!workerThread) return;
  RequestStop();
  JoinWorker();
}

bool CFileInfo::WaitJob() {
  if (!workerThread) {
    errorTextId = IDS_UNEXPECTED_ERROR;
    return false;
  }
  JoinWorker();
  return jobResult;
}

void CFileInfo::CloseWindowAfterJob(HWND window) {
  if (!workerThread) return;
  closeAfterJob = window;
  // With no wait dialog active yet there is nothing to cancel, so this flag makes
  // RunJobWithProgress skip the dialog and stop the job.
  cancelPending = true;
  RequestStop();
  if (CWaitDialog* wait = CWaitDialog::GetActive()) wait->Cancel();
}

bool CFileInfo::RunJobWithProgress(const SDocumentJob& newJob, HWND owner, bool showErrors,
                                   uint32_t waitTextId) {
  // The outcome is this run's own: a stop event left set by an earlier
  // cancelled job says nothing about a run that fails before it starts.
  cancelled = false;
  runJoined = false;
  CWaitDialog wait;
  // A job that cannot start returns here without a message, even with showErrors, and does not
  // count as cancelled.
  if (!StartJob(newJob)) return false;
  if (cancelPending || !wait.RunUntilSignalled(owner, doneEvent.Get(), LoadLocalizedString(waitTextId))) {
    cancelled = true;
    StopJob();
    return false;
  }
  const bool done = WaitJob();
  runJoined = true;
  if (done) return true;
  if (errorTextId == 0) errorTextId = IDS_UNKNOWN_ERROR;
  if (showErrors) ShowViewerMessage(owner, GetErrorText());
  return false;
}

bool CFileInfo::Open(const CString& filePath, HWND owner) {
  cancelled = false;
  if (IsJobRunning()) return false;
  CDialogPasswordSource dialogSource(owner);
  IPasswordSource* source = passwordSource ? passwordSource : &dialogSource;
  const SDocumentResult opened = OpenArchive(filePath, source);
  if (!opened.ok) {
    if (opened.messageId != 0) ShowViewerMessageId(owner, opened.messageId);
    return false;
  }
  if (RunJobWithProgress(MakeLoadJob(), owner, true, IDS_WAIT_LOADING)) return true;
  Close();
  return false;
}

bool CFileInfo::OpenStandalone(const CString& filePath, bool edb, HWND owner) {
  cancelled = false;
  // Tested here as well as in StartJob, because PrepareStandaloneVolume runs before StartJob could
  // refuse, and the Close below must not hit a document that a worker is using.
  if (IsJobRunning()) return false;
  if (RunJobWithProgress(PrepareStandaloneVolume(filePath, edb), owner, true, IDS_WAIT_LOADING_FILE))
    return true;
  Close();
  return false;
}

bool CFileInfo::OpenEdbVolumeFile(const CString& filePath, HWND owner) {
  return OpenStandalone(filePath, true, owner);
}

bool CFileInfo::OpenCeDbVolumeFile(const CString& filePath, HWND owner) {
  return OpenStandalone(filePath, false, owner);
}

bool CFileInfo::ExtractFiles(HWND owner, bool showErrors, const CUnpacker::CExtractOrders& orders) {
  // The orders stay the caller's: the job ends before this returns. A
  // running job makes StartJob refuse.
  return RunJobWithProgress(MakeExtractJob(orders), owner, showErrors, IDS_WAIT_EXTRACTING);
}

bool CFileInfo::ExportItems(HWND owner, const SExportCommand& command, const SExportItems& items,
                            const CString& target) {
  return RunJobWithProgress(MakeExportJob(command, items, target), owner, true, IDS_WAIT_EXPORTING_ITEMS);
}

bool CFileInfo::ExportRegistry(HWND owner, bool showErrors, const CString& keyPath,
                               const CString& targetFile) {
  return RunJobWithProgress(MakeExportRegistryJob(keyPath, targetFile), owner, showErrors, IDS_WAIT_EXPORTING);
}
