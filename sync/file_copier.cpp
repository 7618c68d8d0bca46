#include "sync/file_copier.h"

#include <new>

#include "foundation/path.h"
#include "sync/backup_files.h"

int CheckFinishedCopy(IDesktopFiles& desktop, const CString& path, CString& reason) {
  std::unique_ptr<IDesktopFile> file = desktop.OpenRead(path);
  if (!file) {
    reason = desktop.LastErrorText();
    return COPY_CHECK_FAILED;
  }
  return HasCompletionMarker(*file) ? int(COPY_OK) : int(COPY_NOT_FINISHED);
}

ECopyPlan CFileCopier::Prepare(CSyncedFile* item, const CString& localFolder) {
  if (!item || !item->remote) return ECopyPlan::kNotNeeded;
  if (HasFinishedDesktopCopy(item)) return ECopyPlan::kNotNeeded;
  if (localFolder.IsEmpty()) return ECopyPlan::kNoFolder;
  const CString name = item->remote->GetName();
  if (!IsSafeDeviceFileName(name)) return ECopyPlan::kUnsafeName;
  const CString target = AddBackslash(localFolder) + name;
  if (target.GetLength() > kMaxDesktopPath) return ECopyPlan::kPathTooLong;
  m_target = target;
  m_source = item->remote->GetFullPath();
  m_percent = 0;
  m_complete = false;
  item->copier = this;
  return ECopyPlan::kReady;
}

bool CFileCopier::Run(ICopyFileCallBack* forward, int index) {
  m_forward = forward;
  m_index = index;
  m_failure = COPY_OK;
  m_failureText.Empty();
  if (m_link.DownloadFile(m_source, m_target, 0, this) != COPY_OK) return false;
  // Only a finished backup counts as copied.
  m_failure = CheckFinishedCopy(m_link.GetDesktopFiles(), m_target, m_failureText);
  m_complete = m_failure == COPY_OK;
  return m_complete;
}

CLocalFile* CFileCopier::Finish(CSyncedFile* item, CLocalFilesArray& localFiles) {
  const CString target = m_target;
  const bool complete = m_complete;
  m_target.Empty();
  m_source.Empty();
  m_percent = 0;
  m_forward = nullptr;
  m_index = 0;
  m_complete = false;
  if (!item) return nullptr;
  item->copier = nullptr;
  const int slash = target.ReverseFind(u'\\');
  const CString folder = slash >= 0 ? target.Left(slash) : CString();
  SFileFindData entry;
  if (!m_link.GetDesktopFiles().Find(target, &entry)) return nullptr;
  CLocalFile* file = new (std::nothrow) CLocalFile;
  if (!file) return nullptr;
  file->findData = entry;
  file->folder = folder;
  file->complete = complete;
  if (item->local) RemoveLocalFile(item->local, localFiles);
  item->local = file;
  return file;
}

bool CFileCopier::OnProgress(int percent, int) {
  m_percent = percent;
  return m_forward ? m_forward->OnProgress(percent, m_index) : true;
}

void CFileCopier::OnError(int code, int) {
  // The first failure is the cause; the desktop's or the device's words
  // are asked at once, before another call of this thread replaces them.
  if (m_failure == COPY_OK) {
    m_failure = code;
    if (code == COPY_DESKTOP_TARGET_FAILED || code == COPY_TARGET_FAILED) {
      m_failureText = m_link.GetDesktopFiles().LastErrorText();
    } else {
      m_failureText = m_link.LastCopyDeviceReason();
    }
  }
  if (m_forward) m_forward->OnError(code, m_index);
}

void CFileCopier::OnFinished(int code, int) {
  if (m_forward) m_forward->OnFinished(code, m_index);
}
