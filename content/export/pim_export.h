#pragma once
// Exporters of the PIM records: contacts as vCard 2.1 files (one, or one
// per contact into a folder) and as one CSV file; appointments as iCalendar
// 2.0 files (one, or one per appointment into a folder); and the unique file
// names of the batch exports.
//
// Every exporter writes its file under a temporary name beside the target
// (CExportFile) and stops at the first failure; only a file written whole
// replaces the target, so a failed export leaves the file that was there as
// it was and no temporary file. Text of
// the vCard that is not ASCII is written as UTF-8 and named so
// (CHARSET=UTF-8); the CSV file is in the system's ANSI code page when that
// holds all of its text, else in UTF-8 with a byte-order mark (CCsvFile).
// Records are only read.
// The records must not change while an export runs; one thread at a time
// (the viewer runs exports as jobs on its document's worker thread).
//
// Files: pim_export.cpp (vCard and CSV of contacts), pim_export_ical.cpp
// (iCalendar of appointments), pim_export_files.cpp (batch exports into a
// folder, unique file names, header texts).

#include <cstdint>

#include "content/pim/pim_reader.h"
#include "foundation/array.h"
#include "foundation/map.h"
#include "foundation/string.h"
#include "foundation/sys/sync.h"

// String ids of the contacts CSV header, with the English texts used when
// the string table has none.
inline constexpr uint32_t IDS_CSV_NAME = 272;
inline constexpr uint32_t IDS_CSV_EMAIL = 273;
inline constexpr uint32_t IDS_CSV_STREET = 274;
inline constexpr uint32_t IDS_CSV_CITY = 275;
inline constexpr uint32_t IDS_CSV_ZIP = 276;
inline constexpr uint32_t IDS_CSV_STATE = 277;
inline constexpr uint32_t IDS_CSV_COUNTRY = 278;
inline constexpr uint32_t IDS_CSV_HOME_PHONE = 279;
inline constexpr uint32_t IDS_CSV_WORK_STREET = 280;
inline constexpr uint32_t IDS_CSV_WORK_CITY = 281;
inline constexpr uint32_t IDS_CSV_WORK_ZIP = 282;
inline constexpr uint32_t IDS_CSV_WORK_STATE = 283;
inline constexpr uint32_t IDS_CSV_WORK_COUNTRY = 284;
inline constexpr uint32_t IDS_CSV_WORK_PHONE = 285;
inline constexpr uint32_t IDS_CSV_COMPANY = 286;
inline constexpr uint32_t IDS_CSV_JOB_TITLE = 287;
inline constexpr uint32_t IDS_CSV_HOME_FAX = 288;
inline constexpr uint32_t IDS_CSV_MOBILE_PHONE = 289;
inline constexpr uint32_t IDS_CSV_WORK_FAX = 290;

// The localized text of id; english when the string table has no text.
CString LoadExportHeader(uint32_t id, const char16_t* english);

// Writes one contact as a vCard 2.1 file at path. False when the file
// cannot be created or written (path is left as it was then).
bool ExportContactToVCard(const CPimReader::CContact& contact, const char16_t* path);
// One vCard per contact (null entries skipped) into folder, named by
// CUniqueFileNames (file-as name, "vcf"). A contact that gets no name or
// fails counts as a failure and the next one follows; true when every
// contact was written. stop (may be null) is looked at before every
// contact: once set, the export ends with false and the files written so
// far stay.
bool ExportContactsToVCards(const CJyxArray<CPimReader::CContact*>& contacts, const char16_t* folder,
                            const CJyxEvent* stop = nullptr);
// All contacts (null entries skipped) as one CSV file (CCsvFile: ANSI, or
// UTF-8 when the code page lacks a character): a header row and one row
// per contact, fields separated by ";" and quoted by QuoteCsvField.
// stop (may be null) is looked at before every contact: once set, the
// export ends with false and path is left as it was.
bool ExportContactsToCsv(const CJyxArray<CPimReader::CContact*>& contacts, const char16_t* path,
                         const CJyxEvent* stop = nullptr);
// One appointment as an iCalendar 2.0 file (RFC 5545: UTF-8, escaped text,
// folded lines, a UID from the global id or, without one, from the record).
// False for a null appointment or when the file cannot be written.
bool ExportAppointmentToICalendar(const CPimReader::CAppointment* appointment, const char16_t* path);
// One iCalendar file per appointment into folder, named by
// CUniqueFileNames (subject, "ics"); as ExportContactsToVCards.
bool ExportAppointmentsToICalendar(const CJyxArray<CPimReader::CAppointment*>& appointments, const char16_t* folder,
                                   const CJyxEvent* stop = nullptr);

// A file name in folder made from title that names no existing file:
// "<folder>\<base>.<extension>", else "<folder>\<base> (<i>).<extension>"
// for i = 1 .. 32767. The base is the title cut to 128 characters (plus
// "___" when cut), with \ / : * ? " < > | and control characters made "_",
// trailing dots and blanks dropped, "_" for an empty base and "_" before a
// reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9). "" when every
// candidate exists.
CString MakeUniqueFileName(const CString& title, const char16_t* folder, const char16_t* extension);

// The file names of one batch export into a folder. Each name is the first
// candidate of MakeUniqueFileName that names no existing file, looked for
// from the suffix after the one this object gave last for the same base and
// extension (without regard to case): the names it gave are taken, so n
// files of one title cost n looks at the folder instead of n * (n + 1) / 2.
// One thread at a time.
class CUniqueFileNames {
 public:
  // folder: where the names lie (copied).
  explicit CUniqueFileNames(const char16_t* folder);
  ~CUniqueFileNames();
  CUniqueFileNames(const CUniqueFileNames&) = delete;
  CUniqueFileNames& operator=(const CUniqueFileNames&) = delete;

  // The next free name for title and extension, as MakeUniqueFileName; ""
  // when every candidate from the remembered suffix on exists or memory
  // runs out.
  CString Make(const CString& title, const char16_t* extension);
  // Candidates looked at in the folder so far.
  uint64_t GetProbeCount() const { return m_probes; }

 private:
  CString m_folderPart;
  // Folded "<base>.<extension>" -> the suffix to try first; null until the
  // first name.
  CStringMap<CString, int>* m_pNext = nullptr;
  uint64_t m_probes = 0;
};
