/*
 * Keeps a saturating count and a bounded list of names per kind; IsEmpty goes by the counts and
 * the two flags, never by the names.
 */
#include "content/extract/extract_report.h"

void CExtractReport::Reset() {
  for (SList& list : m_lists) {
    list.count = 0;
    list.names.RemoveAll();
  }
  m_streamUnreadable = false;
  m_outOfMemory = false;
}

void CExtractReport::Note(EKind kind, const CString& path) {
  SList& list = List(kind);
  // Wrapping to 0 would make IsEmpty report nothing noted.
  if (list.count < UINT32_MAX) ++list.count;
  if (list.names.count >= kKeptNames) return;
  const int at = list.names.count;
  // A name that memory runs out for is still counted.
  if (list.names.SetSize(at + 1)) list.names[at] = path;
}

bool CExtractReport::IsEmpty() const {
  for (const SList& list : m_lists)
    if (list.count != 0) return false;
  return !m_streamUnreadable && !m_outOfMemory;
}
