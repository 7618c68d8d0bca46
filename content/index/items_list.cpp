// Reading item index streams into CItemsList.

#include "content/index/items_list.h"

#include <new>

#include "content/index_records.h"
#include "content/volume_records.h"
#include "foundation/endian.h"
#include "foundation/path.h"
#include "foundation/wstr.h"

namespace {

// The cancel event is looked at once per this many records.
constexpr uint32_t kCancelCheckInterval = 1024;

// Names longer than this go through CJyxStream::ReadString, which grows the
// string with the bytes that actually arrive; shorter ones are allocated at
// once (the count is checked against the stream's length first).
constexpr uint32_t kShortNameUnits = 0x8000;
// Names up to this many units are read in one piece together with their
// terminator and what follows them.
constexpr uint32_t kInlineNameUnits = 120;

bool ReadExact(CJyxStream* stream, void* buffer, uint32_t n) {
  uint32_t done = 0;
  return stream->ReadFiltered(buffer, n, &done) && done == n;
}

// A name that cannot be the last component of a path in the tree: the
// empty name, "." or "..".
bool IsBadEntryName(const char16_t* name, uint32_t n) {
  if (n == 0) return true;
  return n <= 2 && name[0] == u'.' && (n == 1 || name[1] == u'.');
}
bool IsBadEntryName(const CString& name) { return IsBadEntryName(name.GetString(), uint32_t(name.GetLength())); }

// Whether the text holds no NUL unit before its end. Folders are found by
// the text up to the first NUL, so only such a path finds the very node
// its folder record was placed at.
bool HasNoInnerNul(const CString& text) {
  return JyxStrLen(text.GetString()) == text.GetLength();
}

}  // namespace

// One pass over one index stream. The state kept across records follows the
// record grammar: the folder of the last 258 (for 259), a pending parent path
// (from a 260, for the next 259 only), the folder of the last 261 (for 262
// and 263), and the group of records that made no item. Items are made in
// the list's arena.
class CItemsList::CLoader {
 public:
  CLoader(CItemsList& list, const CJyxEvent* cancel, CJyxStream* stream, uint32_t volumeStreamId)
      : m_list(list), m_cancel(cancel), m_stream(stream), m_volumeStreamId(volumeStreamId) {}
  ~CLoader() {
    if (m_pGroup) Destroy(m_pGroup);
  }

  bool Run() {
    if (!m_stream) return Fail(EItemsFailure::NoStream);
    if (!ReadStreamHeader()) return false;
    if (!m_list.NoteStreamPositions(m_volumeStreamId, m_bPositions)) return Fail(EItemsFailure::OutOfMemory);
    for (;;) {
      if (m_cancel && ++m_cancelCount == kCancelCheckInterval) {
        m_cancelCount = 0;
        if (m_cancel->IsSet()) return Fail(EItemsFailure::Cancelled);
      }
      uint32_t tag = m_dwNextTag;
      if (!m_bNextTagRead && !m_stream->ReadDWORD(&tag)) return ReadFailed();
      m_bNextTagRead = false;
      if (tag == INDEX_TAG_END) return FlushGroup();
      if (tag != INDEX_TAG_ITEM) return Fail(EItemsFailure::BadTag);
      if (!ReadItem()) return false;
    }
  }

  bool PositionsKnown() const { return m_bPositions; }

 private:
  bool Fail(EItemsFailure failure) { return m_list.Fail(failure); }
  // A read of the stream failed: it ran out, or memory did.
  bool ReadFailed() {
    return Fail(m_stream->GetLastError() == kStreamErrorOutOfMemory ? EItemsFailure::OutOfMemory
                                                                    : EItemsFailure::Unreadable);
  }
  // CJyxStream::ReadString of a string of units units whose count was read
  // already. A count that needs more bytes than the stream has left is
  // damage, whatever error the stream gives it.
  bool ReadText(uint32_t units, CString& text) {
    const uint32_t position = m_stream->GetPosition();
    const uint32_t length = m_stream->GetLength();
    const uint64_t left = position <= length ? length - position : 0;
    if (m_stream->ReadString(units, text)) return true;
    return 2 * uint64_t(units) > left ? Fail(EItemsFailure::Unreadable) : ReadFailed();
  }

