#pragma once
// CExtractReport: what one extraction call did not put on disk, kept so that
// the user can be told which items are missing instead of a bare "there were
// errors".
//
// Three kinds of items are noted by their path inside the backup: entries
// that are not in the backup (their record says the device could not read
// them when the backup was made: a file entry whose present flag is false, a
// volume file whose complete flag is 0), entries whose target could not be
// written (refused names, folders or files that could not be made, written,
// closed or moved into place), and entries of the item index whose record
// could not be found where the index puts it (no position, or another
// entry's record there). Of each kind the first kKeptNames
// paths are kept and every one is counted, so an extraction of a whole
// damaged tree holds a bounded report. Apart from them the report says
// whether some volume stream could not be read to its end (a damaged or
// missing stream): what followed there is missing without a name, and
// whether memory ran out.
//
// One thread at a time (the unpacker's).

#include <cstdint>

#include "foundation/array.h"
#include "foundation/string.h"

class CExtractReport {
 public:
  // Paths kept per kind; the rest are only counted.
  static constexpr int kKeptNames = 10;

  enum class EKind { NotInBackup, NotWritten, NotRead };

  CExtractReport() = default;
  CExtractReport(const CExtractReport&) = delete;
  CExtractReport& operator=(const CExtractReport&) = delete;

  // Forgets everything: the start of an extraction call.
  void Reset();
  // Notes one item of kind by its path inside the backup. A path past the
  // first kKeptNames, or one that memory runs out for, is only counted.
  void Note(EKind kind, const CString& path);
  // Notes that a volume stream could not be read to its end.
  void NoteStreamUnreadable() { m_streamUnreadable = true; }
  // Notes that memory ran out, so that the call did not do all it could.
  void NoteOutOfMemory() { m_outOfMemory = true; }

  // Items of kind noted since the last Reset.
  uint32_t GetCount(EKind kind) const { return List(kind).count; }
  // The paths kept of kind (at most kKeptNames, in the order noted).
  int GetNameCount(EKind kind) const { return List(kind).names.count; }
  const CString& GetName(EKind kind, int i) const { return List(kind).names[i]; }
  bool IsStreamUnreadable() const { return m_streamUnreadable; }
  bool IsOutOfMemory() const { return m_outOfMemory; }
  // True when nothing was noted.
  bool IsEmpty() const;

 private:
  struct SList {
    uint32_t count = 0;
    CJyxObjArray<CString> names;
  };
  const SList& List(EKind kind) const { return m_lists[int(kind)]; }
  SList& List(EKind kind) { return m_lists[int(kind)]; }

  // By EKind.
  SList m_lists[3];
  bool m_streamUnreadable = false;
  bool m_outOfMemory = false;
};
