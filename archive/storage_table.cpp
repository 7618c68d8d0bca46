// CStorageFile: reading the stream tables of versions 1 and 2.

#include <cstdint>
#include <new>

#include "archive/crc32.h"
#include "archive/storage_file.h"
#include "archive/storage_format.h"
#include "foundation/endian.h"

namespace {

// A block freed on scope exit; null when size is 0 or memory runs out. The
// callers have bounded size by the file before.
class CScopedBlock {
 public:
  // The comparison with SIZE_MAX keeps the cast from cutting a 64-bit size short where size_t is
  // narrower. Null stands for both an empty block and a failed allocation, so callers test the
  // size along with the pointer.
  explicit CScopedBlock(uint64_t size)
      : m_p(size && size <= SIZE_MAX ? static_cast<uint8_t*>(::operator new(size_t(size), std::nothrow)) : nullptr) {}
  ~CScopedBlock() { ::operator delete(m_p); }
  // A copy would free the same block twice.
  CScopedBlock(const CScopedBlock&) = delete;
  CScopedBlock& operator=(const CScopedBlock&) = delete;
  uint8_t* Get() const { return m_p; }

 private:
  uint8_t* m_p;
};

bool IsFixedBzip2Stream(uint32_t id) { return id == 6 || id == 7 || id == 8 || id == 9 || id == 257; }

// The fixed ids get 0x84 whatever the two header words say, so they are never marked encrypted.
// Another id with both words set gets 0x80, 0x04 and 0x20 together, 0xA4.
uint32_t V1Flags(uint32_t id, uint32_t compressed, uint32_t encrypted) {
  if (IsFixedBzip2Stream(id)) return kV1FixedBzip2Flags;
  uint32_t flags = kV1StreamFlags;
  if (compressed) flags |= STREAM_FLAG_BZIP2;
  if (encrypted) flags |= STREAM_FLAG_ENCRYPTED;
  return flags;
}

}  // namespace

bool CStorageFile::OpenV1() {
  uint32_t compressed = 0, encrypted = 0, flags = 0, second = 0, kind = 0;
  // The header region is entered as a stream of its own. Its flags, 0x81, include the raw bit, so
  // it is read as one run even if the archive turns out to be chunked.
  if (!AddRow(STREAM_ID_V1_HEADER, kV1RegionAOffset, kV1RegionASize, kV1RegionASize, kV1RegionFlags, 0, 0))
    return false;
  uint8_t regionA[8];
  uint8_t header[12];
  if (!ReadTableAt(kV1RegionAOffset, regionA, 8) || !ReadTableAt(kV1HeaderFlagsOffset, header, 12)) return false;
  compressed = ReadLe32(regionA);
  encrypted = ReadLe32(regionA + 4);
  flags = ReadLe32(header);
  second = ReadLe32(header + 4);
  kind = ReadLe32(header + 8);
  m_bChunked = (flags & kV1FlagChunked) != 0;
  // The first table starts at 3228 + 12 = 3240, or at 3280 when kind is 1 and the 40-byte region
  // lies in between.
  uint64_t position = kV1HeaderFlagsOffset + 12;
  if (kind == 1) {
    if (!AddRow(STREAM_ID_V1_CONTENT_FLAGS, uint32_t(position), kV1RegionBSize, kV1RegionBSize, kV1RegionFlags, 0, 0))
      return false;
    position += kV1RegionBSize;
  } else if (kind != 0) {
    return Fail(EStorageFailure::BadHeader);
  }
  if (!ReadV1Records(uint32_t(position), compressed, encrypted)) return false;
  // Both the flag and a nonzero offset are needed for a second table. Its records are added behind
  // those of the first and share the same compression and encryption words.
  if ((flags & kV1FlagSecondTable) && second != 0) return ReadV1Records(second, compressed, encrypted);
  return true;
}

bool CStorageFile::ReadV1Records(uint32_t tableOffset, uint32_t compressed, uint32_t encrypted) {
  uint8_t countBytes[4];
  if (!ReadTableAt(tableOffset, countBytes, 4)) return false;
  uint32_t count = ReadLe32(countBytes);
  uint64_t bytes = uint64_t(count) * kV1StreamRecordSize;
  // The count is checked against the file before anything is allocated.
  if (count > kV1MaxStreams) return Fail(EStorageFailure::TooManyStreams);
  // The subtraction relies on the count having just been read: tableOffset + 4 is then not past
  // the end of the file, and the difference cannot wrap.
  if (bytes > ArchiveSize() - (uint64_t(tableOffset) + 4)) return Fail(EStorageFailure::OutsideFile);
  CScopedBlock records(bytes);
  if (bytes && !records.Get()) return Fail(EStorageFailure::OutOfMemory);
  // ReadExact takes no offset and goes on where the count ended, so no other read may come in
  // between.
  if (bytes && !ReadExact(records.Get(), uint32_t(bytes))) return Fail(EStorageFailure::Unreadable);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = records.Get() + i * kV1StreamRecordSize;
    uint32_t id = ReadLe32(r);
    if (!AddRow(id, ReadLe32(r + 4), ReadLe32(r + 8), ReadLe32(r + 12), V1Flags(id, compressed, encrypted), 0, 0))
      return false;
  }
  return true;
}

