#pragma once
// CEntriesMet: which files and volume files of the item index a walk over
// volume streams met. A stream whose index carried no positions is
// extracted by walking its records; an entry the index lists that the walk
// never meets (its record lies beyond a damaged one, or is not in the
// stream at all) would otherwise be left out without a word.
//
// Met entries are marked by their position in the list's item array, found
// through the list's own folder and entry-name tables: one byte per item,
// nothing per name.
//
// One thread at a time (the unpacker's).

#include <cstdint>

#include "content/extract/extract_report.h"
#include "content/index/items_list.h"
#include "foundation/binary_buffer.h"
#include "foundation/string.h"

class CEntriesMet {
 public:
  CEntriesMet() = default;
  CEntriesMet(const CEntriesMet&) = delete;
  CEntriesMet& operator=(const CEntriesMet&) = delete;

  // Starts tracking the entries of list (must outlive the tracking; null:
  // nothing is tracked), none met. False when memory runs out (nothing is
  // tracked then).
  bool Begin(const CItemsList* list);
  // Stops tracking.
  void End();
  bool IsTracking() const { return m_pList != nullptr; }
  // Marks the entry of list whose full path is devicePath (compared without
  // regard to case) as met; nothing for a path the list does not hold.
  void Meet(const CString& devicePath);
  // Notes in report, as not read, every file (not directory) and volume
  // file of list in volume stream id (0: in any stream) that is placed in
  // its folder, that contains(its full path) says is wanted, and that was
  // not met; in the list's order.
  template <class Contains>
  void NoteUnmet(uint32_t id, Contains contains, CExtractReport& report) const {
    if (!m_pList) return;
    for (int i = 0; i < m_pList->GetItemCount(); ++i) {
      if (m_met.data[i] != 0) continue;
      const CItemsList::CTreeEntryItem* entry = TrackedEntry(i, id);
      if (!entry) continue;
      const CString path = entry->GetFullPath();
      if (contains(path)) report.Note(CExtractReport::EKind::NotRead, path);
    }
  }

 private:
  // Item i when it is a file or volume file placed in its folder, in stream
  // id (0: any); null otherwise.
  const CItemsList::CTreeEntryItem* TrackedEntry(int i, uint32_t id) const;

  const CItemsList* m_pList = nullptr;
  CJyxBinaryBuffer m_met;  // one byte per item of the list: 1 when met
};
