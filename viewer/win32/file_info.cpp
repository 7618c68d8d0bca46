// The document's worker thread and its operations on Win32.

#include "viewer/win32/file_info.h"

#include "foundation/sys/localized_string.h"
#include "resources/viewer/strings.h"
#include "viewer/win32/password_dialog.h"
#include "viewer/win32/viewer_message.h"
#include "viewer/win32/wait_dialog.h"

CFileInfo::CFileInfo() : doneEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CFileInfo::~CFileInfo() {
  StopJob();
  Close();
}

DWORD WINAPI CFileInfo::WorkerThreadProc(void* parameter) {
  CFileInfo* self = static_cast<CFileInfo*>(parameter);
  if (self->jobHook) self->jobHook(self, self->jobHookContext);
  self->jobResult = self->job ? (self->*(self->job))() : true;
  // A stopped job reports nothing: only a job that ran to its end is done.
  if (!self->IsStopRequested()) SetEvent(self->doneEvent.Get());
  return 0;
}

bool CFileInfo::StartJob(CJob newJob) {
  if (workerThread || !doneEvent || !unpacker.GetCancelEvent() || !unpacker.GetCancelEvent()->IsValid())
    return false;
  jobResult = false;
  errorTextId = 0;
  job = newJob;
  ResetStop();
  ResetEvent(doneEvent.Get());
  workerThread.Reset(CreateThread(nullptr, 0, WorkerThreadProc, this, 0, nullptr));
  return bool(workerThread);
}

void CFileInfo::StopJob() {
  if (!workerThread) return;
  RequestStop();
  WaitForSingleObject(workerThread.Get(), INFINITE);
  workerThread.Reset();
}

bool CFileInfo::WaitJob() {
  if (!workerThread) {
    errorTextId = IDS_UNEXPECTED_ERROR;
    return false;
  }
  WaitForSingleObject(workerThread.Get(), INFINITE);
  workerThread.Reset();
  return jobResult;
}

bool CFileInfo::RunJobWithProgress(CJob newJob, HWND owner, bool showErrors, uint32_t waitTextId) {
  CWaitDialog wait;
  if (!StartJob(newJob)) return false;
  if (!wait.RunUntilSignalled(owner, doneEvent.Get(), LoadLocalizedString(waitTextId))) {
    StopJob();
    return false;
  }
  if (WaitJob()) return true;
  if (errorTextId == 0) errorTextId = IDS_UNKNOWN_ERROR;
  if (showErrors) ShowViewerMessageId(owner, errorTextId);
  return false;
}

bool CFileInfo::Open(const CString& filePath, HWND owner) {
  if (IsJobRunning()) return false;
  CDialogPasswordSource dialogSource(owner);
  IPasswordSource* source = passwordSource ? passwordSource : &dialogSource;
  const SDocumentResult opened = OpenArchive(filePath, source);
  if (!opened.ok) {
    if (opened.messageId != 0) ShowViewerMessageId(owner, opened.messageId);
    return false;
  }
  if (RunJobWithProgress(&CFileInfoCore::LoadJob, owner, true, IDS_WAIT_LOADING)) return true;
  Close();
  return false;
}

bool CFileInfo::OpenStandalone(const CString& filePath, bool edb, HWND owner) {
  if (IsJobRunning()) return false;
  PrepareStandaloneVolume(filePath, edb);
  if (RunJobWithProgress(&CFileInfoCore::LoadStandaloneVolumeJob, owner, true, IDS_WAIT_LOADING_FILE))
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
  if (IsJobRunning()) return false;
  extractList.RemoveAll();
  if (orders.count > 0 && extractList.Append(orders) < 0) {
    if (showErrors) ShowViewerMessageId(owner, IDS_OUT_OF_MEMORY);
    return false;
  }
  return RunJobWithProgress(&CFileInfoCore::ExtractJob, owner, showErrors, IDS_WAIT_EXTRACTING);
}

bool CFileInfo::ExportRegistry(HWND owner, bool showErrors, const CString& keyPath,
                               const CString& targetFile) {
  if (IsJobRunning()) return false;
  exportKeyPath = keyPath;
  exportFileName = targetFile;
  return RunJobWithProgress(&CFileInfoCore::ExportRegistryJob, owner, showErrors, IDS_WAIT_EXPORTING);
}
