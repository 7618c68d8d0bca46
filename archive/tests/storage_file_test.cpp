// The container: opening versions 1 and 2, chunks, checkpoints, raw reads
// and CRC checks.

#include "archive/storage_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/storage_format.h"
#include "archive/storage_stream.h"
#include "archive/tests/storage_test_util.h"

namespace {

using storage_test::CArchiveOnDisk;
using testkit::CArchiveWriter;
using testkit::SBuiltArchive;
using testkit::SStreamOptions;

// Fixture for the container tests. One archive object is reused for all opens within a test, so a
// test that loops over variants also checks that nothing of the previous archive survives into the
// next open.
class StorageFileTest : public ::testing::Test {
 protected:
  // Closes first because Open refuses an archive that is already open, which would make the second
  // call in a test fail for the wrong reason. A false result can also mean that the file could not
  // be written, since Open is then not tried.
  bool OpenBuilt(const SBuiltArchive& built) {
    archive_.Close();
    return disk_.Write(built.bytes) && archive_.Open(&disk_.File(), built.base);
  }

  // Declared before archive_, so it is destroyed after it: the file handed to Open outlives the
  // archive that reads from it.
  CArchiveOnDisk disk_;
  CStorageFile archive_;
};

// A table offset of zero means that there is no table at all. That is a valid archive with no
// streams, not a damaged one, and looking up a stream in it gives null.
TEST_F(StorageFileTest, Version2WithTableOffsetZeroOpensEmpty) {
  CArchiveWriter writer;
  writer.SetNoTable(true);
  ASSERT_TRUE(OpenBuilt(writer.Build()));
  EXPECT_EQ(archive_.GetVersion(), 2u);
  EXPECT_EQ(archive_.GetStreamCount(), 0);
  EXPECT_TRUE(archive_.IsChunked());
  EXPECT_EQ(archive_.OpenStream(2), nullptr);
}

// Unlike the case above, a table is written here and its offset is nonzero; it just holds no
// records. Both forms must open with a stream count of 0.
TEST_F(StorageFileTest, Version2WithEmptyTableOpens) {
  CArchiveWriter writer;
  SBuiltArchive built = writer.Build();
  ASSERT_NE(built.tableOffset, 0u);
  ASSERT_TRUE(OpenBuilt(built));
  EXPECT_EQ(archive_.GetStreamCount(), 0);
}

// The refused second open must leave the loaded table alone, so the count is still 1 after it.
// Only Close drops the rows, and then the same object can open the same file again.
TEST_F(StorageFileTest, SecondOpenWhileOpenFailsAndCloseAllowsReopen) {
  CArchiveWriter writer;
  writer.AddStream(2, {9, 8, 7});
  SBuiltArchive built = writer.Build();
  ASSERT_TRUE(OpenBuilt(built));
  EXPECT_FALSE(archive_.Open(&disk_.File(), built.base));
  EXPECT_EQ(archive_.GetStreamCount(), 1);
  EXPECT_TRUE(archive_.Close());
  EXPECT_FALSE(archive_.IsOpen());
  EXPECT_EQ(archive_.GetStreamCount(), 0);
  EXPECT_TRUE(archive_.Open(&disk_.File(), built.base));
}

// The three settings are made before the open and must be gone after it. A caller therefore has to
// set the method, the encrypt switch and the password after opening, not before.
TEST_F(StorageFileTest, OpenResetsMethodSwitchAndPassword) {
  CArchiveWriter writer;
  SBuiltArchive built = writer.Build();
  archive_.SetDefaultMethod(2);
  archive_.SetEncryptSwitch(true);
  ASSERT_TRUE(archive_.SetPassword(u"secret"));
  ASSERT_TRUE(OpenBuilt(built));
  EXPECT_EQ(archive_.GetDefaultMethod(), 0u);
  EXPECT_FALSE(archive_.GetEncryptSwitch());
  EXPECT_TRUE(archive_.GetPassword().IsEmpty());
}

// The units of the password buffer from index from to its capacity.
std::vector<uint16_t> UnitsFrom(const char16_t* units, int from, int capacity) {
  // Copies the units as uint16_t so that they compare directly with a vector filled with 0xBABA.
  // It reads past the string's terminator on purpose, up to the capacity, because old password
  // text would linger there.
  return std::vector<uint16_t>(units + from, units + capacity);
}

// Follows a single buffer through a shorter password, an open and a wipe. The pointer taken at the
// start is used until the end, so the test relies on the archive keeping the same allocation and
// overwriting it in place, not releasing it.
TEST_F(StorageFileTest, PasswordBufferIsWipedWholeBySetPasswordOpenAndWipe) {
  ASSERT_TRUE(archive_.SetPassword(u"a much longer secret"));
  const char16_t* units = archive_.GetPassword().GetString();
  const int capacity = archive_.GetPassword().GetCapacity();
  // The first password has 20 characters, so a smaller capacity would mean that the buffer does
  // not hold it whole.
  ASSERT_GE(capacity, 20);
  // A copy taken by a caller is its own: the archive's buffer is not shared.
  const CString copy = archive_.GetPassword();
  ASSERT_NE(copy.GetString(), units);

  // A shorter password reuses the buffer; the old tail is overwritten.
  ASSERT_TRUE(archive_.SetPassword(u"short"));
  // If the buffer had been replaced instead of reused, units would point to the old one and the
  // checks below would prove nothing.
  ASSERT_EQ(archive_.GetPassword().GetString(), units);
  EXPECT_EQ(std::u16string(archive_.GetPassword().GetString()), u"short");
  // "short" takes units 0 to 4 and its terminator unit 5, so the filler must run from unit 6 to
  // the capacity.
  EXPECT_EQ(UnitsFrom(units, 6, capacity), std::vector<uint16_t>(capacity - 6, 0xBABA));

  ASSERT_TRUE(OpenBuilt(CArchiveWriter().Build()));
  EXPECT_TRUE(archive_.GetPassword().IsEmpty());
  // An empty string needs only the terminator in unit 0, so everything from unit 1 on must be
  // filler.
  EXPECT_EQ(UnitsFrom(units, 1, capacity), std::vector<uint16_t>(capacity - 1, 0xBABA));

  ASSERT_TRUE(archive_.SetPassword(u"again"));
  archive_.WipePassword();
  EXPECT_TRUE(archive_.GetPassword().IsEmpty());
  EXPECT_EQ(archive_.GetPassword().GetString()[0], 0);
  EXPECT_EQ(UnitsFrom(units, 1, capacity), std::vector<uint16_t>(capacity - 1, 0xBABA));
  // Wiping reaches only the archive's own buffer. The copy made before still holds the first
  // password, so whoever takes a copy has to clear it.
  EXPECT_EQ(std::u16string(copy.GetString()), u"a much longer secret");
}

// 0x02000000 is 2 with its bytes in reverse order, so a version word of the wrong byte order is
// refused as well. Each pass overwrites the same word, which keeps the cases independent.
TEST_F(StorageFileTest, UnknownVersionFails) {
  CArchiveWriter writer;
  SBuiltArchive built = writer.Build();
  for (uint32_t version : {0u, 3u, 0x02000000u}) {
    storage_test::Put32At(built.bytes, built.base, version);
    EXPECT_FALSE(OpenBuilt(built)) << version;
    EXPECT_EQ(archive_.GetStreamCount(), 0);
  }
}

TEST_F(StorageFileTest, StreamRecordVersionOtherThan2Fails) {
  CArchiveWriter writer;
  writer.AddStream(2, {1});
  SBuiltArchive built = writer.Build();
  // The record starts 4 bytes into the table, after the stream count, and its first word is the
  // version. The table check is renewed afterwards; otherwise the open would fail on the check
  // even if the record version were ignored.
  storage_test::Put32At(built.bytes, built.base + built.tableOffset + 4, 1);
  storage_test::FixTableCheck(built);
  EXPECT_FALSE(OpenBuilt(built));
}

// With an interval of 100, the 260 byte stream gets checkpoints at 100 and 200, the 10 byte stream
// none and the 130 byte stream one at 100, three in all. They lie in one list shared by all
// streams, and each row names its part by first index and count.
TEST_F(StorageFileTest, Version2RowsAndCheckpointsAreLoadedInTableOrder) {
  CArchiveWriter writer;
  SStreamOptions small;
  small.checkpointInterval = 100;
  small.writeSize = 50;
  writer.AddStream(2, storage_test::SampleBytes(260, 1), small);
  writer.AddStream(3, storage_test::SampleBytes(10, 2));
  writer.AddStream(4, storage_test::SampleBytes(130, 3), small);
  SBuiltArchive built = writer.Build();
  ASSERT_TRUE(OpenBuilt(built));
  ASSERT_EQ(archive_.GetStreamCount(), 3);
  ASSERT_EQ(archive_.GetCheckpointCount(), 3);
  // The second stream has no checkpoints, yet its first index is 2, the place where its own would
  // begin. It equals the third stream's index, so firstCheckpoint means something only together
  // with checkpointCount.
  const uint32_t firsts[3] = {0, 2, 2};
  for (int i = 0; i < 3; ++i) {
    const CStorageFile::SFullStreamInfo& row = archive_.GetStreamInfo(i);
    const testkit::SStreamLayout& layout = built.streams[i];
    EXPECT_EQ(row.id, layout.id);
    EXPECT_EQ(row.offset, layout.offset);
    EXPECT_EQ(row.logicalSize, layout.logicalSize);
    EXPECT_EQ(row.storedSize, layout.storedSize);
    EXPECT_EQ(row.crc, layout.crc);
    EXPECT_EQ(row.checkpointCount, layout.checkpoints.size());
    EXPECT_EQ(row.firstCheckpoint, firsts[i]);
  }
  EXPECT_EQ(archive_.GetCheckpointInfo(2).streamIndex, 2u);
  EXPECT_EQ(archive_.GetCheckpointInfo(2).logical, 100u);
  EXPECT_EQ(archive_.GetCheckpointInfo(1).logical, 200u);
}

struct SV1CountCase {
  uint32_t count;
  bool inSecondTable;
  bool opens;
};

class StorageFileV1Count : public StorageFileTest, public ::testing::WithParamInterface<SV1CountCase> {};

// Tries the limit from both sides for each table: 4096 records open, 4097 are refused. The streams
// carry no data, so only the number of records can decide the result.
TEST_P(StorageFileV1Count, RecordLimitIs4096PerTable) {
  const SV1CountCase& c = GetParam();
  CArchiveWriter writer;
  writer.SetVersion(1);
  testkit::SV1Options v1;
  v1.secondTable = c.inSecondTable;
  writer.SetV1Options(v1);
  SStreamOptions none;
  none.noData = true;
  none.inSecondTable = c.inSecondTable;
  for (uint32_t i = 0; i < c.count; ++i) writer.AddStream(1000 + i, {}, none);
  EXPECT_EQ(OpenBuilt(writer.Build()), c.opens);
  // A version 1 archive lists two rows more than were added, one for STREAM_ID_V1_HEADER and one
  // for STREAM_ID_V1_CONTENT_FLAGS: 4096 written streams give 4098. After a refused open no rows
  // remain, not even those two.
  EXPECT_EQ(archive_.GetStreamCount(), c.opens ? int(c.count) + 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, StorageFileV1Count,
                         ::testing::Values(SV1CountCase{4096, false, true}, SV1CountCase{4097, false, false},
                                           SV1CountCase{4096, true, true}, SV1CountCase{4097, true, false}));

// Kinds 0 and 1 are accepted, anything above is refused. Kind 0 opens without a content flags row,
// so code that looks for that row must expect a negative index.
TEST_F(StorageFileTest, Version1RegionBKinds) {
  for (uint32_t kind : {0u, 1u, 2u, 0xFFFFFFFFu}) {
    CArchiveWriter writer;
    writer.SetVersion(1);
    testkit::SV1Options v1;
    v1.regionBKind = kind;
    writer.SetV1Options(v1);
    writer.AddStream(2, {5, 6, 7});
    const bool opens = OpenBuilt(writer.Build());
    EXPECT_EQ(opens, kind <= 1) << kind;
    if (!opens) continue;
    EXPECT_GE(archive_.FindStreamIndex(STREAM_ID_V1_HEADER), 0);
    EXPECT_EQ(archive_.FindStreamIndex(STREAM_ID_V1_CONTENT_FLAGS) >= 0, kind == 1);
    std::vector<uint8_t> data;
    ASSERT_TRUE(storage_test::ReadStream(archive_, archive_.FindStreamIndex(2), data));
    EXPECT_EQ(data, (std::vector<uint8_t>{5, 6, 7}));
  }
}

// Version 1 rows get their flags from the stream id and the archive's metainformation. The two
// header rows have 0x81; ids 6 to 9 and 257 have 0x84; ids 2 and 259 have 0xA4, which is 0x84 with
// bit 0x20 added.
TEST_F(StorageFileTest, Version1FlagsFollowTheArchiveFlags) {
  CArchiveWriter writer;
  writer.SetVersion(1);
  writer.SetPassword(u"pw");
  testkit::SMetainformation meta;
  meta.method = 1;
  meta.encrypted = true;
  writer.SetMetainformation(meta);
  for (uint32_t id : {2u, 6u, 7u, 8u, 9u, 257u, 259u}) writer.AddStream(id, {1, 2});
  ASSERT_TRUE(OpenBuilt(writer.Build()));
  EXPECT_EQ(archive_.GetStreamInfo(archive_.FindStreamIndex(STREAM_ID_V1_HEADER)).flags, 0x81u);
  EXPECT_EQ(archive_.GetStreamInfo(archive_.FindStreamIndex(STREAM_ID_V1_CONTENT_FLAGS)).flags, 0x81u);
  // The header region begins right after the 4 byte version word. The content flags begin at 3240,
  // just behind the kind word at 3236.
  EXPECT_EQ(archive_.GetStreamInfo(archive_.FindStreamIndex(STREAM_ID_V1_HEADER)).offset, 4u);
  EXPECT_EQ(archive_.GetStreamInfo(archive_.FindStreamIndex(STREAM_ID_V1_CONTENT_FLAGS)).offset, 3240u);
  for (uint32_t id : {6u, 7u, 8u, 9u, 257u}) EXPECT_EQ(archive_.GetStreamInfo(archive_.FindStreamIndex(id)).flags, 0x84u);
  for (uint32_t id : {2u, 259u}) EXPECT_EQ(archive_.GetStreamInfo(archive_.FindStreamIndex(id)).flags, 0xA4u);
}

TEST_F(StorageFileTest, Version1SecondTableIsReadOnlyWithItsFlag) {
  CArchiveWriter writer;
  writer.SetVersion(1);
  testkit::SV1Options v1;
  v1.secondTable = true;
  writer.SetV1Options(v1);
  SStreamOptions second;
  second.inSecondTable = true;
  writer.AddStream(2, {1});
  writer.AddStream(3, {2, 2}, second);
  SBuiltArchive built = writer.Build();
  ASSERT_TRUE(OpenBuilt(built));
  EXPECT_GE(archive_.FindStreamIndex(3), 0);
  std::vector<uint8_t> data;
  ASSERT_TRUE(storage_test::ReadStream(archive_, archive_.FindStreamIndex(3), data));
  EXPECT_EQ(data, (std::vector<uint8_t>{2, 2}));

  // Without header flag bit 1 the offset does not count.
  storage_test::Put32At(built.bytes, built.base + kV1HeaderFlagsOffset, 0);
  // Stream 3's record and data are still in the file; only the flags word has changed. Its row
  // must vanish while stream 2, listed in the first table, stays.
  ASSERT_TRUE(OpenBuilt(built));
  EXPECT_LT(archive_.FindStreamIndex(3), 0);
  EXPECT_GE(archive_.FindStreamIndex(2), 0);
}

TEST_F(StorageFileTest, ThreeChunkStreamWithEmptyChunkReadsAsConcatenation) {
  for (uint32_t interleave : {0u, 3u}) {
    CArchiveWriter writer;
    writer.SetInterleave(interleave);
    SStreamOptions chunks;
    // Asks for a chunk of 5 bytes and an empty one; the remaining 35 of the 40 bytes form the
    // third chunk when nothing is interleaved.
    chunks.chunkSizes = {5, 0};
    std::vector<uint8_t> data = storage_test::SampleBytes(40, 4);
    writer.AddStream(2, data, chunks);
    writer.AddStream(3, storage_test::SampleBytes(9, 5));
    SBuiltArchive built = writer.Build();
    // Interleaving cuts the rest into one chunk per turn.
    if (interleave == 0) {
      ASSERT_EQ(built.streams[0].chunks.size(), 3u);
    } else {
      ASSERT_GT(built.streams[0].chunks.size(), 3u);
    }
    EXPECT_EQ(built.streams[0].chunks[1].length, 0u);
    ASSERT_TRUE(OpenBuilt(built));
    std::vector<uint8_t> stored, decoded;
    ASSERT_TRUE(storage_test::ReadStored(archive_, 0, stored));
    EXPECT_EQ(stored, data);
    ASSERT_TRUE(storage_test::ReadStream(archive_, 0, decoded, {1, 2, 3}));
    EXPECT_EQ(decoded, data);
    ASSERT_TRUE(storage_test::ReadStream(archive_, 1, decoded));
    EXPECT_EQ(decoded, storage_test::SampleBytes(9, 5));
  }
}

// The chain starts with three empty chunks, so even the first byte is reached only after following
// three links. A reader that took a length of 0 for the end of the stream would return nothing.
TEST_F(StorageFileTest, RunsOfEmptyChunksAreCrossed) {
  CArchiveWriter writer;
  SStreamOptions chunks;
  chunks.chunkSizes = {0, 0, 0, 4, 0, 0, 3, 0};
  const std::vector<uint8_t> data = storage_test::SampleBytes(12, 9);
  writer.AddStream(2, data, chunks);
  SBuiltArchive built = writer.Build();
  // Eight listed chunks hold 7 bytes, and a ninth takes the remaining 5 of the 12.
  ASSERT_EQ(built.streams[0].chunks.size(), 9u);
  ASSERT_TRUE(OpenBuilt(built));
  std::vector<uint8_t> read;
  ASSERT_TRUE(storage_test::ReadStored(archive_, 0, read));
  EXPECT_EQ(read, data);
  ASSERT_TRUE(storage_test::ReadStream(archive_, 0, read, {5}));
  EXPECT_EQ(read, data);
  EXPECT_TRUE(archive_.VerifyStream(0, nullptr));
}

// The walk's position is kept in the archive's row, not in the caller's variables, so the order of
// calls matters: GetNextCheckpoint names a checkpoint, and the SeekToCheckpoint after it lands
// there. With 250 bytes and an interval of 100 the stops are 100 and 200.
TEST_F(StorageFileTest, CheckpointWalkOfAStreamWithTwoCheckpoints) {
  CArchiveWriter writer;
  SStreamOptions options;
  options.compression = testkit::ECompression::Zlib;
  options.checkpointInterval = 100;
  options.writeSize = 100;
  writer.AddStream(2, storage_test::SampleBytes(250, 6), options);
  SBuiltArchive built = writer.Build();
  const std::vector<testkit::SCheckpointLayout>& cps = built.streams[0].checkpoints;
  ASSERT_EQ(cps.size(), 2u);
  ASSERT_TRUE(OpenBuilt(built));
  CStorageStream* stream = archive_.OpenStream(2);  // sets the row's cursor to the stream start
  ASSERT_NE(stream, nullptr);
  // Starting at 99 shows that the zeros expected below were really written by the call.
  uint32_t logical = 99, raw = 99, next = 0;
  // Before any GetNextCheckpoint the position is the start of the stream, reported as 0 and 0
  // although no checkpoint record exists for it.
  EXPECT_TRUE(archive_.SeekToCheckpoint(0, &logical, &raw));
  EXPECT_EQ(logical, 0u);
  EXPECT_EQ(raw, 0u);
  const uint32_t expected[2] = {cps[0].logical, cps[1].logical};
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(archive_.GetNextCheckpoint(0, &next));
    EXPECT_EQ(next, expected[k]);
    ASSERT_TRUE(archive_.SeekToCheckpoint(0, &logical, &raw));
    EXPECT_EQ(logical, cps[k].logical);
    EXPECT_EQ(raw, cps[k].raw);
    EXPECT_EQ(archive_.GetStreamInfo(0).chunkOffset, cps[k].chunkOffset);
    EXPECT_EQ(archive_.GetStreamInfo(0).rawPosition, cps[k].offsetInChunk);
  }
  // Past the last checkpoint the call still succeeds and gives the logical size, 250, as the next
  // stop. Repeating it changes nothing, so a caller must compare with the size to see the end.
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(archive_.GetNextCheckpoint(0, &next));
    EXPECT_EQ(next, 250u);
  }
  archive_.CloseStream(stream);
}

