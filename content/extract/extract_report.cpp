#include "content/extract/extract_report.h"

void CExtractReport::Reset() {
  m_notInBackup.count = 0;
  m_notInBackup.names.RemoveAll();
  m_notWritten.count = 0;
  m_notWritten.names.RemoveAll();
  m_streamUnreadable = false;
}

void CExtractReport::Note(EKind kind, const CString& path) {
  SList& list = List(kind);
  if (list.count < UINT32_MAX) ++list.count;
  if (list.names.count >= kKeptNames) return;
  const int at = list.names.count;
  // A name that memory runs out for is still counted.
  if (list.names.SetSize(at + 1)) list.names[at] = path;
}

bool CExtractReport::IsEmpty() const {
  return m_notInBackup.count == 0 && m_notWritten.count == 0 && !m_streamUnreadable;
}