  bool ReadStreamHeader() {
    uint32_t tag = 0;
    if (!m_stream->ReadDWORD(&tag)) return ReadFailed();
    if (tag == INDEX_TAG_LIBG) return true;
    if (tag != INDEX_TAG_LIB2) return Fail(EItemsFailure::BadHeader);
    for (;;) {
      if (!m_stream->ReadDWORD(&tag)) return ReadFailed();
      if (tag == INDEX_TAG_HEADER_END) return true;
      if (tag != INDEX_TAG_HEADER) return Fail(EItemsFailure::BadHeader);
      uint32_t id = 0;
      uint32_t value = 0;
      if (!m_stream->ReadDWORD(&id) || !m_stream->ReadDWORD(&value)) return ReadFailed();
      if (id != INDEX_HEADER_POSITIONS) return Fail(EItemsFailure::BadHeader);
      m_bPositions = value != 0;
    }
  }

  // The type, the position when positions are on, and the u32 that follows
  // them are read in one piece: every known type's payload starts with a
  // u32 (a string count or a root key), and after a type without payload
  // the next record's tag must follow.
  bool ReadItem() {
    uint8_t head[12];
    const uint32_t headSize = m_bPositions ? 12 : 8;
    if (!ReadExact(m_stream, head, headSize)) return ReadFailed();
    const uint32_t type = ReadLe32(head);
    const uint32_t position = m_bPositions ? ReadLe32(head + 4) : 0;
    const uint32_t first = ReadLe32(head + headSize - 4);
    if (type != ITEM_FILE) {
      m_pFolder = nullptr;
      m_pFolderNode = nullptr;
      m_bParentPending = false;
      m_parentPath.Empty();
    }
    if (type != ITEM_REG_KEY && type != ITEM_REG_VALUE) {
      m_pRegFolder = nullptr;
      m_pRegFolderNode = nullptr;
    }
    switch (type) {
      case ITEM_FOLDER: return ReadFolder(first, position);
      case ITEM_FILE: return ReadFile(first, position);
      case ITEM_PARENT_PATH: return ReadParentPath(first);
      case ITEM_REG_FOLDER: return ReadRegFolder(first, position);
      case ITEM_REG_KEY: return ReadRegKey(first, position);
      case ITEM_REG_VALUE: return ReadRegValue(first, position);
      case ITEM_VOLUME: return ReadVolume(first, position);
      case ITEM_STRING_265:
      case ITEM_STRING_266: {
        CString text;
        return ReadText(first, text) && CountIntoGroup(type);
      }
      default:
        m_dwNextTag = first;
        m_bNextTagRead = true;
        return true;
    }
  }

  // Each Read* gets the string count (the root key for 261) that the
  // record's payload starts with.
  bool ReadFolder(uint32_t count, uint32_t position) {
    CString path;
    if (!ReadText(count, path)) return false;
    CTreeItem* folder = m_list.NewFolder(false, u"", 0, false);
    if (!Keep(folder, position)) return false;
    m_pFolder = folder;
    CTreeItem* placed = nullptr;
    if (!m_list.AddFilesFolder(folder, path, &placed)) return false;
    m_pFolderNode = HasNoInnerNul(path) ? placed : nullptr;
    return true;
  }

  bool ReadFile(uint32_t count, uint32_t position) {
    const char16_t* name = nullptr;
    uint8_t find[kFindDataSize];
    if (!ReadName(count, &name, find, kFindDataSize)) return false;
    if (!m_pFolder && !m_bParentPending) return Fail(EItemsFailure::Orphan);
    if (IsBadEntryName(name, count)) return Fail(EItemsFailure::BadPath);
    int index = -1;
    CDirectoryEntryItem* entry = m_list.m_arena.New<CDirectoryEntryItem>(name, count, find);
    if (!Keep(entry, position, &index)) return false;
    const bool placed = PlaceFile(entry, index);
    // The parent path applies to this record only.
    m_bParentPending = false;
    m_parentPath.Empty();
    return placed;
  }

  // Places a file or directory entry at the current folder, or at the
  // pending parent path when there is none.
  bool PlaceFile(CDirectoryEntryItem* entry, int index) {
    const bool directory = entry->IsDirectory();
    if (directory && !m_list.keepDirectoryEntries) return true;
    if (m_pFolderNode) return m_list.PlaceEntryIn(m_pFolderNode, index, directory);
    return m_list.PlaceFileEntry(m_pFolder ? m_pFolder->GetPath() : m_parentPath, index, directory);
  }

