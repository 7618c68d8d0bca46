// Decoded archive streams: filters chosen by flags and archive settings,
// round trips through the test writer, restarts at checkpoints.

#include "archive/storage_stream.h"

#include <gtest/gtest.h>

#include <tuple>

#include "archive/storage_file.h"
#include "archive/storage_format.h"
#include "archive/tests/storage_test_util.h"

namespace {

using storage_test::CArchiveOnDisk;
using testkit::CArchiveWriter;
using testkit::ECheckpointChunk;
using testkit::ECompression;
using testkit::SBuiltArchive;
using testkit::SStreamOptions;

constexpr uint32_t kBigSize = 0x350000;  // over 3 MiB: three checkpoints
const char16_t kPassword[] = u"Geheim-\u00e4\u00f6\u00fc";

// Holds one archive on disk and the reader opened on it. The reader works on the file object
// inside disk_, so archive_ is declared last and destroyed first, while that file still exists.
class StorageStreamTest : public ::testing::Test {
 protected:
  // Closes the reader before Write, because Write closes and reopens the very file object the
  // reader was opened on. A test can therefore call this in a loop, once per archive. The archive
  // is opened at built.base, so it need not start at byte 0.
  bool OpenBuilt(const SBuiltArchive& built) {
    archive_.Close();
    return disk_.Write(built.bytes) && archive_.Open(&disk_.File(), built.base);
  }

  CArchiveOnDisk disk_;
  CStorageFile archive_;
};

// Reads the stream in the given way and compares with the expected bytes.
void ExpectSkipsAcrossSegments(CStorageFile& archive, int index, const std::vector<uint8_t>& expected) {
  CStorageStream* stream = archive.OpenStreamByIndex(index);
  ASSERT_NE(stream, nullptr);
  // Pairs of bytes to read and bytes to skip. With the 0x350000 bytes the caller passes, the first
  // pair ends at 1000 + 1572864 = 1573864, beyond 1 MiB, the third at 2627448, beyond 2 MiB, and
  // the fifth at 2889694, which leaves 583714 bytes for the final read across 3 MiB.
  const uint32_t plan[][2] = {{1000, 0x180000}, {5000, 1}, {7, 0x100000}, {3, 0x0FFFF}, {100, 0x30000}};
  uint32_t at = 0;
  for (const auto& step : plan) {
    std::vector<uint8_t> piece(step[0]);
    uint32_t done = 0;
    ASSERT_TRUE(stream->ReadFiltered(piece.data(), step[0], &done));
    ASSERT_EQ(done, step[0]);
    ASSERT_TRUE(std::equal(piece.begin(), piece.end(), expected.begin() + at)) << at;
    at += step[0];
    ASSERT_TRUE(stream->Skip(step[1])) << at;
    at += step[1];
  }
  std::vector<uint8_t> rest(expected.size() - at);
  uint32_t done = 0;
  ASSERT_TRUE(stream->ReadFiltered(rest.data(), uint32_t(rest.size()), &done));
  EXPECT_EQ(done, rest.size());
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), expected.begin() + at));
  // Nothing is left, so even a skip of one byte has to be refused.
  EXPECT_FALSE(stream->Skip(1));
  archive.CloseStream(stream);
}

class StorageStreamRoundTrip : public StorageStreamTest,
                               public ::testing::WithParamInterface<std::tuple<ECompression, bool>> {};

TEST_P(StorageStreamRoundTrip, DecodesWholeInOddPiecesAndWithSkips) {
  const auto [compression, encrypt] = GetParam();
  CArchiveWriter writer;
  writer.SetPassword(kPassword);
  // Interleaving splits stream 0 into several chunks, so reads have to follow the chain of chunks
  // as well as the checkpoints.
  writer.SetInterleave(300001);
  SStreamOptions options;
  options.compression = compression;
  options.encrypt = encrypt;
  options.writeSize = 100000;
  const std::vector<uint8_t> big = storage_test::SampleBytes(kBigSize, 11);
  const std::vector<uint8_t> other = storage_test::SampleBytes(0x120000, 12);
  writer.AddStream(2, big, options);
  writer.AddStream(3, other, options);
  SBuiltArchive built = writer.Build();
  // Guards the test itself: without three checkpoints and more than two chunks, the reads below
  // could pass without crossing a restart or a chunk change.
  ASSERT_EQ(built.streams[0].checkpoints.size(), 3u);
  ASSERT_GT(built.streams[0].chunks.size(), 2u);
  ASSERT_TRUE(OpenBuilt(built));
  archive_.SetPassword(kPassword);

  std::vector<uint8_t> data;
  ASSERT_TRUE(storage_test::ReadStream(archive_, 0, data));
  EXPECT_TRUE(data == big);
  // The sizes are used in turn and add up to 1069644 per round. Three rounds make 3208932 of the
  // 3473408 bytes; in the fourth the last piece is cut from 1000003 to the 194835 bytes that
  // remain. Tiny and huge pieces thus follow each other directly.
  ASSERT_TRUE(storage_test::ReadStream(archive_, 0, data, {1, 7, 4093, 65537, 3, 1000003}));
  EXPECT_TRUE(data == big);
  ASSERT_TRUE(storage_test::ReadStream(archive_, 1, data, {4099}));
  EXPECT_TRUE(data == other);
  ExpectSkipsAcrossSegments(archive_, 0, big);
  EXPECT_TRUE(archive_.VerifyStream(0, nullptr));
  EXPECT_TRUE(archive_.VerifyStream(1, nullptr));
}