// Cases 1 and 2 hold the same wrong CRC and differ only in the flag that turns the check off.
// VerifyStream takes a table index, not an id, so index 5 is out of range after five streams and
// fails.
TEST_F(StorageFileTest, VerifyStreamHonoursCrcFlagAndEmptyOffsets) {
  struct SCase {
    SStreamOptions options;
    bool good;
  };
  SCase cases[5];
  cases[0].good = true;
  cases[1].options.crc = 0x12345678;
  cases[1].good = false;
  cases[2].options.crc = 0x12345678;
  cases[2].options.noCrc = true;
  cases[2].good = true;
  cases[3].options.noData = true;
  cases[3].good = true;
  cases[4].options.crc = 1;
  cases[4].good = true;  // id 0 is never checked
  CArchiveWriter writer;
  for (int i = 0; i < 5; ++i) writer.AddStream(i == 4 ? 0 : 10 + i, storage_test::SampleBytes(300, i), cases[i].options);
  ASSERT_TRUE(OpenBuilt(writer.Build()));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(archive_.VerifyStream(i, nullptr), cases[i].good) << i;
  EXPECT_FALSE(archive_.VerifyStream(5, nullptr));
  EXPECT_EQ(archive_.GetStreamInfo(2).flags & STREAM_FLAG_NO_CRC, STREAM_FLAG_NO_CRC);
}

