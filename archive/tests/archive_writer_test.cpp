// The test archive writer itself, checked against the format rules with the
// codecs directly (not through the reader).

#include "testkit/archive_writer.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/tests/storage_test_util.h"

namespace {

using testkit::CArchiveWriter;
using testkit::ECompression;
using testkit::SBuiltArchive;
using testkit::SStreamOptions;

// Decodes one complete zlib stream. The length goes in as the capacity and comes back as the size
// produced, so a segment longer than expected fails in uncompress and a shorter one shows in the
// size of the result.
std::vector<uint8_t> Inflate(const uint8_t* data, size_t size, size_t expected) {
  std::vector<uint8_t> out(expected);
  uLongf length = uLongf(expected);
  EXPECT_EQ(uncompress(out.data(), &length, data, uLong(size)), Z_OK);
  out.resize(length);
  return out;
}

TEST(ArchiveWriter, CheckpointsAtTheFirstWriteBoundaryAfterEveryMebibyte) {
  for (uint32_t writeSize : {100000u, 0x10000u, 77777u}) {
    CArchiveWriter writer;
    SStreamOptions options;
    options.writeSize = writeSize;
    writer.AddStream(2, storage_test::SampleBytes(0x340000, 50), options);
    const SBuiltArchive built = writer.Build();
    std::vector<uint32_t> expected;
    for (uint32_t k = 1; k * 0x100000u < 0x340000u; ++k) {
      // Rounds k MiB up to a multiple of the write size. With writes of 100000 the first mebibyte,
      // 1048576, gives 1100000; with writes of 0x10000 the mebibyte is itself a boundary and stays
      // as it is.
      const uint32_t boundary = (k * 0x100000u + writeSize - 1) / writeSize * writeSize;
      // A boundary at or past the end of the data would start an empty segment, so none is
      // expected there.
      if (boundary < 0x340000u) expected.push_back(boundary);
    }
    std::vector<uint32_t> actual;
    for (const testkit::SCheckpointLayout& cp : built.streams[0].checkpoints) actual.push_back(cp.logical);
    EXPECT_EQ(actual, expected) << writeSize;
  }
}

// The bzip2 call takes a non-const source pointer, hence the copy of the input. As in Inflate, the
// length is capacity on entry and produced size on return.
std::vector<uint8_t> Bunzip(const uint8_t* data, size_t size, size_t expected) {
  std::vector<uint8_t> out(expected);
  std::vector<uint8_t> in(data, data + size);
  unsigned int length = unsigned(expected);
  EXPECT_EQ(BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &length,
                                       reinterpret_cast<char*>(in.data()), unsigned(size), 0, 0),
            BZ_OK);
  out.resize(length);
  return out;
}

class ArchiveWriterSegments : public ::testing::TestWithParam<ECompression> {};