INSTANTIATE_TEST_SUITE_P(AllCodecs, StorageStreamRoundTrip,
                         ::testing::Combine(::testing::Values(ECompression::None, ECompression::Zlib,
                                                              ECompression::Bzip2),
                                            ::testing::Bool()));

class StorageStreamBoundary : public StorageStreamTest, public ::testing::WithParamInterface<ECheckpointChunk> {};

// Checks that a checkpoint on the border of two chunks is found whichever chunk it names: the one
// that ends there, the empty one on the border or the one that starts there.
TEST_P(StorageStreamBoundary, CheckpointOnAChunkBoundaryIsFollowed) {
  SStreamOptions options;
  options.compression = ECompression::Zlib;
  options.checkpointInterval = 1000;
  options.writeSize = 500;
  const std::vector<uint8_t> data = storage_test::SampleBytes(3700, 13);
  // The compressed positions of the checkpoints are known only after a build, so a probe archive
  // is built first. Its positions then serve as chunk sizes, which works because the same data and
  // options compress to the same bytes in the second build.
  CArchiveWriter probe;
  probe.AddStream(2, data, options);
  const testkit::SStreamLayout first = probe.Build().streams[0];
  ASSERT_EQ(first.checkpoints.size(), 3u);
  // Chunks that end exactly at every checkpoint, with an empty chunk there.
  uint32_t previous = 0;
  for (const testkit::SCheckpointLayout& cp : first.checkpoints) {
    // Raw positions become sizes by subtracting the one before. Checkpoints at raw 400, 900 and
    // 1300, say, give the list 400, 0, 500, 0, 400, 0, and the bytes after the last checkpoint go
    // into a seventh chunk.
    options.chunkSizes.push_back(cp.raw - previous);
    options.chunkSizes.push_back(0);
    previous = cp.raw;
  }
  CArchiveWriter writer;
  writer.SetCheckpointChunk(GetParam());
  writer.AddStream(2, data, options);
  SBuiltArchive built = writer.Build();
  const testkit::SStreamLayout& stream = built.streams[0];
  for (size_t k = 0; k < stream.checkpoints.size(); ++k) {
    const testkit::SCheckpointLayout& cp = stream.checkpoints[k];
    // Each checkpoint k has two entries in the size list, so chunk 2k ends at it, 2k + 1 is empty
    // and 2k + 2 starts there. For k = 1 these are chunks 2, 3 and 4.
    const testkit::SChunkLayout& named = stream.chunks[GetParam() == ECheckpointChunk::EndingChunk ? 2 * k
                                                       : GetParam() == ECheckpointChunk::EmptyChunk ? 2 * k + 1
                                                                                                     : 2 * k + 2];
    EXPECT_EQ(cp.chunkOffset, named.offset);
    EXPECT_EQ(cp.offsetInChunk, GetParam() == ECheckpointChunk::EndingChunk ? named.length : 0u);
  }
  ASSERT_TRUE(OpenBuilt(built));
  std::vector<uint8_t> read;
  ASSERT_TRUE(storage_test::ReadStream(archive_, 0, read));
  EXPECT_EQ(read, data);
  ASSERT_TRUE(storage_test::ReadStream(archive_, 0, read, {13}));
  EXPECT_EQ(read, data);
  CStorageStream* s = archive_.OpenStream(2);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->Skip(2500));
  uint8_t byte = 0;
  uint32_t done = 0;
  ASSERT_TRUE(s->ReadFiltered(&byte, 1, &done));
  EXPECT_EQ(byte, data[2500]);
  archive_.CloseStream(s);
}

