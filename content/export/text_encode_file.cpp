// The byte output of the exporters.

#include "content/export/text_encode_file.h"

#include <new>

#include "content/export/text_encode.h"
#include "foundation/sys/codepage.h"

CExportFile::~CExportFile() {
  delete m_pTarget;
}

bool CExportFile::Create(const char16_t* path) {
  delete m_pTarget;
  m_pTarget = nullptr;
  m_bFailed = true;
  if (!path || !*path) return false;
  const CString target(path);
  if (target.IsEmpty()) return false;
  m_pTarget = new (std::nothrow) CTargetFile(target, kExportTempName);
  if (!m_pTarget || !m_pTarget->IsOpen()) {
    delete m_pTarget;
    m_pTarget = nullptr;
    return false;
  }
  m_bFailed = false;
  return true;
}

bool CExportFile::Write(std::string_view bytes) {
  if (m_bFailed || !m_pTarget) return false;
  if (bytes.empty()) return true;
  uint32_t done = 0;
  if (bytes.size() > UINT32_MAX ||
      !m_pTarget->GetStream()->WriteFiltered(uint32_t(bytes.size()), &done, bytes.data()) ||
      done != bytes.size())
    m_bFailed = true;
  return !m_bFailed;
}

bool CExportFile::WriteLine(std::string_view bytes) { return Write(bytes) && Write("\r\n"); }

bool CExportFile::WriteTextLine(const CString& text, bool ansi) {
  std::string bytes;
  if (ansi) {
    bytes = JyxUtf16ToAnsi(text.GetString(), size_t(text.GetLength()));
  } else {
    bytes.reserve(size_t(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i) bytes += char(uint8_t(text[i]));
  }
  return WriteLine(bytes);
}

bool CExportFile::Finish() {
  if (!m_pTarget) return false;
  const bool placed = !m_bFailed && m_pTarget->Commit();
  delete m_pTarget;
  m_pTarget = nullptr;
  m_bFailed = !placed;
  return placed;
}

bool WriteCsvRecord(CExportFile& file, const CString* fields, int count) {
  // A field cut short by a failed allocation would still make a row: the
  // record fails instead, and with it the export.
  CString row;
  CString field;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !row.Append(u";", 1)) return false;
    if (!QuoteCsvField(fields[i], field) || !row.Append(field)) return false;
  }
  return file.WriteTextLine(row, true);
}
