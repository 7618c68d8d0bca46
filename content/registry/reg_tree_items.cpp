// Building the registry tree from the item index: each registry folder item
// makes its key, and each value item is read at its position, but only once
// the record there is known to be that value of that key.
//
// A position comes from the index, which may be wrong where the stream is
// right. So the key record at the folder item's position must name the
// folder's key, and the values of the folder are reached by walking that key
// record's nested records up to each value's position: a value is read only
// when a value record of its name starts exactly there, inside the key
// record. Anything else (no position, a position that is no record of that
// key, a record of another name, a record that cannot be read) leaves the
// value out of the tree and counts it, instead of storing another key's
// data under its name.

#include "archive/storage_file.h"
#include "content/extract/unpacker.h"
#include "content/extract/volume_stream_cursor.h"
#include "content/index_records.h"
#include "content/registry/reg_tree_load.h"
#include "content/volume_records.h"
#include "foundation/sys/wait_cursor.h"

namespace {

// "\REG:\" in front of every registry folder path of the item index.
constexpr int kRegistryPrefixLength = 6;

// How reaching a value's position inside a key record went.
enum class EKeyWalk {
  AtValue,   // a value record's payload starts at the position: its name is next
  NotThere,  // no value record of the key starts there; the walk can go on
  KeyEnded,  // the key record ended (or broke) before the position
  Stopped,   // cancelled, or memory ran out
};

bool IsOutOfMemory(const CJyxStream* stream) {
  return stream->GetLastError() == kStreamErrorOutOfMemory;
}

// The end of a walk that could not read on.
EKeyWalk Broken(CUnpacker& unpacker, const CJyxStream* stream) {
  return unpacker.IsCancelled() || IsOutOfMemory(stream) ? EKeyWalk::Stopped : EKeyWalk::KeyEnded;
}

bool SkipString(CJyxStream* stream) {
  CString ignored;
  return stream->ReadCountedString(ignored);
}

// The rest of a value record after its name: type, size and data.
bool SkipValueRest(CUnpacker& unpacker, CJyxStream* stream) {
  uint32_t type = 0;
  uint32_t n = 0;
  return stream->ReadDWORD(&type) && stream->ReadDWORD(&n) && stream->GetPosition() <= stream->GetLength() &&
         n <= stream->GetLength() - stream->GetPosition() && stream->Skip(n, &unpacker);
}

// Walks the nested records of a key record, from the tag at the stream's
// position, to the value record whose payload starts at position.
EKeyWalk WalkKeyTo(CUnpacker& unpacker, CJyxStream* stream, uint32_t position) {
  for (;;) {
    const uint32_t at = stream->GetPosition();
    // Past it, or too close for a tag to end there: no record starts there.
    if (at > position || position - at < 4) return EKeyWalk::NotThere;
    uint32_t tag = 0;
    if (!stream->ReadDWORD(&tag) || unpacker.IsCancelled()) return Broken(unpacker, stream);
    bool ok = false;
    switch (tag) {
      case VREC_REG_KEY_END:
        return EKeyWalk::KeyEnded;
      case VREC_REG_VALUE:
        if (stream->GetPosition() == position) return EKeyWalk::AtValue;
        ok = SkipString(stream) && SkipValueRest(unpacker, stream);
        break;
      case VREC_REG_OPAQUE_9:
      case VREC_REG_OPAQUE_11:
        ok = SkipString(stream);
        break;
      case VREC_REG_OPAQUE_12:
        ok = SkipString(stream) && SkipString(stream);
        break;
      default:
        break;
    }
    if (!ok) return Broken(unpacker, stream);
  }
}

// The loader over the item array: the registry folder item whose values
// come next, its key, and the stream while it stands inside that folder's
// key record (at the tag of a nested record).
class CItemsRegistryLoader {
 public:
  CItemsRegistryLoader(CUnpacker& unpacker, CStorageFile& archive, const CItemsList& list, CRegTree& tree,
                       SRegistryLoadReport& report)
      : m_unpacker(unpacker), m_list(list), m_tree(tree), m_report(report), m_cursor(archive, &unpacker) {}