INSTANTIATE_TEST_SUITE_P(Choices, StorageStreamBoundary,
                         ::testing::Values(ECheckpointChunk::EndingChunk, ECheckpointChunk::EmptyChunk,
                                           ECheckpointChunk::NextChunk));

TEST_F(StorageStreamTest, OpeningAnOpenRowFailsUntilItIsClosed) {
  CArchiveWriter writer;
  const std::vector<uint8_t> data = storage_test::SampleBytes(5000, 14);
  writer.AddStream(2, data);
  ASSERT_TRUE(OpenBuilt(writer.Build()));
  CStorageStream* first = archive_.OpenStream(2);
  ASSERT_NE(first, nullptr);
  std::vector<uint8_t> half(2500);
  uint32_t done = 0;
  ASSERT_TRUE(first->ReadFiltered(half.data(), 2500, &done));
  // Id 2 is row 0, so both ways of opening meet the same open row and are refused.
  EXPECT_EQ(archive_.OpenStream(2), nullptr);
  EXPECT_EQ(archive_.OpenStreamByIndex(0), nullptr);
  // A CRC check runs on its own cursor and leaves the reader where it was.
  EXPECT_TRUE(archive_.VerifyStream(0, nullptr));
  std::vector<uint8_t> rest(2500);
  done = 0;
  // The refused opens must not have moved the reader either: it goes on at byte 2500.
  ASSERT_TRUE(first->ReadFiltered(rest.data(), 2500, &done));
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), data.begin() + 2500));
  archive_.CloseStream(first);
  CStorageStream* again = archive_.OpenStream(2);
  EXPECT_NE(again, nullptr);
  archive_.CloseStream(again);
}

TEST_F(StorageStreamTest, FiltersFollowFlagsAndArchiveSettings) {
  struct SCase {
    uint32_t flags;
    uint32_t method;
    bool encryptSwitch;
    int filters;
  };
  // Flags 0x04 and 0x08 add one filter between them, so 0x0C also gives 1. Flag 0x02 adds one only
  // when the default method is not 0, and 0x10 only when the switch is on; 0x20 adds one even with
  // the switch off. Thus 0x12 with method 2 and the switch on gives 1 + 1 = 2, as does 0x28.
  const SCase cases[] = {
      {0x00, 2, false, 0}, {0x08, 0, false, 1}, {0x04, 0, false, 1}, {0x0C, 0, false, 1},
      {0x02, 0, false, 0}, {0x02, 1, false, 1}, {0x02, 2, false, 1}, {0x20, 0, false, 1},
      {0x10, 0, false, 0}, {0x10, 0, true, 1},  {0x28, 0, false, 2}, {0x12, 2, true, 2},
  };
  CArchiveWriter writer;
  writer.AddStream(2, {1, 2, 3});
  ASSERT_TRUE(OpenBuilt(writer.Build()));
  for (const SCase& c : cases) {
    archive_.SetDefaultMethod(c.method);
    archive_.SetEncryptSwitch(c.encryptSwitch);
    archive_.SetPassword(u"pw");
    // Flags live in the table row; the container only reads them, so the
    // test archive is rewritten for each case.
    CArchiveWriter flagged;
    SStreamOptions options;
    options.flags = c.flags;
    flagged.AddStream(2, {1, 2, 3}, options);
    ASSERT_TRUE(OpenBuilt(flagged.Build()));
    archive_.SetDefaultMethod(c.method);
    archive_.SetEncryptSwitch(c.encryptSwitch);
    archive_.SetPassword(u"pw");
    // The filters are chained when the stream is opened, so the settings must be in place by now,
    // and the count can be checked without reading.
    CStorageStream* stream = archive_.OpenStream(2);
    ASSERT_NE(stream, nullptr) << c.flags;
    EXPECT_EQ(stream->GetFilterCount(), c.filters) << c.flags << " " << c.method;
    archive_.CloseStream(stream);
  }
}

// Flag 0x02 says that a stream is compressed but leaves the codec to the archive: default method 1
// stands for bzip2 and 2 for zlib.
TEST_F(StorageStreamTest, DefaultMethodSelectsTheCodecOfFlag02) {
  for (uint32_t method : {1u, 2u}) {
    CArchiveWriter writer;
    SStreamOptions options;
    // The codec that writes and the flag in the row are set separately, so a reader that ignored
    // the default method would pick the wrong decoder in one of the two turns.
    options.compression = method == 1 ? ECompression::Bzip2 : ECompression::Zlib;
    options.flags = STREAM_FLAG_COMPRESSED_DEFAULT;
    const std::vector<uint8_t> data = storage_test::SampleBytes(20000, 15);
    writer.AddStream(2, data, options);
    ASSERT_TRUE(OpenBuilt(writer.Build()));
    archive_.SetDefaultMethod(method);
    std::vector<uint8_t> read;
    ASSERT_TRUE(storage_test::ReadStream(archive_, 0, read)) << method;
    EXPECT_EQ(read, data);
  }
}