// Keeps the arguments of each progress call and can ask for a stop. The call is recorded before
// the limit is tested, so with stopAfter 2 the first call returns true, the second false, and both
// are in the list.
class CRecordingVerifyCallback : public CStorageFile::IVerifyCallback {
 public:
  bool OnVerifyProgress(uint32_t id, uint32_t storedSize, uint32_t done) override {
    calls.push_back({id, storedSize, done});
    return calls.size() < stopAfter;
  }
  std::vector<std::array<uint32_t, 3>> calls;
  size_t stopAfter = SIZE_MAX;
};

// 0x280000 bytes are 2.5 MiB, hence reports at 1 MiB, 2 MiB and the end. The interleave of 100000
// does not divide a mebibyte, so the marks fall inside chunks and must not depend on chunk ends.
TEST_F(StorageFileTest, VerifyStreamReportsEveryMebibyteAndCanBeStopped) {
  CArchiveWriter writer;
  writer.SetInterleave(100000);
  writer.AddStream(2, storage_test::SampleBytes(0x280000, 7));
  writer.AddStream(3, storage_test::SampleBytes(1000, 8));
  writer.AddStream(4, {});
  ASSERT_TRUE(OpenBuilt(writer.Build()));
  CRecordingVerifyCallback callback;
  ASSERT_TRUE(archive_.VerifyStream(0, &callback));
  ASSERT_EQ(callback.calls.size(), 3u);
  EXPECT_EQ(callback.calls[0], (std::array<uint32_t, 3>{2, 0x280000, 0x100000}));
  EXPECT_EQ(callback.calls[1], (std::array<uint32_t, 3>{2, 0x280000, 0x200000}));
  EXPECT_EQ(callback.calls[2], (std::array<uint32_t, 3>{2, 0x280000, 0x280000}));
  CRecordingVerifyCallback empty;
  ASSERT_TRUE(archive_.VerifyStream(2, &empty));
  ASSERT_EQ(empty.calls.size(), 1u);
  // An empty stream still gives one report, with size and progress 0, so a caller hears of each
  // verified stream at least once.
  EXPECT_EQ(empty.calls[0], (std::array<uint32_t, 3>{4, 0, 0}));
  CRecordingVerifyCallback stopping;
  stopping.stopAfter = 2;
  // A stop by the callback also returns false, though the data is good. The caller has to remember
  // that it stopped the check to tell this from a CRC failure.
  EXPECT_FALSE(archive_.VerifyStream(0, &stopping));
  EXPECT_EQ(stopping.calls.size(), 2u);
}

