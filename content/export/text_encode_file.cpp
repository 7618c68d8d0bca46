// The byte output of the exporters.

#include "content/export/text_encode_file.h"

#include "content/export/text_encode.h"
#include "foundation/sys/codepage.h"

CExportFile::~CExportFile() {
  if (!m_bOpen) return;
  m_file.Close();
  JyxDeleteFile(m_path.c_str());
}

bool CExportFile::Create(const char16_t* path) {
  m_bFailed = false;
  m_path = path ? path : u"";
  m_bOpen = m_file.Create(path);
  m_bFailed = !m_bOpen;
  return m_bOpen;
}

bool CExportFile::Write(std::string_view bytes) {
  if (m_bFailed || !m_bOpen) return false;
  if (bytes.empty()) return true;
  if (bytes.size() > UINT32_MAX || !m_file.Write(bytes.data(), uint32_t(bytes.size()))) m_bFailed = true;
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
  if (!m_bOpen) return false;
  m_bOpen = false;
  const bool closed = m_file.Close();
  if (m_bFailed || !closed) {
    JyxDeleteFile(m_path.c_str());
    return false;
  }
  return true;
}

bool WriteCsvRecord(CExportFile& file, const CString* fields, int count) {
  CString row;
  for (int i = 0; i < count; ++i) {
    if (i > 0) row += u";";
    row += QuoteCsvField(fields[i]);
  }
  return file.WriteTextLine(row, true);
}