TEST_F(StorageStreamTest, DefaultMethodAbove2OpensNoStream) {
  CArchiveWriter writer;
  writer.AddStream(2, {1});
  writer.AddStream(3, {2});
  ASSERT_TRUE(OpenBuilt(writer.Build()));
  // A method above 2 blocks both ids; setting 0 again is enough to open a stream, with no new Open
  // of the archive.
  archive_.SetDefaultMethod(3);
  EXPECT_EQ(archive_.OpenStream(2), nullptr);
  EXPECT_EQ(archive_.OpenStream(3), nullptr);
  archive_.SetDefaultMethod(0);
  CStorageStream* stream = archive_.OpenStream(3);
  EXPECT_NE(stream, nullptr);
  archive_.CloseStream(stream);
}

TEST_F(StorageStreamTest, EncryptSwitchDecidesFlag10) {
  CArchiveWriter writer;
  writer.SetPassword(u"pw");
  SStreamOptions options;
  options.compression = ECompression::Zlib;
  options.encrypt = true;
  options.flags = STREAM_FLAG_ZLIB | STREAM_FLAG_ENCRYPT_DEFAULT;
  const std::vector<uint8_t> data = storage_test::SampleBytes(3000, 16);
  writer.AddStream(2, data, options);
  ASSERT_TRUE(OpenBuilt(writer.Build()));
  archive_.SetPassword(u"pw");
  std::vector<uint8_t> read;
  // The password is already set, so the switch alone makes the difference. While it is off, zlib
  // receives encrypted bytes and the read fails.
  EXPECT_FALSE(storage_test::ReadStream(archive_, 0, read));
  archive_.SetEncryptSwitch(true);
  ASSERT_TRUE(storage_test::ReadStream(archive_, 0, read));
  EXPECT_EQ(read, data);
}

// Without a password the open still succeeds, but the chain holds only the zlib filter. It
// receives encrypted bytes, so the failure appears at the first read.
TEST_F(StorageStreamTest, EncryptedStreamWithoutPasswordGetsNoDecryption) {
  CArchiveWriter writer;
  writer.SetPassword(u"pw");
  SStreamOptions options;
  options.compression = ECompression::Zlib;
  options.encrypt = true;
  writer.AddStream(2, storage_test::SampleBytes(3000, 17), options);
  ASSERT_TRUE(OpenBuilt(writer.Build()));
  CStorageStream* stream = archive_.OpenStream(2);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetFilterCount(), 1);
  uint8_t byte = 0;
  uint32_t done = 0;
  EXPECT_FALSE(stream->ReadFiltered(&byte, 1, &done));
  archive_.CloseStream(stream);
}

TEST_F(StorageStreamTest, UnknownIdAndIdZeroGiveNull) {
  CArchiveWriter writer;
  // A row with id 0 exists, so the null for id 0 comes from the id itself and not from a failed
  // search.
  writer.AddStream(0, {1});
  writer.AddStream(2, {1});
  ASSERT_TRUE(OpenBuilt(writer.Build()));
  EXPECT_EQ(archive_.OpenStream(0), nullptr);
  EXPECT_EQ(archive_.OpenStream(99), nullptr);
  EXPECT_EQ(archive_.OpenStreamByIndex(2), nullptr);
  EXPECT_EQ(archive_.OpenStreamByIndex(-1), nullptr);
  archive_.CloseStream(nullptr);
}

TEST_F(StorageStreamTest, RestartKeepsBufferedBytesWhenTheCheckpointLiesAhead) {
  CArchiveWriter writer;
  SStreamOptions options;
  options.checkpointInterval = 100;
  options.writeSize = 100;
  const std::vector<uint8_t> data = storage_test::SampleBytes(300, 18);
  writer.AddStream(2, data, options);
  ASSERT_TRUE(OpenBuilt(writer.Build()));
  CStorageStream* stream = archive_.OpenStream(2);
  ASSERT_NE(stream, nullptr);
  std::vector<uint8_t> read(300);
  uint32_t done = 0;
  ASSERT_TRUE(stream->ReadFiltered(read.data(), 100, &done));
  EXPECT_EQ(stream->GetBufferedBytes(), 200u);  // one refill took all stored bytes
  // The checkpoint lies at raw 100, which is where reading stands. The 200 buffered bytes all come
  // after it, so they are still valid and nothing has to be read again.
  ASSERT_TRUE(stream->RestartAtCheckpoint(true));
  EXPECT_EQ(stream->GetBufferedBytes(), 200u);
  EXPECT_EQ(stream->GetRawPosition(), 100u);
  EXPECT_EQ(stream->GetPosition(), 100u);
  EXPECT_EQ(archive_.GetStreamInfo(0).rawPosition, 300u);  // cursor behind the buffered bytes
  done = 0;
  ASSERT_TRUE(stream->ReadFiltered(read.data(), 200, &done));
  EXPECT_TRUE(std::equal(read.begin(), read.begin() + 100, data.begin() + 100));
  archive_.CloseStream(stream);
}