  bool ReadParentPath(uint32_t count) {
    if (!ReadText(count, m_parentPath)) return false;
    m_bParentPending = true;
    return true;
  }

  bool ReadRegFolder(uint32_t root, uint32_t position) {
    CString subkey;
    if (!m_stream->ReadCountedString(subkey)) return ReadFailed();
    const CString path = m_list.MakeRegistryFolderPath(root, subkey);
    if (path.IsEmpty() && IsRegistryRootKey(root)) return Fail(EItemsFailure::OutOfMemory);
    if (path.IsEmpty()) return CountIntoGroup(ITEM_REG_FOLDER);
    CTreeItem* folder = m_list.NewFolder(true, u"", 0, false);
    if (!Keep(folder, position)) return false;
    m_pRegFolder = folder;
    CTreeItem* placed = nullptr;
    if (!m_list.AddRegistryFolder(folder, path, &placed)) return false;
    m_pRegFolderNode = HasNoInnerNul(path) ? placed : nullptr;
    return true;
  }

  bool ReadRegKey(uint32_t count, uint32_t position) {
    const char16_t* name = nullptr;
    if (!ReadName(count, &name, nullptr, 0)) return false;
    if (!m_pRegFolder) return Fail(EItemsFailure::Orphan);
    return PlaceRegistryEntry(m_list.m_arena.New<CRegistryEntryItem>(name, count, false), position, true);
  }

  bool ReadRegValue(uint32_t count, uint32_t position) {
    const char16_t* name = nullptr;
    uint8_t dropped[4];
    if (!ReadName(count, &name, dropped, sizeof dropped)) return false;
    if (!m_list.keepRegistryValues) return CountIntoGroup(ITEM_REG_VALUE);
    if (!m_pRegFolder) return Fail(EItemsFailure::Orphan);
    return PlaceRegistryEntry(m_list.m_arena.New<CRegistryEntryItem>(name, count, true), position, false);
  }

  // Keeps entry (null when it could not be made) and places it into the
  // current registry folder.
  bool PlaceRegistryEntry(CRegistryEntryItem* entry, uint32_t position, bool container) {
    int index = -1;
    if (!Keep(entry, position, &index)) return false;
    if (m_pRegFolderNode) return m_list.PlaceEntryIn(m_pRegFolderNode, index, container);
    return m_list.PlaceRegistryEntry(m_pRegFolder->GetPath(), index, container);
  }

  bool ReadVolume(uint32_t count, uint32_t position) {
    CString path;
    uint32_t size = 0;
    if (!ReadText(count, path)) return false;
    if (!m_stream->ReadDWORD(&size)) return ReadFailed();
    if (!m_list.keepVolumeEntries) return CountIntoGroup(ITEM_VOLUME);
    CString folder;
    CString name;
    SplitPath(path, folder, name);
    // Either part that should hold units and holds none could not be copied.
    const int slash = path.ReverseFind(u'\\');
    if (name.GetLength() != path.GetLength() - slash - 1 || (slash >= 0 && folder.IsEmpty()))
      return Fail(EItemsFailure::OutOfMemory);
    if (IsBadEntryName(name)) return Fail(EItemsFailure::BadPath);
    const char16_t* kept = m_list.KeepName(name.GetString(), uint32_t(name.GetLength()));
    if (!kept) return Fail(EItemsFailure::OutOfMemory);
    int index = -1;
    CVolumeEntryItem* entry = m_list.m_arena.New<CVolumeEntryItem>(kept, uint32_t(name.GetLength()), size);
    return Keep(entry, position, &index) && m_list.PlaceFileEntry(folder, index, false);
  }

