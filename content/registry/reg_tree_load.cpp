// Building the registry tree from volume streams and from the item index.

#include "content/registry/reg_tree_load.h"

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "archive/storage_stream.h"
#include "content/extract/unpacker.h"
#include "content/extract/volume_stream_cursor.h"
#include "content/index/volume_streams.h"
#include "content/index_records.h"
#include "content/stream_bytes.h"
#include "content/volume_records.h"
#include "foundation/binary_buffer.h"
#include "foundation/sys/wait_cursor.h"

namespace {

// "\REG:\" in front of every registry folder path of the item index.
constexpr int kRegistryPrefixLength = 6;

struct SKeyResult {
  bool streamFailed = false;
  bool treeFailed = false;
};

bool SkipString(CJyxStream* stream) {
  CString ignored;
  return stream->ReadCountedString(ignored);
}

// The nested records of a key up to its tag 13. A value that cannot be
// stored ends the walk too: the rest of the key could not be read in step.
void ReadKeyBody(CUnpacker& unpacker, CJyxStream* stream, CRegTree::CNode& key, SKeyResult& r) {
  for (;;) {
    uint32_t tag = 0;
    if (!stream->ReadDWORD(&tag) || unpacker.IsCancelled()) {
      r.streamFailed = true;
      return;
    }
    bool ok = true;
    switch (tag) {
      case VREC_REG_KEY_END: return;
      case VREC_REG_OPAQUE_9:
      case VREC_REG_OPAQUE_11: ok = SkipString(stream); break;
      case VREC_REG_OPAQUE_12: ok = SkipString(stream) && SkipString(stream); break;
      case VREC_REG_VALUE: ok = ReadRegValueRecord(stream, key, &unpacker); break;
      default: ok = false; break;
    }
    if (!ok) {
      r.streamFailed = true;
      return;
    }
  }
}

// One tag 8 payload.
void LoadRegKeyRecord(CUnpacker& unpacker, CJyxStream* stream, CRegTree& tree, SKeyResult& r) {
  if (unpacker.IsCancelled()) return;
  uint32_t root = 0;
  CString subkey;
  bool present = false;
  CString className;
  if (!stream->ReadDWORD(&root) || !stream->ReadCountedString(subkey) || !stream->ReadBool(&present)) {
    r.streamFailed = true;
    return;
  }
  if (!present) return;
  if (!stream->ReadCountedString(className)) {
    r.streamFailed = true;
    return;
  }
  CString path = GetRegistryRootName(root, true);
  if (!subkey.IsEmpty()) path += CString(u"\\") + subkey;
  CRegTree::CNode* key = tree.GetRoot().AddPath(path, className);
  if (!key) {
    r.treeFailed = true;
    r.streamFailed = true;
    return;
  }
  ReadKeyBody(unpacker, stream, *key, r);
}

// The registry folder an item adds to, or null when it adds nothing. The
// list places only the first value of a name in its folder; a later value
// of the same name belongs to the key record read just before (current),
// and replaces the first as it does in the stream.
const CItemsList::CTreeItem* ItemFolder(const CItemsList::CItem* item, const CItemsList::CTreeItem* current) {
  if (item->IsTreeOwned() || item->GetRecordPosition() == 0 || item->GetVolumeStreamId() == 0) return nullptr;
  if (item->GetType() == ITEM_REG_FOLDER) return static_cast<const CItemsList::CTreeItem*>(item);
  if (item->GetType() != ITEM_REG_VALUE) return nullptr;
  const CItemsList::CTreeItem* owner = static_cast<const CItemsList::CTreeEntryItem*>(item)->GetOwner();
  if (owner) return owner;
  return current && current->GetVolumeStreamId() == item->GetVolumeStreamId() ? current : nullptr;
}

bool LoadPositionedItems(CUnpacker& unpacker, CStorageFile& archive, const CItemsList& list, CRegTree& tree) {
  CVolumeStreamCursor cursor(archive, &unpacker);
  const CItemsList::CTreeItem* lastFolder = nullptr;
  CRegTree::CNode* key = nullptr;
  for (int i = 0; i < list.GetItemCount(); ++i) {
    if (unpacker.IsCancelled()) return false;
    const CItemsList::CItem* item = list.GetItem(i);
    const CItemsList::CTreeItem* folder = ItemFolder(item, lastFolder);
    if (!folder || !list.ArePositionsKnown(item->GetVolumeStreamId())) continue;
    CJyxStream* stream = cursor.At(item->GetVolumeStreamId(), item->GetRecordPosition());
    if (!stream) return false;
    if (folder != lastFolder) {
      key = tree.GetRoot().AddPath(folder->GetPath().Mid(kRegistryPrefixLength), CString());
      if (!key) return false;
      lastFolder = folder;
    }
    if (item->GetType() == ITEM_REG_VALUE && !ReadRegValueRecord(stream, *key, &unpacker)) return false;
  }
  return true;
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

bool ReadRegValueRecord(CJyxStream* stream, CRegTree::CNode& key, IStreamProgressCallback* progress) {
  CString name;
  uint32_t type = 0;
  uint32_t n = 0;
  if (!stream->ReadCountedString(name) || !stream->ReadDWORD(&type) || !stream->ReadDWORD(&n)) return false;
  if (stream->GetPosition() > stream->GetLength() || n > stream->GetLength() - stream->GetPosition()) return false;
  CJyxBinaryBuffer data;
  if (!ReadStreamBytes(stream, n, data, progress)) return false;
  return key.SetValue(name, type, data.data, n) != nullptr;
}

bool LoadRegistryStream(CUnpacker& unpacker, CJyxStream* stream, CRegTree& tree) {
  if (!stream || unpacker.IsCancelled()) return false;
  bool treeFailed = false;
  for (;;) {
    uint32_t tag = 0;
    if (!stream->ReadDWORD(&tag) || unpacker.IsCancelled()) return false;
    bool ok = false;
    switch (tag) {
      case VREC_END: return !treeFailed;
      case VREC_DB_VOLUME: ok = unpacker.SkipDbVolume(stream); break;
      case VREC_DATABASE: ok = unpacker.SkipDatabase(stream); break;
      case VREC_VOLUME_FILE: ok = unpacker.SkipVolumeFile(stream); break;
      case VREC_DIRECTORY: ok = unpacker.SkipDirectory(stream); break;
      case VREC_SINGLE_FILE: ok = unpacker.SkipSingleFile(stream); break;
      case VREC_BLOB: ok = unpacker.SkipBlob(stream); break;
      case VREC_REG_KEY: {
        SKeyResult r;
        LoadRegKeyRecord(unpacker, stream, tree, r);
        treeFailed = treeFailed || r.treeFailed;
        ok = !r.streamFailed;
        break;
      }
      default: break;
    }
    if (!ok) return false;
  }
}

bool LoadRegistryFromStream(CUnpacker& unpacker, CStorageFile& archive, uint32_t streamId, CRegTree& tree) {
  CStorageStream* stream = CUnpacker::OpenVolumeStream(archive, streamId);
  if (!stream) return false;
  const bool ok = LoadRegistryStream(unpacker, stream, tree);
  archive.CloseStream(stream);
  return ok;
}

bool LoadRegistry(CUnpacker& unpacker, CStorageFile& archive, const CStorageFileMetainformation& meta, CRegTree& tree) {
  CWaitCursor wait;
  tree.GetRoot().Clear();
  return ForEachVolumeStream(archive, meta, [&](uint32_t volumeStreamId, uint32_t) {
    return LoadRegistryFromStream(unpacker, archive, volumeStreamId, tree);
  });
}

bool LoadRegistryItems(CUnpacker& unpacker, CStorageFile& archive, const CItemsList& list, CRegTree& tree) {
  CWaitCursor wait;
  tree.GetRoot().Clear();
  if (!LoadPositionedItems(unpacker, archive, list, tree)) return false;
  for (int s = 0; s < list.GetIndexedStreamCount(); ++s) {
    const uint32_t id = list.GetIndexedStreamId(s);
    if (list.ArePositionsKnown(id) || !HoldsRegistry(list, id)) continue;
    if (!LoadRegistryFromStream(unpacker, archive, id, tree)) return false;
  }
  return true;
}