TEST_F(StorageStreamTest, RestartDropsTheBufferWhenFiltersReadBeyondTheCheckpoint) {
  CArchiveWriter writer;
  SStreamOptions options;
  options.compression = ECompression::Zlib;
  options.checkpointInterval = 1000;
  options.writeSize = 1000;
  const std::vector<uint8_t> data = storage_test::SampleBytes(3000, 19);
  writer.AddStream(2, data, options);
  SBuiltArchive built = writer.Build();
  const uint32_t raw1 = built.streams[0].checkpoints[0].raw;
  ASSERT_TRUE(OpenBuilt(built));
  // The filters' own reading: whole segments would not touch the buffer.
  archive_.SetWholeSegmentDecoding(false);
  CStorageStream* stream = archive_.OpenStream(2);
  ASSERT_NE(stream, nullptr);
  std::vector<uint8_t> read(1000);
  uint32_t done = 0;
  ASSERT_TRUE(stream->ReadFiltered(read.data(), 1000, &done));
  ASSERT_GT(stream->GetRawPosition(), raw1);  // zlib took its input in one piece
  // The input already taken includes bytes of the next segment, so the remaining buffer starts too
  // late to be used. The restart empties it and moves back to raw1.
  ASSERT_TRUE(stream->RestartAtCheckpoint(true));
  EXPECT_EQ(stream->GetBufferedBytes(), 0u);
  EXPECT_EQ(stream->GetRawPosition(), raw1);
  done = 0;
  ASSERT_TRUE(stream->ReadFiltered(read.data(), 1000, &done));
  EXPECT_TRUE(std::equal(read.begin(), read.end(), data.begin() + 1000));
  archive_.CloseStream(stream);
}

TEST_F(StorageStreamTest, EmptyStreamOpensAndReadsNothing) {
  CArchiveWriter writer;
  writer.AddStream(2, {});
  ASSERT_TRUE(OpenBuilt(writer.Build()));
  CStorageStream* stream = archive_.OpenStream(2);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetLength(), 0u);
  uint8_t byte = 0;
  uint32_t done = 0;
  // At the end of a stream a read of one byte is a failure, not a success with 0 bytes.
  EXPECT_FALSE(stream->ReadFiltered(&byte, 1, &done));
  EXPECT_EQ(done, 0u);
  archive_.CloseStream(stream);
}

// The test sets neither a default method nor the switch on the reader, so codec and encryption
// must come from the archive's own metainformation. Both layouts are tried, one with chunks and
// one without.
TEST_F(StorageStreamTest, Version1ArchiveDecodesWithItsHeaderFlags) {
  for (bool chunked : {false, true}) {
    CArchiveWriter writer;
    writer.SetVersion(1);
    testkit::SV1Options v1;
    v1.chunked = chunked;
    writer.SetV1Options(v1);
    writer.SetInterleave(chunked ? 700 : 0);
    writer.SetPassword(u"pw");
    testkit::SMetainformation meta;
    meta.method = 1;
    meta.encrypted = true;
    writer.SetMetainformation(meta);
    const std::vector<uint8_t> volume = storage_test::SampleBytes(50000, 20);
    const std::vector<uint8_t> cards = storage_test::SampleBytes(3000, 21);
    writer.AddStream(2, volume);
    writer.AddStream(257, cards);
    ASSERT_TRUE(OpenBuilt(writer.Build()));
    EXPECT_EQ(archive_.IsChunked(), chunked);
    archive_.SetPassword(u"pw");
    std::vector<uint8_t> read;
    ASSERT_TRUE(storage_test::ReadStream(archive_, archive_.FindStreamIndex(2), read, {777}));
    EXPECT_EQ(read, volume);
    ASSERT_TRUE(storage_test::ReadStream(archive_, archive_.FindStreamIndex(257), read));
    EXPECT_EQ(read, cards);
  }
}

}  // namespace