  // A name of units units whose count was read already, into the list's
  // arena with a NUL after it (*name; "" for no units), and then exactly n
  // (at most kFindDataSize) more bytes into after. A short name, its stored
  // terminator and the bytes after it are read in one piece; a long one
  // through ReadText, which grows with the bytes that arrive. The checks
  // and errors are those of CJyxStream::ReadString. False when anything is
  // missing.
  bool ReadName(uint32_t units, const char16_t** name, uint8_t* after, uint32_t n) {
    if (n > kFindDataSize) return Fail(EItemsFailure::Unreadable);
    if (units > kShortNameUnits) {
      CString text;
      if (!ReadText(units, text)) return false;
      if (n > 0 && !ReadExact(m_stream, after, n)) return ReadFailed();
      *name = m_list.KeepName(text.GetString(), units);
      return *name || Fail(EItemsFailure::OutOfMemory);
    }
    const uint32_t position = m_stream->GetPosition();
    const uint32_t length = m_stream->GetLength();
    if (position > length || 2 * units + 2 > length - position) return Fail(EItemsFailure::Unreadable);
    char16_t* kept = nullptr;
    if (units > 0) {
      const size_t bytes = sizeof(char16_t) * (size_t(units) + 1);
      kept = static_cast<char16_t*>(m_list.m_arena.Allocate(bytes, alignof(char16_t)));
      if (!kept) {
        m_stream->SetError(kStreamErrorOutOfMemory);
        return Fail(EItemsFailure::OutOfMemory);
      }
    }
    uint8_t piece[2 * kInlineNameUnits + 2 + kFindDataSize];
    const uint8_t* raw = piece;
    const uint8_t* tail = piece;  // the terminator, then the bytes after it
    bool ok = false;
    if (units <= kInlineNameUnits) {
      ok = ReadExact(m_stream, piece, 2 * units + 2 + n);
      // Only a name read into the piece puts its terminator inside it.
      tail = piece + 2 * units;
    } else {
      raw = reinterpret_cast<const uint8_t*>(kept);
      ok = ReadExact(m_stream, kept, 2 * units) && ReadExact(m_stream, piece, 2 + n);
    }
    if (!ok) return ReadFailed();
    for (uint32_t i = 0; i < units; ++i) kept[i] = char16_t(ReadLe16(raw + 2 * i));
    if (kept) kept[units] = 0;
    for (uint32_t i = 0; i < n; ++i) after[i] = tail[2 + i];
    *name = kept ? kept : u"";
    return true;
  }

  // Appends the pending group and then item to the array, marking the item
  // with its position and volume stream; *index (when given) receives its
  // place in the array. The item goes into the array before it is placed in
  // a tree, so that a failed placement cannot lose it. A null item (memory
  // ran out) fails.
  bool Keep(CItem* item, uint32_t position, int* index = nullptr) {
    if (!item) return Fail(EItemsFailure::OutOfMemory);
    item->m_dwRecordPosition = position;
    item->m_dwVolumeStreamId = m_volumeStreamId;
    const int at = FlushGroup() ? m_list.m_items.Add(item) : -1;
    if (at < 0) {
      Destroy(item);
      return Fail(EItemsFailure::OutOfMemory);
    }
    if (index) *index = at;
    return true;
  }

  bool CountIntoGroup(uint32_t type) {
    if (m_pGroup && m_pGroup->m_dwItemType == type) {
      ++m_pGroup->m_dwCount;
      return true;
    }
    if (!FlushGroup()) return false;
    m_pGroup = m_list.m_arena.New<CFakeItem>(type, 1);
    return m_pGroup != nullptr || Fail(EItemsFailure::OutOfMemory);
  }

  bool FlushGroup() {
    if (!m_pGroup) return true;
    if (m_list.m_items.Add(m_pGroup) < 0) return Fail(EItemsFailure::OutOfMemory);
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
  // The tree node standing for m_pFolder's path, when entries may go
  // straight into it; null to find the folder by path.
  CTreeItem* m_pFolderNode = nullptr;
  CString m_parentPath;
  bool m_bParentPending = false;
  CTreeItem* m_pRegFolder = nullptr;
  CTreeItem* m_pRegFolderNode = nullptr;
  // The tag of the next record, read with a record that has no payload.
  uint32_t m_dwNextTag = 0;
  bool m_bNextTagRead = false;
  CFakeItem* m_pGroup = nullptr;
};

bool CItemsList::Fail(EItemsFailure failure) {
  m_failure = failure;
  return false;
}

bool CItemsList::Load(const CJyxEvent* cancel, CJyxStream* stream, uint32_t volumeStreamId) {
  m_bPositionsKnown = false;
  m_failure = EItemsFailure::None;
  bool ok = false;
  bool positions = false;
  {
    // The loader's pending group lives in the arena: it goes before Clear.
    CLoader loader(*this, cancel, stream, volumeStreamId);
    m_arena.SetPrefaulting(true);
    ok = loader.Run();
    m_arena.SetPrefaulting(false);
    positions = loader.PositionsKnown();
  }
  if (!ok) {
    Clear();
    return false;
  }
  m_bPositionsKnown = positions;
  return true;
}
