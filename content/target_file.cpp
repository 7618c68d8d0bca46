#include "content/target_file.h"

#include <new>

#include "foundation/file_name.h"
#include "foundation/sys/file.h"

namespace {

// The target's folder as written in it: everything up to its last
// separator, or its drive ("C:name"). Empty for a bare name, whose
// temporary file then lies beside it in the current folder.
CString FolderPrefix(const CString& target) {
  int end = target.GetLength();
  while (end > 0 && !IsPathSeparator(target[end - 1])) --end;
  if (end == 0 && target.GetLength() > 2 && target[1] == u':') end = 2;
  return target.Left(end);
}

}  // namespace

CTargetFile::CTargetFile(const CString& target, const char16_t* tempName, bool freshFolder)
    : m_target(target), m_bFreshFolder(freshFolder) {
  m_temp = FolderPrefix(target) + tempName;
  // A read-only leftover of an earlier run could not be truncated.
  if (!m_bFreshFolder) JyxSetFileAttributes(m_temp, kJyxAttrNormal);
  m_pFile = new (std::nothrow) CFileStream(m_temp);
}

CTargetFile::~CTargetFile() { Discard(); }

void CTargetFile::Discard() {
  if (!m_pFile) return;
  const bool created = m_pFile->IsOpen();
  m_pFile->Close();
  delete m_pFile;
  m_pFile = nullptr;
  if (created) JyxDeleteFile(m_temp);
}

bool CTargetFile::Commit() {
  if (!IsOpen()) {
    Discard();
    return false;
  }
  const bool closed = m_pFile->Close();
  delete m_pFile;
  m_pFile = nullptr;
  uint32_t attributes = 0;
  const bool existed = !m_bFreshFolder && JyxGetFileAttributes(m_target, &attributes);
  if (closed && existed) JyxSetFileAttributes(m_target, kJyxAttrNormal);
  if (closed && JyxMoveFileReplace(m_temp, m_target)) return true;
  if (closed && existed) JyxSetFileAttributes(m_target, attributes);
  JyxDeleteFile(m_temp);
  return false;
}
