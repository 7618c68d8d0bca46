#include "content/extract/entries_met.h"

#include <cstring>

#include "content/index_records.h"
#include "foundation/path.h"

bool CEntriesMet::Begin(const CItemsList* list) {
  End();
  if (!list) return true;
  const int count = list->GetItemCount();
  if (!m_met.SetSize(uint64_t(count))) return false;
  if (count > 0) std::memset(m_met.data, 0, size_t(count));
  m_pList = list;
  return true;
}

void CEntriesMet::End() {
  m_pList = nullptr;
  m_met.Free();
}

void CEntriesMet::Meet(const CString& devicePath) {
  if (!m_pList || devicePath.IsEmpty()) return;
  CString folder;
  CString name;
  SplitPath(devicePath, folder, name);
  const int index = m_pList->FindEntryIndex(m_pList->FindFilesFolder(folder.GetString()), name.GetString(),
                                            uint32_t(name.GetLength()));
  if (index >= 0 && index < m_pList->GetItemCount()) m_met.data[index] = 1;
}

const CItemsList::CTreeEntryItem* CEntriesMet::TrackedEntry(int i, uint32_t id) const {
  const CItemsList::CItem* item = m_pList->GetItem(i);
  const uint32_t type = item->GetType();
  if (item->IsTreeOwned() || (id != 0 && item->GetVolumeStreamId() != id) ||
      (type != ITEM_FILE && type != ITEM_VOLUME))
    return nullptr;
  const auto* entry = static_cast<const CItemsList::CTreeEntryItem*>(item);
  // Directory entries only make folders, which the files in them make too.
  if (type == ITEM_FILE && static_cast<const CItemsList::CDirectoryEntryItem*>(entry)->IsDirectory())
    return nullptr;
  return entry->GetOwner() ? entry : nullptr;
}
