#pragma once
// The rows of the details dialog for one PIM record, without any window:
// the caption's string id and the rows in order, each a label string id and
// its value text. The dialog localizes the labels (FormatDetailLabel) and
// copies the rows into its list as they are.

#include <cstdint>

#include "content/pim/pim_reader.h"
#include "foundation/string.h"

// One row: the label's string id and the value shown beside it.
struct SDetailRow {
  uint32_t labelId = 0;
  CString value;
};

// The caption and rows of one record. Holds at most kMaxRows rows (the
// contact's, the longest kind); no allocation beyond the value texts.
class CDetailRows {
 public:
  static constexpr int kMaxRows = 55;

  CDetailRows() = default;
  CDetailRows(const CDetailRows&) = delete;
  CDetailRows& operator=(const CDetailRows&) = delete;

  uint32_t GetCaptionId() const { return captionId; }
  void SetCaptionId(uint32_t id) { captionId = id; }
  int GetCount() const { return count; }
  // Row i, 0 <= i < GetCount(); i is not checked.
  const SDetailRow& operator[](int i) const { return rows[i]; }

  // Appends a row with value (shared, not copied). false, nothing added,
  // when the rows are full.
  bool Add(uint32_t labelId, const CString& value);
  // Appends a row whose value is the localized string valueId.
  bool AddString(uint32_t labelId, uint32_t valueId);

 private:
  uint32_t captionId = 0;
  int count = 0;
  SDetailRow rows[kMaxRows];
};

// One entry of the contact's table: the label and the property shown.
struct SContactRowEntry {
  uint32_t labelId;
  uint32_t propertyId;
};
inline constexpr int kContactRowCount = 55;
// The contact's rows in order: the 53 text properties, then the birthday
// (0x00F00040) and the anniversary (0x00F10040).
extern const SContactRowEntry kContactRows[kContactRowCount];

// A row's label as shown: the localized string, with ":" appended unless it
// is empty or exactly one blank (the label of a row continuing the one
// above).
CString FormatDetailLabel(uint32_t labelId);

// The reminder interval of minutes: whole weeks (also 0), else whole days,
// else minutes when not whole hours, else hours (localized "%lu ..." texts).
CString FormatReminderInterval(uint32_t minutes);

// Each fills rows (expected empty) with the caption and rows of its kind.
void GetContactRows(const CPimReader::CContact& contact, CDetailRows& rows);
void GetAppointmentRows(const CPimReader::CAppointment& appointment, CDetailRows& rows);
void GetTaskRows(const CPimReader::CTask& task, CDetailRows& rows);
void GetCallLogRows(const CPimReader::CCallLogItem& call, CDetailRows& rows);
void GetSpeedDialRows(const CPimReader::CSpeedDial& speedDial, CDetailRows& rows);
