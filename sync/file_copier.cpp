#include "sync/file_copier.h"

#include <new>

#include "foundation/path.h"
#include "sync/backup_files.h"
#include "sync/move_aside.h"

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
  m_moveAside = GetCopyIdentity(item) == ECopyIdentity::kOther;
  item->copier = this;
  return ECopyPlan::kReady;
}

bool CFileCopier::MoveOtherFileAside() {
  IDesktopFiles& desktop = m_link.GetDesktopFiles();
  // Never overwritten: the download then starts a new file.
  if (!desktop.Exists(m_target) || MoveFileAside(desktop, m_target)) return true;
  m_failure = COPY_DESKTOP_TARGET_FAILED;
  m_failureText = desktop.LastErrorText();
  if (m_forward) {
    m_forward->OnError(m_failure, m_index);
    m_forward->OnFinished(m_failure, m_index);
  }
  return false;
}

bool CFileCopier::Run(ICopyFileCallBack* forward, int index) {
  m_forward = forward;
  m_index = index;
  m_failure = COPY_OK;
  m_failureText.Empty();
  // The download would take a file of the same creation time and end blocks
  // for an earlier copy of this one and resume it.
  if (m_moveAside && !MoveOtherFileAside()) return false;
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
  m_moveAside = false;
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
  // The download gave it the device file's bytes and times.
  if (complete && item->remote) SetCopyIdentity(*file, item->remote->findData, ECopyIdentity::kSame);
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
