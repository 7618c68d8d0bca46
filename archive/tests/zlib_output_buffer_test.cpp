// The zlib filter decodes ahead into its own buffer: reads of any size see
// the same bytes, and a fault fails the same read as decoding straight into
// the caller's memory did.
#include <gtest/gtest.h>

#include <vector>

#include "archive/tests/stream_test_util.h"
#include "archive/zlib_filter.h"
#include "testkit/memory_stream.h"

using archive_test::Bytes;
using archive_test::PatternBytes;
using testkit::CMemoryStream;

namespace {

// Reads the stream in pieces of size bytes until a read fails or n bytes
// arrived; *failedAt gets the offset of the failed read (n when none).
Bytes ReadInPieces(CJyxStream& stream, uint32_t n, uint32_t size, uint32_t* failedAt) {
  Bytes out;
  std::vector<uint8_t> piece(size);
  *failedAt = n;
  while (out.size() < n) {
    const uint32_t want = n - uint32_t(out.size()) < size ? n - uint32_t(out.size()) : size;
    uint32_t done = 0;
    if (!stream.ReadFiltered(piece.data(), want, &done) || done != want) {
      *failedAt = uint32_t(out.size());
      break;
    }
    out.insert(out.end(), piece.begin(), piece.begin() + want);
  }
  return out;
}

class ZlibPieceSize : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ZlibPieceSize, SameBytesAcrossOutputBuffers) {
  const Bytes data = PatternBytes(200000, 9);  // several output buffers
  CMemoryStream stream(archive_test::ZlibCompress(data), uint32_t(data.size()));
  ASSERT_TRUE(stream.AddFilter(new CZlibStreamFilter(false)));
  uint32_t failedAt = 0;
  EXPECT_EQ(ReadInPieces(stream, uint32_t(data.size()), GetParam(), &failedAt), data);
  EXPECT_EQ(failedAt, data.size());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZlibPieceSize,
                         ::testing::Values(1u, 257u, 1024u, CZlibStreamFilter::kOutputSize - 1,
                                           CZlibStreamFilter::kOutputSize, CZlibStreamFilter::kOutputSize + 1,
                                           200000u));

TEST(ZlibOutputBuffer, BadChecksumFailsThePieceThatEndsTheData) {
  const Bytes data = PatternBytes(5000, 10);
  Bytes packed = archive_test::ZlibCompress(data);
  packed.back() ^= 0x01;  // the Adler-32 after the data no longer fits
  CMemoryStream stream(packed, uint32_t(data.size()));
  ASSERT_TRUE(stream.AddFilter(new CZlibStreamFilter(false)));
  uint32_t failedAt = 0;
  const Bytes out = ReadInPieces(stream, uint32_t(data.size()), 1024, &failedAt);
  EXPECT_EQ(failedAt, 4096u);
  EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 4096));
}

TEST(ZlibOutputBuffer, BadChecksumFailsOneRead) {
  const Bytes data = PatternBytes(5000, 10);
  Bytes packed = archive_test::ZlibCompress(data);
  packed.back() ^= 0x01;
  CMemoryStream stream(packed, uint32_t(data.size()));
  ASSERT_TRUE(stream.AddFilter(new CZlibStreamFilter(false)));
  Bytes out(data.size());
  uint32_t done = 0;
  EXPECT_FALSE(stream.ReadFiltered(out.data(), uint32_t(out.size()), &done));
  EXPECT_EQ(done, 0u);
}

TEST(ZlibOutputBuffer, TruncatedInputHandsOutWhatWasDecodedThenFails) {
  const Bytes data = PatternBytes(150000, 11);
  Bytes packed = archive_test::ZlibCompress(data);
  packed.resize(packed.size() / 2);
  CMemoryStream stream(packed, uint32_t(data.size()));
  ASSERT_TRUE(stream.AddFilter(new CZlibStreamFilter(false)));
  uint32_t failedAt = 0;
  const Bytes out = ReadInPieces(stream, uint32_t(data.size()), 1024, &failedAt);
  ASSERT_LT(failedAt, data.size());
  EXPECT_GT(failedAt, 0u);
  EXPECT_EQ(out, Bytes(data.begin(), data.begin() + failedAt));
  uint8_t byte = 0;
  uint32_t done = 0;
  EXPECT_FALSE(stream.ReadFiltered(&byte, 1, &done));
  EXPECT_EQ(done, 0u);
}

}  // namespace