  bool Run();

 private:
  bool Folder(const CItemsList::CTreeItem* folder);
  bool Value(const CItemsList::CTreeEntryItem* value);
  // Reads the value record whose name is next in m_pKeyStream into the key
  // when its name is the entry's; false only when memory runs out or the
  // load is cancelled.
  bool ReadValueAt(const CItemsList::CTreeEntryItem* value);
  // Whether the key record header at the stream's position names the key
  // of folder (whose path is folderPath); No too when it cannot be read.
  enum class EKeyRecord { Yes, No, OutOfMemory };
  EKeyRecord IsKeyRecordOf(CJyxStream* stream, const CString& folderPath);
  // The stream is no longer inside the key record (it ended, or a record of
  // it could not be read): its later values are not read. False when the
  // load must stop (cancelled, or memory ran out).
  bool LeaveKey(bool memory);
  bool NotRead() {
    if (m_report.valuesNotRead < UINT32_MAX) ++m_report.valuesNotRead;
    return true;
  }
  bool OutOfMemory() {
    m_report.outOfMemory = true;
    return false;
  }

  CUnpacker& m_unpacker;
  const CItemsList& m_list;
  CRegTree& m_tree;
  SRegistryLoadReport& m_report;
  CVolumeStreamCursor m_cursor;
  const CItemsList::CTreeItem* m_pFolder = nullptr;
  CRegTree::CNode* m_pKey = nullptr;
  CJyxStream* m_pKeyStream = nullptr;
};

bool CItemsRegistryLoader::Run() {
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    if (m_unpacker.IsCancelled()) return false;
    const CItemsList::CItem* item = m_list.GetItem(i);
    const uint32_t type = item->GetType();
    if (item->IsTreeOwned() || item->GetVolumeStreamId() == 0 ||
        !m_list.ArePositionsKnown(item->GetVolumeStreamId()))
      continue;
    if (type == ITEM_REG_FOLDER && !Folder(static_cast<const CItemsList::CTreeItem*>(item))) return false;
    if (type == ITEM_REG_VALUE && !Value(static_cast<const CItemsList::CTreeEntryItem*>(item))) return false;
  }
  return true;
}

CItemsRegistryLoader::EKeyRecord CItemsRegistryLoader::IsKeyRecordOf(CJyxStream* stream,
                                                                     const CString& folderPath) {
  uint32_t root = 0;
  CString subkey;
  bool present = false;
  CString className;
  if (!stream->ReadDWORD(&root) || !stream->ReadCountedString(subkey) || !stream->ReadBool(&present) ||
      !present || !stream->ReadCountedString(className))
    return IsOutOfMemory(stream) ? EKeyRecord::OutOfMemory : EKeyRecord::No;
  const CString path = m_list.MakeRegistryFolderPath(root, subkey);
  if (path.IsEmpty()) return IsRegistryRootKey(root) ? EKeyRecord::OutOfMemory : EKeyRecord::No;
  return path.CompareNoCase(folderPath) == 0 ? EKeyRecord::Yes : EKeyRecord::No;
}

