#pragma once
// CExportFile: the byte output of the exporters. It creates its file anew,
// writes bytes and lines (each line ends in CR LF), remembers the first
// failed write and stops writing from there on; Finish closes the file and
// deletes it when anything failed, so a failed export leaves no file.

#include <string>
#include <string_view>

#include "foundation/string.h"
#include "foundation/sys/file.h"

class CExportFile {
 public:
  CExportFile() = default;
  // Closes the file and deletes it when Finish was not called.
  ~CExportFile();
  CExportFile(const CExportFile&) = delete;
  CExportFile& operator=(const CExportFile&) = delete;

  // Creates (or truncates) path. False when it cannot be created; nothing
  // is left behind then.
  bool Create(const char16_t* path);
  // Writes the bytes; false (and nothing written from then on) when a write
  // fails or failed before. Empty bytes succeed.
  bool Write(std::string_view bytes);
  // The bytes, then CR LF.
  bool WriteLine(std::string_view bytes);
  // A text line: the text in the ANSI code page when ansi is set, else the
  // low byte of each unit (for text the caller knows to be 8-bit), then
  // CR LF.
  bool WriteTextLine(const CString& text, bool ansi);
  // Closes the file. True when every write and the close succeeded;
  // otherwise the file is deleted and the result is false.
  bool Finish();

  bool Failed() const { return m_bFailed; }

 private:
  CJyxFile m_file;
  std::u16string m_path;
  bool m_bFailed = false;
  bool m_bOpen = false;
};

// The fields, each quoted by QuoteCsvField, joined by ";" and written as
// one ANSI text line.
bool WriteCsvRecord(CExportFile& file, const CString* fields, int count);