bool CStorageFile::OpenV2() {
  m_bChunked = true;
  uint8_t header[8];
  if (!ReadTableAt(0, header, 8)) return false;
  uint32_t tableOffset = ReadLe32(header + 4);
  // A table offset of 0 means an archive without streams: it opens with no rows and no table
  // check.
  if (tableOffset == 0) return true;
  // The table check starts with these 8 header bytes, so their running CRC is handed on.
  return LoadV2Table(tableOffset, UpdateCrc32(kCrc32Start, header, 8));
}

bool CStorageFile::LoadV2Table(uint32_t tableOffset, uint32_t crc) {
  const uint64_t size = ArchiveSize();
  uint8_t countBytes[4];
  if (!ReadTableAt(tableOffset, countBytes, 4)) return false;
  crc = UpdateCrc32(crc, countBytes, 4);
  const uint32_t count = ReadLe32(countBytes);
  const uint64_t recordsAt = uint64_t(tableOffset) + 4;
  // 64 bits are needed here: a damaged count can be close to 2^32, and 32 times that no longer
  // fits in 32 bits.
  const uint64_t recordBytes = uint64_t(count) * kV2StreamRecordSize;
  // Room for the records and the table check, before allocating anything.
  if (recordBytes > 0xFFFFFFFFu || recordsAt + recordBytes + 4 > size) return Fail(EStorageFailure::OutsideFile);
  CScopedBlock records(recordBytes);
  if (recordBytes && !records.Get()) return Fail(EStorageFailure::OutOfMemory);
  if (recordBytes && !ReadExact(records.Get(), uint32_t(recordBytes))) return Fail(EStorageFailure::Unreadable);
  crc = UpdateCrc32(crc, records.Get(), size_t(recordBytes));
  uint64_t checkpointCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = records.Get() + uint64_t(i) * kV2StreamRecordSize;
    if (ReadLe32(r) != kV2StreamRecordVersion) return Fail(EStorageFailure::BadRecordVersion);
    checkpointCount += ReadLe32(r + 28);
  }
  // This product cannot overflow. The limit on recordBytes keeps count below 2^27, so the sum of
  // 32-bit checkpoint counts stays below 2^59 and 16 times it below 2^63.
  const uint64_t checkpointBytes = checkpointCount * kV2CheckpointRecordSize;
  if (checkpointBytes > 0xFFFFFFFFu || recordsAt + recordBytes + checkpointBytes + 4 > size)
    return Fail(EStorageFailure::OutsideFile);
  CScopedBlock checkpoints(checkpointBytes);
  if (checkpointBytes && !checkpoints.Get()) return Fail(EStorageFailure::OutOfMemory);
  if (checkpointBytes && !ReadExact(checkpoints.Get(), uint32_t(checkpointBytes)))
    return Fail(EStorageFailure::Unreadable);
  crc = UpdateCrc32(crc, checkpoints.Get(), size_t(checkpointBytes));
  uint32_t check = 0;
  if (!Read32(&check)) return Fail(EStorageFailure::Unreadable);
  // The file holds the complement of the running value over header, count, records and
  // checkpoints. The pieces must be added in just this order, and rows are entered only once the
  // check has passed.
  if (check != ~crc) return Fail(EStorageFailure::TableCrc);
  return EnterV2Rows(records.Get(), count, checkpoints.Get(), uint32_t(checkpointCount));
}

bool CStorageFile::EnterV2Rows(const uint8_t* records, uint32_t count, const uint8_t* checkpoints,
                               uint32_t checkpointCount) {
  // All checkpoints lie in one run, in the order of their streams, and next counts through it
  // across the records. Counts of 2, 0 and 3 give the first stream entries 0 and 1, the second
  // none and the third 2 to 4.
  uint32_t next = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = records + uint64_t(i) * kV2StreamRecordSize;
    const uint32_t k = ReadLe32(r + 28);
    if (!AddRow(ReadLe32(r + 4), ReadLe32(r + 8), ReadLe32(r + 12), ReadLe32(r + 16), ReadLe32(r + 20),
                ReadLe32(r + 24), k))
      return false;
    // next never passes checkpointCount, so the subtraction cannot wrap and the loop below stays
    // inside the block.
    if (k > checkpointCount - next) return Fail(EStorageFailure::BadCheckpoints);
    // The record number serves as the row number here, and is stored in each checkpoint too, so
    // the stream table must be empty when this method starts.
    m_streams.data[i].firstCheckpoint = uint32_t(m_checkpoints.count);
    for (uint32_t j = 0; j < k; ++j, ++next) {
      const uint8_t* c = checkpoints + uint64_t(next) * kV2CheckpointRecordSize;
      SFullCheckpointInfo info{i, ReadLe32(c), ReadLe32(c + 4), ReadLe32(c + 8), ReadLe32(c + 12)};
      if (m_checkpoints.Add(info) < 0) return Fail(EStorageFailure::OutOfMemory);
    }
  }
  return true;
}
