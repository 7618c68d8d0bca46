#include "content/target_file.h"

#include <new>

#include "foundation/path.h"
#include "foundation/sys/file.h"

CTargetFile::CTargetFile(const CString& target, const char16_t* tempName, bool freshFolder)
    : m_target(target), m_bFreshFolder(freshFolder) {
  CString folder;
  CString name;
  SplitPath(target, folder, name);
  m_temp = AddBackslash(folder) + tempName;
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