TEST_F(StorageFileTest, ReadRawStreamReadsOnlyRawStreams) {
  CArchiveWriter writer;
  writer.SetVersion(1);
  testkit::SMetainformation meta;
  meta.method = 0;
  writer.SetMetainformation(meta);
  writer.AddStream(2, {1, 2, 3});
  SBuiltArchive built = writer.Build();
  ASSERT_TRUE(OpenBuilt(built));
  // Ten bytes larger than the region, so that done shows the read ending at the region's size and
  // not at the buffer's.
  std::vector<uint8_t> region(kV1RegionASize + 10, 0xEE);
  uint32_t done = 0;
  ASSERT_TRUE(archive_.ReadRawStream(STREAM_ID_V1_HEADER, region.data(), uint32_t(region.size()), &done));
  EXPECT_EQ(done, kV1RegionASize);
  EXPECT_TRUE(std::equal(region.begin(), region.begin() + kV1RegionASize, built.bytes.begin() + built.base + 4));
  ASSERT_TRUE(archive_.ReadRawStream(STREAM_ID_V1_CONTENT_FLAGS, region.data(), 8, &done));
  EXPECT_EQ(done, 8u);
  // Stream 2 exists but is not a raw stream, and id 77 does not exist; both are refused in the
  // same way.
  EXPECT_FALSE(archive_.ReadRawStream(2, region.data(), 100, &done));
  EXPECT_FALSE(archive_.ReadRawStream(77, region.data(), 100, &done));
}

