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

bool CCsvFile::Create(const char16_t* path) {
  m_ansi.clear();
  m_utf8.clear();
  m_bUtf8 = false;
  m_bFailed = !m_file.Create(path);
  return !m_bFailed;
}

bool CCsvFile::WriteRecord(const CString* fields, int count) {
  if (m_bFailed) return false;
  // A field cut short by a failed allocation would still make a row: the
  // record fails instead, and with it the export.
  CString row;
  CString field;
  for (int i = 0; i < count && !m_bFailed; ++i) {
    if ((i > 0 && !row.Append(u";", 1)) || !QuoteCsvField(fields[i], field) || !row.Append(field)) m_bFailed = true;
  }
  if (m_bFailed) return false;
  const size_t length = size_t(row.GetLength());
  if (!m_bUtf8) {
    bool lost = false;
    const std::string ansi = JyxUtf16ToAnsi(row.GetString(), length, &lost);
    if (lost) {
      // One record the code page cannot hold makes the whole file UTF-8.
      m_bUtf8 = true;
      std::string().swap(m_ansi);
    } else {
      m_ansi += ansi;
      m_ansi += "\r\n";
    }
  }
  m_utf8 += JyxUtf16ToUtf8(row.GetString(), length);
  m_utf8 += "\r\n";
  return true;
}

bool CCsvFile::Finish() {
  static constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
  const bool written = !m_bFailed && (m_bUtf8 ? m_file.Write(kUtf8Bom) && m_file.Write(m_utf8) : m_file.Write(m_ansi));
  m_ansi.clear();
  m_utf8.clear();
  // Unless everything was written the file is discarded, and the target
  // stays as it was.
  m_bFailed = !(written && m_file.Finish());
  return !m_bFailed;
}
