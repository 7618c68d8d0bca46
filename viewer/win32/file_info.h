#pragma once
// CFileInfo: the viewer's document on Win32. It adds to the window-free core
// the worker thread that runs the jobs, the done event that the wait dialog
// waits for, the password dialog and the message boxes.
//
// While a job runs the worker owns the document; the user-interface thread
// only pumps messages in the wait dialog and may ask the job to stop.

#include <windows.h>

#include "foundation/string.h"
#include "foundation/win32/scoped_handle.h"
#include "viewer/document_core.h"

class CFileInfo : public CFileInfoCore {
 public:
  // Test seam: called on the worker before every job, with the document.
  using CJobHook = void (*)(CFileInfo* document, void* context);

  CFileInfo();
  // Stops and joins a running worker, then closes.
  ~CFileInfo() override;

  // Opens a backup: the core's open (a message box tells why it failed,
  // except after Cancel), then the load job behind the wait dialog. False
  // leaves the document closed. owner owns the dialogs and message boxes.
  bool Open(const CString& filePath, HWND owner);
  // Opens a standalone "pim.vol" / "cemail.vol" file through its load job.
  bool OpenEdbVolumeFile(const CString& filePath, HWND owner);
  bool OpenCeDbVolumeFile(const CString& filePath, HWND owner);
  // Extracts the orders through the extract job.
  bool ExtractFiles(HWND owner, bool showErrors, const CUnpacker::CExtractOrders& orders);

  // Exports the registry key keyPath (empty: the whole tree) to the file
  // targetFile through the export job.
  bool ExportRegistry(HWND owner, bool showErrors, const CString& keyPath, const CString& targetFile);
  // Writes items to target by command through the export job; a failure
  // shows the command's failure text, Cancel stops it between items. The
  // items' records must not change until it returns.
  bool ExportItems(HWND owner, const SExportCommand& command, const SExportItems& items, const CString& target);

  // Starts a copy of job on a new worker; false while a worker exists,
  // without the events, or when the thread cannot be made.
  bool StartJob(const SDocumentJob& job);
  // Sets the stop event and joins the worker; nothing without one.
  void StopJob();
  // Joins a finished worker; its result. Without one: IDS_UNEXPECTED_ERROR.
  bool WaitJob();
  // StartJob, the wait dialog until the done event, then WaitJob (or
  // StopJob after Cancel). With showErrors a failed job shows its text.
  bool RunJobWithProgress(const SDocumentJob& job, HWND owner, bool showErrors, uint32_t waitTextId);
  // What the job of the last RunJobWithProgress left out, by name
  // (GetErrorDetail), when that job ran to its end; empty when it was
  // cancelled or did not start (another job's worker may then still own the
  // document).
  CString GetRunErrorDetail() const { return runJoined ? errorDetail : CString(); }
  // True from StartJob until the worker is joined.
  bool IsJobRunning() const { return bool(workerThread); }
  // Whether the last job operation ended because the user cancelled it (the
  // wait dialog's Cancel, the quit message or a close request); false when
  // it finished, failed, or could not start.
  bool WasCancelled() const { return cancelled; }
  // A close request during a job: the job is cancelled (also when its wait
  // dialog is not up yet) and WM_CLOSE is posted to window once the worker
  // has been joined. Nothing without a job.
  void CloseWindowAfterJob(HWND window);

  // Replaces the password dialog (null: the dialog again).
  void SetPasswordSource(IPasswordSource* source) { passwordSource = source; }
  void SetJobHook(CJobHook hook, void* context) {
    jobHook = hook;
    jobHookContext = context;
  }

 private:
  static DWORD WINAPI WorkerThreadProc(void* parameter);
  bool OpenStandalone(const CString& filePath, bool edb, HWND owner);
  // Waits for the worker to end and lets go of it and its job.
  void JoinWorker();

  CScopedHandle workerThread;
  CScopedHandle doneEvent;
  SDocumentJob job;  // the running job's own copy
  bool jobResult = false;
  bool cancelled = false;
  // The last RunJobWithProgress joined a job of its own that ran to its end.
  bool runJoined = false;
  // Set by a cancel that came before the job's wait dialog was up.
  bool cancelPending = false;
  HWND closeAfterJob = nullptr;
  IPasswordSource* passwordSource = nullptr;
  CJobHook jobHook = nullptr;
  void* jobHookContext = nullptr;
};
