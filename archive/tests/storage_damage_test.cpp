// Damaged archives: flipped table bytes, counts beyond the file, broken
// chunk chains, bad checkpoints and truncation at every length.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "archive/storage_format.h"
#include "archive/storage_stream.h"
#include "archive/verifier.h"
#include "archive/tests/storage_test_util.h"
#include "testkit/alloc/allocation_probe.h"

// Failure reasons by name in assertion messages.
void PrintTo(EStorageFailure failure, std::ostream* os) {
  static const char* const kNames[] = {"None",           "AlreadyOpen",      "Unreadable",     "OutsideFile",
                                       "UnknownVersion", "BadHeader",        "TooManyStreams", "BadRecordVersion",
                                       "BadCheckpoints", "TableCrc",         "OutOfMemory"};
  *os << kNames[int(failure)];
}

namespace {

using storage_test::CArchiveOnDisk;
using testkit::CArchiveWriter;
using testkit::ECompression;
using testkit::SBuiltArchive;
using testkit::SStreamOptions;

class StorageDamageTest : public ::testing::Test {
 protected:
  bool OpenBuilt(const SBuiltArchive& built) {
    archive_.Close();
    return disk_.Write(built.bytes) && archive_.Open(&disk_.File(), built.base);
  }
  bool OpenWatched(const SBuiltArchive& damaged);

  // Two streams with checkpoints and three chunks each.
  static SBuiltArchive SmallArchive() {
    CArchiveWriter writer;
    writer.SetInterleave(40);
    SStreamOptions options;
    options.compression = ECompression::Zlib;
    options.checkpointInterval = 64;
    options.writeSize = 32;
    writer.AddStream(2, storage_test::SampleBytes(200, 40), options);
    writer.AddStream(3, storage_test::SampleBytes(90, 41), options);
    return writer.Build();
  }

