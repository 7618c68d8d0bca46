// The skip operations of CUnpacker: every field of a record is read in
// order and data is passed with CJyxStream::Skip, so a walk that is not
// interested in a record never holds its data in memory. The unpacker is
// every skip's progress callback, so that a long one stops at a cancel as a
// copy does.

#include "content/extract/unpacker.h"
#include "content/volume_records.h"

namespace {

bool SkipString(CJyxStream* stream, IStreamProgressCallback* progress) {
  uint32_t n = 0;
  if (!stream->ReadDWORD(&n)) return false;
  // n units and the terminating one; a count that does not fit is damage.
  const uint64_t bytes = 2 * uint64_t(n) + 2;
  return bytes <= stream->GetLength() - stream->GetPosition() && stream->Skip(uint32_t(bytes), progress);
}

bool SkipCounted(CJyxStream* stream, IStreamProgressCallback* progress) {
  uint32_t n = 0;
  return stream->ReadDWORD(&n) && stream->Skip(n, progress);
}

}  // namespace

bool CUnpacker::ReadBytes(CJyxStream* stream, void* buffer, uint32_t n) {
  uint32_t done = 0;
  return n == 0 || (stream->ReadFiltered(buffer, n, &done) && done == n);
}

bool CUnpacker::FitsInStream(CJyxStream* stream, uint32_t n) {
  return stream->GetPosition() <= stream->GetLength() && n <= stream->GetLength() - stream->GetPosition();
}

bool CUnpacker::SkipBlob(CJyxStream* stream) { return !IsCancelled() && SkipCounted(stream, this); }

bool CUnpacker::SkipDatabase(CJyxStream* stream) {
  uint32_t opaque = 0;
  if (IsCancelled() || !stream->ReadDWORD(&opaque) || !SkipString(stream, this) || !stream->ReadDWORD(&opaque) ||
      !stream->Skip(kDatabaseOpaqueBytes, this))
    return false;
  for (;;) {
    uint32_t tag = 0;
    if (!stream->ReadDWORD(&tag) || IsCancelled()) return false;
    if (tag == VREC_DATABASE_END) return true;
    uint8_t head[6];
    if (tag != VREC_DB_RECORD || !ReadBytes(stream, head, sizeof head) || !SkipCounted(stream, this)) return false;
  }
}

bool CUnpacker::SkipDbVolume(CJyxStream* stream) {
  if (IsCancelled() || !stream->Skip(kDbVolumeOpaqueBytes, this) || !SkipString(stream, this)) return false;
  for (;;) {
    uint32_t tag = 0;
    if (!stream->ReadDWORD(&tag) || IsCancelled()) return false;
    if (tag == VREC_DB_VOLUME_END) return true;
    if (tag != VREC_DATABASE || !SkipDatabase(stream)) return false;
  }
}

bool CUnpacker::SkipVolumeFile(CJyxStream* stream) {
  uint32_t n = 0;
  uint32_t complete = 0;
  return !IsCancelled() && SkipString(stream, this) && stream->ReadDWORD(&n) && stream->Skip(n, this) &&
         stream->ReadDWORD(&complete);
}

bool CUnpacker::SkipRegKey(CJyxStream* stream) {
  uint32_t root = 0;
  bool present = false;
  if (IsCancelled() || !stream->ReadDWORD(&root) || !SkipString(stream, this) || !stream->ReadBool(&present)) return false;
  if (!present) return true;
  if (!SkipString(stream, this)) return false;
  for (;;) {
    uint32_t tag = 0;
    if (!stream->ReadDWORD(&tag) || IsCancelled()) return false;
    switch (tag) {
      case VREC_REG_KEY_END: return true;
      case VREC_REG_OPAQUE_9:
      case VREC_REG_OPAQUE_11:
        if (!SkipString(stream, this)) return false;
        break;
      case VREC_REG_OPAQUE_12:
        if (!SkipString(stream, this) || !SkipString(stream, this)) return false;
        break;
      case VREC_REG_VALUE: {
        uint32_t type = 0;
        if (!SkipString(stream, this) || !stream->ReadDWORD(&type) || !SkipCounted(stream, this)) return false;
        break;
      }
      default: return false;
    }
  }
}

bool CUnpacker::SkipFile(CJyxStream* stream) {
  uint8_t find[kFindDataSize];
  bool present = false;
  if (IsCancelled() || !ReadBytes(stream, find, kFindDataSize) || !SkipString(stream, this) || !stream->ReadBool(&present))
    return false;
  const bool directory = (find[kFindDataAttributesOffset] & kFindAttrDirectory) != 0;
  return !present || directory || SkipCounted(stream, this);
}

bool CUnpacker::SkipDirectory(CJyxStream* stream) {
  uint32_t opaque = 0;
  if (IsCancelled() || !SkipString(stream, this) || !stream->ReadDWORD(&opaque)) return false;
  for (;;) {
    uint32_t tag = 0;
    if (!stream->ReadDWORD(&tag) || IsCancelled()) return false;
    if (tag == VREC_DIRECTORY_END) return true;
    if (tag == VREC_DIRECTORY_NOTE) {
      if (!SkipString(stream, this)) return false;
    } else if (tag != VREC_FILE || !SkipFile(stream)) {
      return false;
    }
  }
}

bool CUnpacker::SkipSingleFile(CJyxStream* stream) {
  uint32_t marker = 0;
  return !IsCancelled() && SkipString(stream, this) && stream->ReadDWORD(&marker) && marker == VREC_FILE &&
         SkipFile(stream);
}