TEST_P(ArchiveWriterSegments, EverySegmentDecodesOnItsOwn) {
  const std::vector<uint8_t> data = storage_test::SampleBytes(0x250000, 51);
  CArchiveWriter writer;
  SStreamOptions options;
  options.compression = GetParam();
  writer.AddStream(2, data, options);
  const testkit::SStreamLayout s = writer.Build().streams[0];
  // 0x250000 bytes are a little over 2.3 MiB, so the marks at one and two MiB each give a
  // checkpoint and the data falls into three segments.
  ASSERT_EQ(s.checkpoints.size(), 2u);
  // With 0 in front and the total sizes at the back, segment k spans entries k to k + 1 in both
  // lists, and the first and last segments need no special case.
  std::vector<uint32_t> logical = {0}, raw = {0};
  for (const auto& cp : s.checkpoints) {
    logical.push_back(cp.logical);
    raw.push_back(cp.raw);
  }
  logical.push_back(s.logicalSize);
  raw.push_back(s.storedSize);
  for (size_t k = 0; k + 1 < logical.size(); ++k) {
    const auto decode = GetParam() == ECompression::Zlib ? Inflate : Bunzip;
    // A one-shot decoder has no history, so it fails if a segment depends on codec state from the
    // one before.
    const std::vector<uint8_t> segment =
        decode(s.stored.data() + raw[k], raw[k + 1] - raw[k], logical[k + 1] - logical[k]);
    // This compares only as many bytes as were decoded, so a short segment would pass without the
    // size check that follows.
    EXPECT_TRUE(std::equal(segment.begin(), segment.end(), data.begin() + logical[k])) << k;
    EXPECT_EQ(segment.size(), logical[k + 1] - logical[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, ArchiveWriterSegments, ::testing::Values(ECompression::Zlib, ECompression::Bzip2));

TEST(ArchiveWriter, EncryptedSegmentsArePaddedToWholeBlocks) {
  for (ECompression compression : {ECompression::None, ECompression::Bzip2}) {
    CArchiveWriter writer;
    writer.SetPassword(u"pw");
    SStreamOptions options;
    options.compression = compression;
    options.encrypt = true;
    // A small interval makes several segments out of 333 bytes. By the write boundary rule the
    // first would end at 120, which is not a multiple of 16, so uncompressed data needs padding as
    // well.
    options.checkpointInterval = 100;
    options.writeSize = 30;
    writer.AddStream(2, storage_test::SampleBytes(333, 52), options);
    const testkit::SStreamLayout s = writer.Build().streams[0];
    ASSERT_FALSE(s.checkpoints.empty());
    for (const auto& cp : s.checkpoints) EXPECT_EQ(cp.raw % 16, 0u);
    EXPECT_EQ(s.storedSize % 16, 0u);
    // Both cases carry 0x20, and bzip2 adds 0x04.
    EXPECT_EQ(s.flags, compression == ECompression::None ? 0x20u : 0x24u);
  }
  // 20 bytes of plaintext are stored as 32.
  CArchiveWriter writer;
  writer.SetPassword(u"pw");
  SStreamOptions options;
  options.encrypt = true;
  writer.AddStream(2, std::vector<uint8_t>(20, 7), options);
  EXPECT_EQ(writer.Build().streams[0].storedSize, 32u);
}

TEST(ArchiveWriter, OutputIsDeterministic) {
  // Each call starts from a new writer, so a time stamp, random bytes or uninitialised padding in
  // the output would make the two results differ.
  auto build = [] {
    CArchiveWriter writer;
    writer.SetPassword(u"pw");
    writer.SetInterleave(1000);
    SStreamOptions options;
    options.compression = ECompression::Bzip2;
    options.encrypt = true;
    writer.AddStream(2, storage_test::SampleBytes(30000, 53), options);
    writer.AddStream(3, storage_test::SampleBytes(3000, 54));
    writer.SetMetainformation(testkit::SMetainformation{});
    writer.SetComment(u"Vor dem Update");
    return writer.Build().bytes;
  };
  EXPECT_EQ(build(), build());
}

TEST(ArchiveWriter, ChunkLinksLeadToHigherOffsetsAndStreamsInterleave) {
  CArchiveWriter writer;
  writer.SetInterleave(500);
  writer.AddStream(2, storage_test::SampleBytes(2000, 55));
  writer.AddStream(3, storage_test::SampleBytes(1200, 56));
  const SBuiltArchive built = writer.Build();
  for (const testkit::SStreamLayout& s : built.streams) {
    for (size_t k = 0; k < s.chunks.size(); ++k) {
      // Chunk offsets count from the archive's base, not from the start of the bytes. The header
      // read here holds a tag at 0, the payload length at 4, the next chunk's offset at 8 and a
      // second tag at 12.
      const size_t at = built.base + s.chunks[k].offset;
      EXPECT_EQ(std::string(built.bytes.begin() + at, built.bytes.begin() + at + 4), "STCN");
      EXPECT_EQ(std::string(built.bytes.begin() + at + 12, built.bytes.begin() + at + 16), "sfst");
      EXPECT_EQ(storage_test::Get32At(built.bytes, at + 4), s.chunks[k].length);
      const uint32_t next = storage_test::Get32At(built.bytes, at + 8);
      // A link of 0 ends the chain.
      EXPECT_EQ(next, k + 1 < s.chunks.size() ? s.chunks[k + 1].offset : 0u);
      if (next != 0) {
        // Links that only lead forward cannot form a loop.
        EXPECT_GT(next, s.chunks[k].offset);
      }
    }
  }
  // Stream 3 ends first; stream 2's last pieces then grow one chunk.
  EXPECT_EQ(built.streams[1].chunks.size(), 3u);
  // In turns of 500 bytes, stream 3 is used up after 500, 500 and 200. Stream 2 has then given
  // 1500, and its remaining 500 form the fourth chunk.
  EXPECT_EQ(built.streams[0].chunks.size(), 4u);
  EXPECT_EQ(built.streams[0].chunks.back().length, 500u);
}

TEST(ArchiveWriter, CommentStreamHoldsCountTextAndNul) {
  CArchiveWriter writer;
  writer.SetComment(u"Hi");
  const testkit::SStreamLayout s = writer.Build().streams[0];
  EXPECT_EQ(s.id, 270u);
  // The count is a little-endian 32-bit number of UTF-16 units without the NUL, here 2, although
  // the two NUL bytes are stored: 4 + 4 + 2 = 10 bytes.
  EXPECT_EQ(s.stored, (std::vector<uint8_t>{2, 0, 0, 0, 'H', 0, 'i', 0, 0, 0}));
}

TEST(ArchiveWriter, Bit2IndexesInvertTheSlotMapping) {
  for (uint32_t slot = 0; slot < testkit::kContentFlagCount; ++slot) {
    const uint32_t index = testkit::Bit2IndexForSlot(slot);
    EXPECT_GE(index, 1u);
    EXPECT_LE(index, 18u);
    // Comparing with the lower slots covers each pair once. Distinct indexes within 1 to 18 mean
    // that no two slots share one.
    for (uint32_t other = 0; other < slot; ++other) EXPECT_NE(testkit::Bit2IndexForSlot(other), index);
  }
}

}  // namespace