  CArchiveOnDisk disk_;
  CStorageFile archive_;
};

// The reasons a flipped byte of the version 2 header or table may give: the
// version word names no version, a record's version field no record version;
// the table offset, the stream count and the checkpoint counts move what is
// read next (past the end of the file, onto bytes that are no record, or
// onto a table whose check fails); every other byte only fails the check.
std::set<EStorageFailure> FlipFailures(const SBuiltArchive& built, size_t at) {
  using F = EStorageFailure;
  const size_t header = at - built.base;
  if (header < 4) return {F::UnknownVersion};
  if (header < 8) return {F::OutsideFile, F::BadRecordVersion, F::TableCrc};
  const size_t table = at - built.base - built.tableOffset;
  if (table < 4) return {F::OutsideFile, F::BadRecordVersion, F::TableCrc};
  const size_t records = 32 * built.streams.size();
  if (table - 4 >= records) return {F::TableCrc};
  const size_t field = (table - 4) % 32;
  if (field < 4) return {F::BadRecordVersion};
  if (field >= 28) return {F::OutsideFile, F::TableCrc};
  return {F::TableCrc};
}

TEST_F(StorageDamageTest, EveryFlippedHeaderOrTableByteFailsTheOpen) {
  const SBuiltArchive built = SmallArchive();
  ASSERT_TRUE(OpenBuilt(built));
  EXPECT_EQ(archive_.GetFailure(), EStorageFailure::None);
  ASSERT_GT(archive_.GetCheckpointCount(), 2);
  std::vector<size_t> positions;
  for (size_t i = 0; i < 8; ++i) positions.push_back(built.base + i);
  for (size_t i = 0; i < built.tableSize; ++i) positions.push_back(built.base + built.tableOffset + i);
  for (size_t at : positions) {
    for (uint8_t mask : {0x01, 0x80}) {
      SBuiltArchive damaged = built;
      damaged.bytes[at] ^= mask;
      EXPECT_FALSE(OpenBuilt(damaged)) << at << " " << int(mask);
      EXPECT_EQ(FlipFailures(built, at).count(archive_.GetFailure()), 1u)
          << at << " " << int(mask) << ": " << testing::PrintToString(archive_.GetFailure());
      EXPECT_EQ(archive_.GetStreamCount(), 0);
      EXPECT_FALSE(archive_.IsOpen());
    }
  }
}

// Opens damaged with the allocation probe watching: nothing larger than the
// file may be asked for, whatever the damaged counts say.
bool StorageDamageTest::OpenWatched(const SBuiltArchive& damaged) {
  archive_.Close();
  if (!disk_.Write(damaged.bytes)) return false;
  testkit::CAllocationProbe probe(damaged.bytes.size());
  const bool opened = archive_.Open(&disk_.File(), damaged.base);
  const size_t largest = probe.GetLargestRequest();
  EXPECT_LE(largest, damaged.bytes.size());
  EXPECT_EQ(probe.GetRefusedCount(), 0u);
  return opened;
}

TEST_F(StorageDamageTest, CountsNeedingMoreBytesThanTheFileFailBeforeAllocating) {
  const SBuiltArchive built = SmallArchive();
  const size_t table = built.base + built.tableOffset;
  // Stream count: 4 GiB of records does not fit in the file (nor in 32 bits
  // for the second value).
  for (uint32_t count : {0x07FFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu, 3u}) {
    SBuiltArchive damaged = built;
    storage_test::Put32At(damaged.bytes, table, count);
    storage_test::FixTableCheck(damaged);
    EXPECT_FALSE(OpenWatched(damaged)) << count;
    // One record more than written reads the first checkpoint as a record.
    EXPECT_EQ(archive_.GetFailure(), count == 3 ? EStorageFailure::BadRecordVersion : EStorageFailure::OutsideFile)
        << count;
  }
  // Checkpoint count of the first record.
  for (uint32_t count : {0x0FFFFFFFu, 0xFFFFFFFFu, 1000u}) {
    SBuiltArchive damaged = built;
    storage_test::Put32At(damaged.bytes, table + 4 + 28, count);
    storage_test::FixTableCheck(damaged);
    EXPECT_FALSE(OpenWatched(damaged)) << count;
    EXPECT_EQ(archive_.GetFailure(), EStorageFailure::OutsideFile) << count;
  }
  // Table offset beyond the file.
  SBuiltArchive far = built;
  storage_test::Put32At(far.bytes, far.base + 4, uint32_t(far.bytes.size()));
  EXPECT_FALSE(OpenWatched(far));
  EXPECT_EQ(archive_.GetFailure(), EStorageFailure::OutsideFile);
}

TEST_F(StorageDamageTest, Version1CountBeyondTheFileFails) {
  CArchiveWriter writer;
  writer.SetVersion(1);
  writer.AddStream(2, {1, 2, 3});
  SBuiltArchive built = writer.Build();
  storage_test::Put32At(built.bytes, built.base + built.tableOffset, 4000);
  EXPECT_FALSE(OpenWatched(built));
  EXPECT_EQ(archive_.GetFailure(), EStorageFailure::OutsideFile);
}

enum class EOpenDamage { HeaderWord, TableCount, BaseAtTheEnd };

struct SOpenCase {
  const char* name;
  uint32_t version;  // of the archive written
  EOpenDamage damage;
  size_t at;         // HeaderWord: from the base
  uint32_t value;
  EStorageFailure failure;
};

// Header values no writer writes, and an archive whose base lies at the end
// of the file.
TEST_F(StorageDamageTest, OpenNamesTheHeaderValueItRefuses) {
  const SOpenCase cases[] = {
      {"version 3", 2, EOpenDamage::HeaderWord, 0, 3, EStorageFailure::UnknownVersion},
      {"version 0", 1, EOpenDamage::HeaderWord, 0, 0, EStorageFailure::UnknownVersion},
      {"version 1 header kind 2", 1, EOpenDamage::HeaderWord, 3228 + 8, 2, EStorageFailure::BadHeader},
      {"version 1 table of 4097 streams", 1, EOpenDamage::TableCount, 0, 4097, EStorageFailure::TooManyStreams},
      {"base at the end of the file", 2, EOpenDamage::BaseAtTheEnd, 0, 0, EStorageFailure::OutsideFile},
  };
  for (const SOpenCase& c : cases) {
    CArchiveWriter writer;
    writer.SetVersion(c.version);
    writer.AddStream(2, {1, 2, 3});
    SBuiltArchive built = writer.Build();
    if (c.damage == EOpenDamage::HeaderWord) storage_test::Put32At(built.bytes, built.base + c.at, c.value);
    if (c.damage == EOpenDamage::TableCount)
      storage_test::Put32At(built.bytes, built.base + built.tableOffset, c.value);
    if (c.damage == EOpenDamage::BaseAtTheEnd) built.base = uint32_t(built.bytes.size());
    EXPECT_FALSE(OpenBuilt(built)) << c.name;
    EXPECT_EQ(archive_.GetFailure(), c.failure) << c.name;
  }
  // A second open of an open archive is refused, and leaves it open.
  ASSERT_TRUE(OpenBuilt(SmallArchive()));
  EXPECT_FALSE(archive_.Open(&disk_.File(), 0));
  EXPECT_EQ(archive_.GetFailure(), EStorageFailure::AlreadyOpen);
  EXPECT_TRUE(archive_.IsOpen());
}

struct SChainCase {
  const char* name;
  int chunk;        // chunk of stream 0 to damage
  int field;        // 4: length, 8: next
  int64_t value;    // new value; negative: an offset relative to the chunk's own
};

class StorageChainDamage : public StorageDamageTest, public ::testing::WithParamInterface<SChainCase> {};

TEST_P(StorageChainDamage, BrokenChainFailsTheRead) {
  const SChainCase& c = GetParam();
  CArchiveWriter writer;
  SStreamOptions options;
  options.chunkSizes = {100, 0, 100};
  writer.AddStream(2, storage_test::SampleBytes(300, 42), options);
  writer.AddStream(3, storage_test::SampleBytes(50, 43));
  SBuiltArchive built = writer.Build();
  ASSERT_EQ(built.streams[0].chunks.size(), 4u);
  const uint32_t own = built.streams[0].chunks[c.chunk].offset;
  uint32_t value = 0;
  if (c.value == -1) value = own;                                   // link to itself
  if (c.value == -2) value = built.streams[0].chunks[0].offset;     // link back
  if (c.value == -3) value = uint32_t(built.bytes.size());          // beyond the file
  if (c.value == -4) value = uint32_t(built.bytes.size()) - own;    // data past the end
  if (c.value >= 0) value = uint32_t(c.value);
  storage_test::Put32At(built.bytes, built.base + own + c.field, value);
  ASSERT_TRUE(OpenBuilt(built));
  std::vector<uint8_t> data;
  EXPECT_FALSE(storage_test::ReadStream(archive_, 0, data)) << c.name;
  EXPECT_FALSE(storage_test::ReadStored(archive_, 0, data)) << c.name;
  EXPECT_FALSE(archive_.VerifyStream(0, nullptr)) << c.name;
  EXPECT_FALSE(CStorageFileVerifier::Verify(archive_)) << c.name;
  // The other stream is untouched.
  EXPECT_TRUE(storage_test::ReadStream(archive_, 1, data)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Chains, StorageChainDamage,
                         ::testing::Values(SChainCase{"link to itself", 1, 8, -1},
                                           SChainCase{"link back to the first chunk", 2, 8, -2},
                                           SChainCase{"link beyond the file", 0, 8, -3},
                                           SChainCase{"link into the table", 2, 8, 0x7FFFFFF0},
                                           SChainCase{"data past the end of the file", 2, 4, -4},
                                           SChainCase{"huge data length", 0, 4, 0xFFFFFFF0}));

TEST_F(StorageDamageTest, FirstChunkOutsideTheFileFailsTheOpenOfTheStream) {
  SBuiltArchive built = SmallArchive();
  const size_t record = built.base + built.tableOffset + 4;
  for (uint32_t offset : {0u, 1u, uint32_t(built.bytes.size()), 0xFFFFFFF0u}) {
    SBuiltArchive damaged = built;
    storage_test::Put32At(damaged.bytes, record + 8, offset);
    storage_test::FixTableCheck(damaged);
    ASSERT_TRUE(OpenBuilt(damaged)) << offset;
    EXPECT_EQ(archive_.OpenStream(2), nullptr) << offset;
    EXPECT_EQ(archive_.VerifyStream(0, nullptr), offset == 0) << offset;  // offset 0: no data, nothing to check
    CStorageStream* other = archive_.OpenStream(3);
    EXPECT_NE(other, nullptr);
    archive_.CloseStream(other);
  }
}

TEST_F(StorageDamageTest, CheckpointsOutOfOrderRefuseTheStream) {
  const SBuiltArchive built = SmallArchive();
  ASSERT_TRUE(OpenBuilt(built));
  ASSERT_GE(archive_.GetStreamInfo(0).checkpointCount, 2u);
  const size_t checkpoints = built.base + built.tableOffset + 4 + 32 * built.streams.size();
  struct SCase {
    size_t field;  // of the first checkpoint record of stream 0
    uint32_t value;
  };
  const uint32_t second = built.streams[0].checkpoints[1].logical;
  const SCase cases[] = {{0, 0}, {0, second}, {0, second + 1}, {0, 0xFFFFFFFF}, {4, 0xFFFFFFF0}};
  for (const SCase& c : cases) {
    SBuiltArchive damaged = built;
    storage_test::Put32At(damaged.bytes, checkpoints + c.field, c.value);
    storage_test::FixTableCheck(damaged);
    ASSERT_TRUE(OpenBuilt(damaged));
    EXPECT_EQ(archive_.OpenStream(2), nullptr) << c.field << " " << c.value;
  }
}

TEST_F(StorageDamageTest, CheckpointNamingABadChunkFailsAtTheRestart) {
  const SBuiltArchive built = SmallArchive();
  const size_t checkpoints = built.base + built.tableOffset + 4 + 32 * built.streams.size();
  const uint32_t firstLogical = built.streams[0].checkpoints[0].logical;
  struct SCase {
    size_t field;
    uint32_t value;
  };
  const SCase cases[] = {{8, 0}, {8, 3}, {8, uint32_t(built.bytes.size())}, {12, 0xFFFF}};
  for (const SCase& c : cases) {
    SBuiltArchive damaged = built;
    storage_test::Put32At(damaged.bytes, checkpoints + c.field, c.value);
    storage_test::FixTableCheck(damaged);
    ASSERT_TRUE(OpenBuilt(damaged));
    CStorageStream* stream = archive_.OpenStream(2);
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> data(200);
    uint32_t done = 0;
    EXPECT_FALSE(stream->ReadFiltered(data.data(), 200, &done) && done == 200) << c.field << " " << c.value;
    EXPECT_LE(done, firstLogical);
    archive_.CloseStream(stream);
  }
}

TEST_F(StorageDamageTest, Version1StreamRunningPastTheFileFailsTheRead) {
  CArchiveWriter writer;
  writer.SetVersion(1);
  testkit::SMetainformation meta;
  meta.method = 0;
  writer.SetMetainformation(meta);
  writer.AddStream(2, storage_test::SampleBytes(100, 44));
  SBuiltArchive built = writer.Build();
  storage_test::Put32At(built.bytes, built.base + built.tableOffset + 4 + 12, 0xFFFFFF00);  // stored size
  ASSERT_TRUE(OpenBuilt(built));
  std::vector<uint8_t> data;
  EXPECT_FALSE(storage_test::ReadStored(archive_, archive_.FindStreamIndex(2), data));
  EXPECT_FALSE(storage_test::ReadStream(archive_, archive_.FindStreamIndex(2), data));
}

// Opens prefixes of the archive at its base and reads everything that can
// be read: streams whose stored bytes lie wholly inside the prefix read back
// correctly, the others fail; nothing crashes. Every prefix from denseFrom
// on (and below 16) is tried, and every 61st between (the inside of the version 1
// header region, which the open does not read).
void SweepPrefixes(const SBuiltArchive& built, const std::vector<std::vector<uint8_t>>& expected,
                   size_t denseFrom = 0) {
  CArchiveOnDisk disk;
  std::vector<size_t> ends;
  for (const testkit::SStreamLayout& s : built.streams) {
    size_t end = s.offset + s.storedSize;
    for (const testkit::SChunkLayout& c : s.chunks) end = std::max<size_t>(end, c.offset + 16 + c.length);
    ends.push_back(built.base + end);
  }
  for (size_t length = 0; length <= built.bytes.size(); length += (length >= 16 && length + 61 < denseFrom) ? 61 : 1) {
    std::vector<uint8_t> prefix(built.bytes.begin(), built.bytes.begin() + length);
    ASSERT_TRUE(disk.Write(prefix));
    uint32_t base = 0;
    EXPECT_EQ(FindStorageTrailer(&disk.File(), &base), length == built.bytes.size()) << length;
    CStorageFile archive;
    if (!archive.Open(&disk.File(), built.base)) {
      // Whatever is cut off, the open finds something past the end.
      EXPECT_EQ(archive.GetFailure(), EStorageFailure::OutsideFile) << length;
      continue;
    }
    CStorageFileMetainformation meta;
    meta.Read(archive);
    CStorageFileVerifier::Verify(archive);
    for (size_t i = 0; i < built.streams.size(); ++i) {
      const int index = archive.FindStreamIndex(built.streams[i].id);
      ASSERT_GE(index, 0);
      std::vector<uint8_t> data;
      const bool whole = length >= ends[i];
      EXPECT_EQ(storage_test::ReadStream(archive, index, data, {333}), whole) << length << " " << i;
      if (whole) {
        EXPECT_EQ(data, expected[i]) << length << " " << i;
      }
    }
  }
}

TEST(StorageTruncation, EveryPrefixOfAVersion2Archive) {
  CArchiveWriter writer;
  writer.SetInterleave(50);
  SStreamOptions options;
  options.compression = ECompression::Zlib;
  options.checkpointInterval = 100;
  options.writeSize = 40;
  std::vector<std::vector<uint8_t>> expected = {storage_test::SampleBytes(300, 45), storage_test::SampleBytes(60, 46)};
  writer.AddStream(2, expected[0], options);
  options.compression = ECompression::None;
  writer.AddStream(3, expected[1], options);
  SBuiltArchive built = writer.Build();
  SweepPrefixes(built, expected);
}

TEST(StorageTruncation, EveryPrefixOfVersion1Archives) {
  for (bool chunked : {false, true}) {
    CArchiveWriter writer;
    writer.SetVersion(1);
    testkit::SV1Options v1;
    v1.chunked = chunked;
    writer.SetV1Options(v1);
    writer.SetInterleave(chunked ? 30 : 0);
    testkit::SMetainformation meta;
    meta.method = 0;
    writer.SetMetainformation(meta);
    std::vector<std::vector<uint8_t>> expected = {storage_test::SampleBytes(120, 47), storage_test::SampleBytes(70, 48),
                                                  storage_test::SampleBytes(40, 49)};
    writer.AddStream(2, expected[0]);
    writer.AddStream(3, expected[1]);
    writer.AddStream(6, expected[2]);  // always bzip2
    // Dense from the last fields of region A on: header flags, tables, data.
    const SBuiltArchive built = writer.Build();
    SweepPrefixes(built, expected, built.base + 3200);
  }
}

}  // namespace
