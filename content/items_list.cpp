// Reading item index streams into CItemsList.

#include "content/items_list.h"

#include <new>

#include "content/index_records.h"
#include "content/volume_records.h"
#include "foundation/path.h"

namespace {

// The cancel event is looked at once per this many records.
constexpr uint32_t kCancelCheckInterval = 1024;

// A read that succeeds but delivers fewer than n bytes counts as a failure, so a cut-off payload
// is not taken for a whole one.
bool ReadExact(CJyxStream* stream, void* buffer, uint32_t n) {
  uint32_t done = 0;
  return stream->ReadFiltered(buffer, n, &done) && done == n;
}

// A name that cannot be the last component of a path in the tree.
bool IsBadEntryName(const CString& name) { return name.IsEmpty() || name == u"." || name == u".."; }

}  // namespace

// One pass over one index stream. The state kept across records follows the
// record grammar: the folder of the last 258 (for 259), a pending parent path
// (from a 260, for the next 259 only), the folder of the last 261 (for 262
// and 263), and the group of records that made no item.
class CItemsList::CLoader {
 public:
  CLoader(CItemsList& list, const CJyxEvent* cancel, CJyxStream* stream, uint32_t volumeStreamId)
      : m_list(list), m_cancel(cancel), m_stream(stream), m_volumeStreamId(volumeStreamId) {}
  // Deletes a group that was not handed to the list, as when Run stops early. After a handover
  // FlushGroup has set the pointer to null, so nothing is deleted twice.
  ~CLoader() { delete m_pGroup; }

  bool Run() {
    if (!m_stream || !ReadStreamHeader()) return false;
    if (!m_list.NoteStreamPositions(m_volumeStreamId, m_bPositions)) return false;
    for (;;) {
      // The event is first looked at on pass 1024, so a stream of 1022 records and its end tag
      // loads fully even if the event was set beforehand.
      if (m_cancel && ++m_cancelCount == kCancelCheckInterval) {
        m_cancelCount = 0;
        if (m_cancel->IsSet()) return false;
      }
      uint32_t tag = 0;
      if (!m_stream->ReadDWORD(&tag)) return false;
      // A run of counted records may last up to the end tag, so its group still has to go into the
      // array here.
      if (tag == INDEX_TAG_END) return FlushGroup();
      if (tag != INDEX_TAG_ITEM || !ReadItem()) return false;
    }
  }

  bool PositionsKnown() const { return m_bPositions; }

 private:
  bool ReadStreamHeader() {
    uint32_t tag = 0;
    if (!m_stream->ReadDWORD(&tag)) return false;
    if (tag == INDEX_TAG_LIBG) return true;
    if (tag != INDEX_TAG_LIB2) return false;
    for (;;) {
      if (!m_stream->ReadDWORD(&tag)) return false;
      if (tag == INDEX_TAG_HEADER_END) return true;
      uint32_t id = 0;
      uint32_t value = 0;
      if (tag != INDEX_TAG_HEADER || !m_stream->ReadDWORD(&id) || !m_stream->ReadDWORD(&value)) return false;
      // An unknown header id fails the load. If the positions id comes more than once, the last
      // value counts.
      if (id != INDEX_HEADER_POSITIONS) return false;
      m_bPositions = value != 0;
    }
  }

  bool ReadItem() {
    uint32_t type = 0;
    uint32_t position = 0;
    if (!m_stream->ReadDWORD(&type)) return false;
    if (m_bPositions && !m_stream->ReadDWORD(&position)) return false;
    // A folder serves the files that follow it directly. In the sequence 258, 259, 265, 259 the
    // second file fails, because the 265 cleared the folder.
    if (type != ITEM_FILE) {
      m_pFolder = nullptr;
      m_bParentPending = false;
      m_parentPath.Empty();
    }
    if (type != ITEM_REG_KEY && type != ITEM_REG_VALUE) m_pRegFolder = nullptr;
    switch (type) {
      case ITEM_FOLDER: return ReadFolder(position);
      case ITEM_FILE: return ReadFile(position);
      case ITEM_PARENT_PATH: return ReadParentPath();
      case ITEM_REG_FOLDER: return ReadRegFolder(position);
      case ITEM_REG_KEY: return ReadRegKey(position);
      case ITEM_REG_VALUE: return ReadRegValue(position);
      case ITEM_VOLUME: return ReadVolume(position);
      case ITEM_STRING_265:
      case ITEM_STRING_266: {
        CString text;
        return m_stream->ReadCountedString(text) && CountIntoGroup(type);
      }
      // An unknown type is taken as a record without payload: the next four bytes must be a tag
      // again, or Run fails.
      default: return true;
    }
  }

  bool ReadFolder(uint32_t position) {
    CString path;
    if (!m_stream->ReadCountedString(path)) return false;
    CTreeItem* folder = new (std::nothrow) CTreeItem(false, path);
    if (!Keep(folder, position)) return false;
    m_pFolder = folder;
    // The array already holds the folder here, so m_pFolder is a borrowed pointer and a failure
    // needs no delete.
    return m_list.AddFilesFolder(folder);
  }