TEST_F(StorageFileTest, ChunkHeaderWithWrongMagicIsRefused) {
  CArchiveWriter writer;
  writer.AddStream(2, {1, 2, 3});
  SBuiltArchive built = writer.Build();
  ASSERT_TRUE(OpenBuilt(built));
  uint32_t length = 0, next = 0;
  const uint32_t chunk = built.streams[0].chunks[0].offset;
  ASSERT_TRUE(archive_.ReadChunkHeader(chunk, &length, &next));
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(next, 0u);
  // A chunk header has 16 bytes: length at 4, link at 8, and fixed words at 0 and 12. One bit is
  // flipped in the first and last byte of each fixed word, in a fresh copy each time, so both
  // words must be compared in full.
  for (size_t at : {0u, 3u, 12u, 15u}) {
    SBuiltArchive damaged = built;
    damaged.bytes[built.base + chunk + at] ^= 0x01;
    // The open does not look at chunk headers, so it still succeeds. The damage shows only when
    // the header is read, which OpenStream does for the first chunk.
    ASSERT_TRUE(OpenBuilt(damaged));
    EXPECT_FALSE(archive_.ReadChunkHeader(chunk, &length, &next)) << at;
    EXPECT_EQ(archive_.OpenStream(2), nullptr) << at;
  }
}

}  // namespace
