#pragma once
// CExportFile: the byte output of the exporters. It writes bytes and lines
// (each line ends in CR LF) to a temporary file beside its target (a
// CTargetFile), remembers the first failed write and stops writing from
// there on; Finish moves the file over the target only when everything was
// written. An export that fails, or that its caller gives up before
// Finish, leaves the file that was at the target as it was and no
// temporary file.

#include <string>
#include <string_view>

#include "content/target_file.h"
#include "foundation/string.h"

// Name of the temporary file of an export, in the target's folder.
inline constexpr const char16_t* kExportTempName = u"temp_6E2A91C47B3D4F0896C1D5E8A0B4F273.tmp";

class CExportFile {
 public:
  CExportFile() = default;
  // Closes and deletes the temporary file unless Finish put it in place.
  ~CExportFile();
  CExportFile(const CExportFile&) = delete;
  CExportFile& operator=(const CExportFile&) = delete;

  // Begins the file for path: the bytes go to a temporary file
  // (kExportTempName) in path's folder, and the file at path stays as it is
  // until Finish. False when the temporary file cannot be created; nothing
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
  // Closes the temporary file and moves it over path (a read-only file
  // there is replaced). True when every write, the close and the move
  // succeeded; otherwise the temporary file is deleted, the file at path is
  // as it was and the result is false. Call it only once the content is
  // whole: a caller that gives up lets the destructor discard the file.
  bool Finish();

  bool Failed() const { return m_bFailed; }

 private:
  CTargetFile* m_pTarget = nullptr;
  bool m_bFailed = false;
};

// CCsvFile: a CSV file of the exporters, one record per line, its fields
// quoted by QuoteCsvField and joined by ";". The records are held until
// Finish, which writes them in the system's ANSI code page when that holds
// every character of the file (as spreadsheet programs and older readers
// take a CSV file), else the whole file as UTF-8 after a byte-order mark,
// which they read as UTF-8: no character is ever replaced. The file is
// written and put in place as by CExportFile.
class CCsvFile {
 public:
  CCsvFile() = default;
  CCsvFile(const CCsvFile&) = delete;
  CCsvFile& operator=(const CCsvFile&) = delete;

  // As CExportFile::Create.
  bool Create(const char16_t* path);
  // Adds one record; false when memory runs out for it (the file then
  // fails) or it failed before.
  bool WriteRecord(const CString* fields, int count);
  // Writes the records in the encoding that holds them and puts the file
  // in place (CExportFile::Finish). False when anything failed: the file at
  // the path is then as it was.
  bool Finish();
  // Whether the file is UTF-8 (some record holds a character the ANSI code
  // page lacks); final once every record was added.
  bool IsUtf8() const { return m_bUtf8; }

 private:
  CExportFile m_file;
  std::string m_ansi;  // the records in the ANSI code page, while it holds them
  std::string m_utf8;  // the records in UTF-8
  bool m_bUtf8 = false;
  bool m_bFailed = false;
};