  bool ReadFile(uint32_t position) {
    CString name;
    uint8_t find[kFindDataSize];
    if (!m_stream->ReadCountedString(name) || !ReadExact(m_stream, find, kFindDataSize)) return false;
    if (!m_pFolder && !m_bParentPending) return false;
    if (IsBadEntryName(name)) return false;
    // The path is copied before m_parentPath is emptied below. A folder and a pending parent path
    // cannot both be set, since each record type clears the other's state in ReadItem.
    const CString folderPath = m_pFolder ? m_pFolder->GetPath() : m_parentPath;
    m_bParentPending = false;
    m_parentPath.Empty();
    CDirectoryEntryItem* entry = new (std::nothrow) CDirectoryEntryItem(name, find);
    if (!Keep(entry, position)) return false;
    const bool directory = entry->IsDirectory();
    // The directory's item stays in the array with its position; it is just not placed in the
    // tree.
    if (directory && !m_list.keepDirectoryEntries) return true;
    return m_list.PlaceFileEntry(folderPath, entry, directory);
  }

  bool ReadParentPath() {
    if (!m_stream->ReadCountedString(m_parentPath)) return false;
    // A flag of its own is needed because an empty parent path also counts as one.
    m_bParentPending = true;
    return true;
  }

  bool ReadRegFolder(uint32_t position) {
    uint32_t root = 0;
    CString subkey;
    if (!m_stream->ReadDWORD(&root) || !m_stream->ReadCountedString(subkey)) return false;
    const CString path = m_list.MakeRegistryFolderPath(root, subkey);
    // The record is counted instead of kept, and m_pRegFolder stays null as ReadItem left it.
    if (path.IsEmpty()) return CountIntoGroup(ITEM_REG_FOLDER);
    CTreeItem* folder = new (std::nothrow) CTreeItem(true, path);
    if (!Keep(folder, position)) return false;
    m_pRegFolder = folder;
    return m_list.AddRegistryFolder(folder);
  }

  bool ReadRegKey(uint32_t position) {
    CString name;
    if (!m_stream->ReadCountedString(name) || !m_pRegFolder) return false;
    CRegistryEntryItem* entry = new (std::nothrow) CRegistryEntryItem(name, false);
    return Keep(entry, position) && m_list.PlaceRegistryEntry(m_pRegFolder->GetPath(), entry, true);
  }

  bool ReadRegValue(uint32_t position) {
    CString name;
    uint32_t dropped = 0;
    if (!m_stream->ReadCountedString(name) || !m_stream->ReadDWORD(&dropped)) return false;
    // Checked after the whole payload is read, so that the stream stands at the next tag. With
    // values switched off, one without a registry folder is counted rather than refused.
    if (!m_list.keepRegistryValues) return CountIntoGroup(ITEM_REG_VALUE);
    if (!m_pRegFolder) return false;
    CRegistryEntryItem* entry = new (std::nothrow) CRegistryEntryItem(name, true);
    return Keep(entry, position) && m_list.PlaceRegistryEntry(m_pRegFolder->GetPath(), entry, false);
  }

  bool ReadVolume(uint32_t position) {
    CString path;
    uint32_t size = 0;
    if (!m_stream->ReadCountedString(path) || !m_stream->ReadDWORD(&size)) return false;
    if (!m_list.keepVolumeEntries) return CountIntoGroup(ITEM_VOLUME);
    CString folder;
    CString name;
    SplitPath(path, folder, name);
    if (IsBadEntryName(name)) return false;
    CVolumeEntryItem* entry = new (std::nothrow) CVolumeEntryItem(name, size);
    return Keep(entry, position) && m_list.PlaceFileEntry(folder, entry, false);
  }

  // Appends the pending group and then item to the array, marking the item
  // with its position and volume stream. The item goes into the array before
  // it is placed in a tree, so that a failed placement cannot lose it.
  bool Keep(CItem* item, uint32_t position) {
    // The callers allocate with nothrow and pass the result on unchecked, so running out of memory
    // is caught here.
    if (!item) return false;
    item->m_dwRecordPosition = position;
    item->m_dwVolumeStreamId = m_volumeStreamId;
    // Flushing first keeps the array in record order: 265, 265, 258 gives a group of 2 and then
    // the folder. On failure the item is not in the array and is deleted here.
    if (!FlushGroup() || m_list.m_items.Add(item) < 0) {
      delete item;
      return false;
    }
    return true;
  }

  // Extends the group while the type stays the same, otherwise starts a new one. The types 265,
  // 265, 266, 265 give three groups with counts 2, 1 and 1.
  bool CountIntoGroup(uint32_t type) {
    if (m_pGroup && m_pGroup->m_dwItemType == type) {
      ++m_pGroup->m_dwCount;
      return true;
    }
    if (!FlushGroup()) return false;
    m_pGroup = new (std::nothrow) CFakeItem(type, 1);
    return m_pGroup != nullptr;
  }

  bool FlushGroup() {
    if (!m_pGroup) return true;
    // On failure m_pGroup keeps its value, so the destructor still deletes the group.
    if (m_list.m_items.Add(m_pGroup) < 0) return false;
    m_pGroup = nullptr;
    return true;
  }

  CItemsList& m_list;
  const CJyxEvent* m_cancel;
  CJyxStream* m_stream;
  uint32_t m_volumeStreamId;
  uint32_t m_cancelCount = 0;
  bool m_bPositions = false;
  CTreeItem* m_pFolder = nullptr;
  CString m_parentPath;
  bool m_bParentPending = false;
  CTreeItem* m_pRegFolder = nullptr;
  CFakeItem* m_pGroup = nullptr;
};

// Does not empty the list first, so a failure also drops what was there before the call. The
// positions flag is cleared at the start and set again only after a complete run.
bool CItemsList::Load(const CJyxEvent* cancel, CJyxStream* stream, uint32_t volumeStreamId) {
  m_bPositionsKnown = false;
  CLoader loader(*this, cancel, stream, volumeStreamId);
  if (!loader.Run()) {
    Clear();
    return false;
  }
  m_bPositionsKnown = loader.PositionsKnown();
  return true;
}