bool CItemsRegistryLoader::Folder(const CItemsList::CTreeItem* folder) {
  m_pFolder = folder;
  m_pKeyStream = nullptr;
  // The index names the key: it is in the tree even when its record cannot
  // be found, so that its loss shows as values not read, not as a key that
  // was never backed up.
  // A folder item's path always names a key below "\REG:\": an empty one is
  // memory running out.
  const CString folderPath = folder->GetPath();
  const CString keyPath = folderPath.Mid(kRegistryPrefixLength);
  m_pKey = keyPath.IsEmpty() ? nullptr : m_tree.GetRoot().AddPath(keyPath, CString());
  if (!m_pKey) return OutOfMemory();
  const uint32_t id = folder->GetVolumeStreamId();
  if (folder->GetRecordPosition() == 0) return true;
  CJyxStream* stream = m_cursor.At(id, folder->GetRecordPosition());
  if (!stream) {
    if (m_unpacker.IsCancelled()) return false;
    if (m_cursor.RanOutOfMemory()) return OutOfMemory();
    // A volume stream the index names that cannot be opened is damage to
    // the backup, not to one record.
    return m_cursor.IsOpen();
  }
  const EKeyRecord record = IsKeyRecordOf(stream, folderPath);
  if (record == EKeyRecord::Yes) m_pKeyStream = stream;
  if (m_unpacker.IsCancelled()) return false;
  return record != EKeyRecord::OutOfMemory || OutOfMemory();
}

bool CItemsRegistryLoader::Value(const CItemsList::CTreeEntryItem* value) {
  // A value belongs to the folder record it follows in its index.
  if (!m_pFolder || m_pFolder->GetVolumeStreamId() != value->GetVolumeStreamId() || !m_pKeyStream ||
      value->GetRecordPosition() == 0)
    return NotRead();
  switch (WalkKeyTo(m_unpacker, m_pKeyStream, value->GetRecordPosition())) {
    case EKeyWalk::AtValue:
      return ReadValueAt(value);
    case EKeyWalk::NotThere:
      return NotRead();
    case EKeyWalk::KeyEnded:
      return LeaveKey(false);
    case EKeyWalk::Stopped:
      break;
  }
  return LeaveKey(true);
}

bool CItemsRegistryLoader::LeaveKey(bool memory) {
  m_pKeyStream = nullptr;
  if (m_unpacker.IsCancelled()) return false;
  return memory ? OutOfMemory() : NotRead();
}

bool CItemsRegistryLoader::ReadValueAt(const CItemsList::CTreeEntryItem* value) {
  CString name;
  if (!m_pKeyStream->ReadCountedString(name)) return LeaveKey(IsOutOfMemory(m_pKeyStream));
  if (name.CompareNoCase(value->GetNameText()) != 0) {
    // Another value's record: passed, not stored under this name.
    if (SkipValueRest(m_unpacker, m_pKeyStream)) return NotRead();
    return LeaveKey(IsOutOfMemory(m_pKeyStream));
  }
  const ERegValueRead result = ReadRegValueData(m_pKeyStream, *m_pKey, name, &m_unpacker);
  if (result == ERegValueRead::Stored) return true;
  // The record cannot be read to its end: the rest of the key is out of step.
  return LeaveKey(result == ERegValueRead::OutOfMemory);
}

// True when the list names a registry item in that volume stream.
bool HoldsRegistry(const CItemsList& list, uint32_t id) {
  for (int i = 0; i < list.GetItemCount(); ++i) {
    const CItemsList::CItem* item = list.GetItem(i);
    const uint32_t type = item->GetType();
    if (item->GetVolumeStreamId() == id && (type == ITEM_REG_FOLDER || type == ITEM_REG_VALUE)) return true;
  }
  return false;
}

}  // namespace

bool LoadRegistryItems(CUnpacker& unpacker, CStorageFile& archive, const CItemsList& list, CRegTree& tree,
                       SRegistryLoadReport& report) {
  CWaitCursor wait;
  tree.GetRoot().Clear();
  report = SRegistryLoadReport();
  {
    // Its cursor's stream is closed before the walks open theirs.
    CItemsRegistryLoader loader(unpacker, archive, list, tree, report);
    if (!loader.Run()) return false;
  }
  for (int s = 0; s < list.GetIndexedStreamCount(); ++s) {
    const uint32_t id = list.GetIndexedStreamId(s);
    if (list.ArePositionsKnown(id) || !HoldsRegistry(list, id)) continue;
    if (!LoadRegistryKeepingWhatCanBeRead(unpacker, archive, id, tree, report)) return false;
  }
  return true;
}
