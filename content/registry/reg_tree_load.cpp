// Building the registry tree by walking the key records of volume streams,
// and reading one value record.

#include "content/registry/reg_tree_load.h"

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "archive/storage_stream.h"
#include "content/extract/unpacker.h"
#include "content/index/volume_streams.h"
#include "content/stream_bytes.h"
#include "content/volume_records.h"
#include "foundation/binary_buffer.h"
#include "foundation/sys/wait_cursor.h"

namespace {

struct SKeyResult {
  bool streamFailed = false;
  bool outOfMemory = false;  // a key or value could not be held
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
      case VREC_REG_VALUE: {
        CString name;
        const ERegValueRead read = stream->ReadCountedString(name)
                                       ? ReadRegValueData(stream, key, name, &unpacker)
                                       : ERegValueRead::Unreadable;
        r.outOfMemory = read == ERegValueRead::OutOfMemory;
        ok = read == ERegValueRead::Stored;
        break;
      }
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
  // A known root's name that is empty, or a path that did not grow by the
  // subkey, is memory running out: the key would land elsewhere.
  bool built = !IsRegistryRootKey(root) || !path.IsEmpty();
  if (built && !subkey.IsEmpty()) built = path.Append(u"\\") && path.Append(subkey);
  CRegTree::CNode* key = built ? tree.GetRoot().AddPath(path, className) : nullptr;
  if (!key) {
    r.outOfMemory = true;
    r.streamFailed = true;
    return;
  }
  ReadKeyBody(unpacker, stream, *key, r);
}

}  // namespace

ERegValueRead ReadRegValueData(CJyxStream* stream, CRegTree::CNode& key, const CString& name,
                               IStreamProgressCallback* progress) {
  uint32_t type = 0;
  uint32_t n = 0;
  if (!stream->ReadDWORD(&type) || !stream->ReadDWORD(&n)) return ERegValueRead::Unreadable;
  if (stream->GetPosition() > stream->GetLength() || n > stream->GetLength() - stream->GetPosition())
    return ERegValueRead::Unreadable;
  CJyxBinaryBuffer data;
  if (!ReadStreamBytes(stream, n, data, progress))
    return stream->GetLastError() == kStreamErrorOutOfMemory ? ERegValueRead::OutOfMemory
                                                             : ERegValueRead::Unreadable;
  return key.SetValue(name, type, data.data, n) ? ERegValueRead::Stored : ERegValueRead::OutOfMemory;
}

bool ReadRegValueRecord(CJyxStream* stream, CRegTree::CNode& key, IStreamProgressCallback* progress) {
  CString name;
  return stream->ReadCountedString(name) &&
         ReadRegValueData(stream, key, name, progress) == ERegValueRead::Stored;
}

namespace {

// How the walk of one volume stream's key records ended.
enum class ERegWalk {
  Ended,        // at its end record, every key and value stored
  Damaged,      // a record could not be read; the stream itself reads on
  Unreadable,   // the stream could not be read or decoded (or is missing)
  OutOfMemory,  // a key or value could not be held
  Cancelled,
};

// Why a walk stopped at a record it could not read.
ERegWalk WalkFailure(CUnpacker& unpacker, CJyxStream* stream) {
  if (unpacker.IsCancelled()) return ERegWalk::Cancelled;
  if (stream->GetLastError() == kStreamErrorOutOfMemory) return ERegWalk::OutOfMemory;
  // A record that runs past the end, or a tag that does not belong, is
  // damage to that record; a stream that no longer gives the bytes it
  // holds cannot be read at all.
  if (stream->GetPosition() >= stream->GetLength()) return ERegWalk::Damaged;
  uint8_t next = 0;
  uint32_t done = 0;
  if (stream->ReadFiltered(&next, 1, &done) && done == 1) return ERegWalk::Damaged;
  return stream->GetLastError() == kStreamErrorOutOfMemory ? ERegWalk::OutOfMemory : ERegWalk::Unreadable;
}

ERegWalk WalkRegistry(CUnpacker& unpacker, CJyxStream* stream, CRegTree& tree) {
  if (unpacker.IsCancelled()) return ERegWalk::Cancelled;
  for (;;) {
    uint32_t tag = 0;
    if (!stream->ReadDWORD(&tag)) return WalkFailure(unpacker, stream);
    if (unpacker.IsCancelled()) return ERegWalk::Cancelled;
    bool ok = false;
    switch (tag) {
      case VREC_END:
        return ERegWalk::Ended;
      case VREC_DB_VOLUME: ok = unpacker.SkipDbVolume(stream); break;
      case VREC_DATABASE: ok = unpacker.SkipDatabase(stream); break;
      case VREC_VOLUME_FILE: ok = unpacker.SkipVolumeFile(stream); break;
      case VREC_DIRECTORY: ok = unpacker.SkipDirectory(stream); break;
      case VREC_SINGLE_FILE: ok = unpacker.SkipSingleFile(stream); break;
      case VREC_BLOB: ok = unpacker.SkipBlob(stream); break;
      case VREC_REG_KEY: {
        SKeyResult r;
        LoadRegKeyRecord(unpacker, stream, tree, r);
        if (r.outOfMemory) return ERegWalk::OutOfMemory;
        ok = !r.streamFailed;
        break;
      }
      default: break;
    }
    if (!ok) return WalkFailure(unpacker, stream);
  }
}

}  // namespace

bool LoadRegistryStream(CUnpacker& unpacker, CJyxStream* stream, CRegTree& tree) {
  return stream && WalkRegistry(unpacker, stream, tree) == ERegWalk::Ended;
}

bool LoadRegistryFromStream(CUnpacker& unpacker, CStorageFile& archive, uint32_t streamId, CRegTree& tree) {
  CStorageStream* stream = CUnpacker::OpenVolumeStream(archive, streamId);
  if (!stream) return false;
  const bool ok = LoadRegistryStream(unpacker, stream, tree);
  archive.CloseStream(stream);
  return ok;
}

bool LoadRegistryKeepingWhatCanBeRead(CUnpacker& unpacker, CStorageFile& archive, uint32_t streamId,
                                      CRegTree& tree, SRegistryLoadReport& report) {
  CStorageStream* stream = CUnpacker::OpenVolumeStream(archive, streamId);
  if (!stream) {
    report.outOfMemory = archive.IsLastFailureOutOfMemory();
    return false;
  }
  const ERegWalk walk = WalkRegistry(unpacker, stream, tree);
  archive.CloseStream(stream);
  if (walk == ERegWalk::Damaged) report.streamDamaged = true;
  if (walk == ERegWalk::OutOfMemory) report.outOfMemory = true;
  return walk == ERegWalk::Ended || walk == ERegWalk::Damaged;
}

bool LoadRegistry(CUnpacker& unpacker, CStorageFile& archive, const CStorageFileMetainformation& meta,
                  CRegTree& tree, SRegistryLoadReport& report) {
  CWaitCursor wait;
  tree.GetRoot().Clear();
  report = SRegistryLoadReport();
  return ForEachVolumeStream(archive, meta, [&](uint32_t volumeStreamId, uint32_t) {
    return LoadRegistryKeepingWhatCanBeRead(unpacker, archive, volumeStreamId, tree, report);
  });
}
