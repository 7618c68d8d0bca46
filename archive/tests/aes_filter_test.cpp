/*
 * Runs the AES read filter on its own, under a stream, and below a zlib filter, comparing what
 * comes out with known plaintext. The tests encrypt pattern bytes with one password, put the
 * result into a memory or segmented stream and read it back through the filters. A stream is told
 * its logical length apart from its stored bytes, and that length is what cuts off the zero
 * padding of the last block. Filters are added from the reader's side down, so the one added last
 * works on the stored bytes.
 */
#include "archive/aes_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "archive/tests/stream_test_util.h"
#include "archive/zlib_filter.h"
#include "testkit/memory_stream.h"
#include "testkit/param_name.h"

using archive_test::Bytes;
using archive_test::CSegmentedStream;
using archive_test::PatternBytes;
using testkit::CMemoryStream;

namespace {

const char16_t kPassword[] = u"Kennwort";

// Makes a single ReadFiltered call, so a short read counts as not ok even when the call itself
// succeeds. The result is cut to the count reported, which lets a test compare partial output too.
Bytes ReadExactly(CJyxStream& stream, uint32_t n, bool* ok) {
  Bytes out(n);
  uint32_t done = 0;
  *ok = stream.ReadFiltered(out.data(), n, &done) && done == n;
  out.resize(done);
  return out;
}

TEST(AesFilter, TwentyBytesStoredAsThirtyTwo) {
  const Bytes plain = PatternBytes(20, 1);
  const Bytes stored = archive_test::AesEncrypt(plain, kPassword);
  ASSERT_EQ(stored.size(), 32u);
  // 20 bytes round up to two blocks of 16, so 32 are stored while readers see a length of 20.
  CMemoryStream stream(stored, 20);
  ASSERT_TRUE(stream.AddFilter(new CAESStreamFilter(false, kPassword)));
  bool ok = false;
  EXPECT_EQ(ReadExactly(stream, 20, &ok), plain);
  EXPECT_TRUE(ok);
  uint8_t more = 0;
  uint32_t done = 0;
  EXPECT_FALSE(stream.ReadFiltered(&more, 1, &done));  // the 12 zero bytes stay hidden
}

TEST(AesFilter, PieceEndingInsideBlockFails) {
  // 8200 stored bytes: a piece of 8192, then 8 bytes that are no whole block.
  const Bytes plain = PatternBytes(8192, 2);
  Bytes stored = archive_test::AesEncrypt(plain, kPassword);
  // 8192 is 512 whole blocks and needs no padding, so this only appends eight bytes of 0x33.
  stored.resize(8200, 0x33);
  CMemoryStream stream(stored, 8200);
  auto* filter = new CAESStreamFilter(false, kPassword);
  ASSERT_TRUE(stream.AddFilter(filter));
  bool ok = false;
  // The whole blocks before the damaged tail must still arrive.
  EXPECT_EQ(ReadExactly(stream, 8192, &ok), plain);
  EXPECT_TRUE(ok);
  uint8_t more[8];
  uint32_t done = 0;
  EXPECT_FALSE(stream.ReadFiltered(more, 8, &done));
  // The eight odd bytes were taken from the stored data before the read failed.
  EXPECT_EQ(stream.GetRawPosition(), 8200u);
}

TEST(AesFilter, WrongPasswordDecryptsToOtherBytes) {
  const Bytes plain = PatternBytes(48, 3);
  CMemoryStream stream(archive_test::AesEncrypt(plain, kPassword), 48);
  // Only the last character differs from the password used to encrypt.
  ASSERT_TRUE(stream.AddFilter(new CAESStreamFilter(false, u"Kennworu")));
  bool ok = false;
  const Bytes out = ReadExactly(stream, 48, &ok);
  // The filter has no check value to compare with, so a wrong key shows only in the bytes and not
  // in the result of the read.
  EXPECT_TRUE(ok);
  EXPECT_NE(out, plain);
}

TEST(AesFilter, ShortLowerReadsAreToppedUpToBlocks) {
  const Bytes plain = PatternBytes(1000, 4);
  // 7 is less than a block and does not divide 16, so the filter has to gather input across lower
  // reads before it can decrypt. The 1000 bytes are stored as 1008.
  archive_test::CTricklingStream stream(archive_test::AesEncrypt(plain, kPassword), 1000, 7);
  ASSERT_TRUE(stream.AddFilter(new CAESStreamFilter(false, kPassword)));
  bool ok = false;
  EXPECT_EQ(ReadExactly(stream, 1000, &ok), plain);
  EXPECT_TRUE(ok);
}

// Drives the filter by hand in the order SetLower, Begin, Read, End. No stream length sits above
// it here, so the padding becomes visible.
TEST(AesFilter, ReadsDirectlyAndReportsEnd) {
  const Bytes plain = PatternBytes(40, 5);
  CMemoryStream lower(archive_test::AesEncrypt(plain, kPassword));
  CAESStreamFilter filter(false, kPassword);
  filter.SetLower(&lower);
  ASSERT_TRUE(filter.Begin());
  EXPECT_FALSE(filter.IsEOF());
  Bytes out(100);
  uint32_t done = 0;
  ASSERT_TRUE(filter.Read(out.data(), 100, &done));
  EXPECT_EQ(done, 48u);  // the decrypted blocks, padding included
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 40), plain);
  EXPECT_EQ(Bytes(out.begin() + 40, out.begin() + 48), Bytes(8, 0));
  EXPECT_TRUE(filter.IsEOF());
  // At the end a read succeeds with a count of zero, so callers must look at the count to notice
  // the end.
  ASSERT_TRUE(filter.Read(out.data(), 100, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(filter.Read(out.data(), 0, &done));
  EXPECT_FALSE(filter.Read(nullptr, 4, &done));
  EXPECT_FALSE(filter.Write(out.data(), 4, &done));
  EXPECT_TRUE(filter.End());

  CAESStreamFilter writer(true, kPassword);
  writer.SetLower(&lower);
  EXPECT_FALSE(writer.Read(out.data(), 4, &done));
}

// Three segments, each compressed with zlib on its own and then encrypted on
// its own with zero padding: the chain zlib over AES over the stored bytes.
class ZlibOverAes : public ::testing::Test {
 protected:
  // The segments end at logical 70000, 100001 and 112346. Compression comes before encryption, so
  // the padding lies behind the end of each zlib stream, where the decoder does not need it.
  ZlibOverAes()
      : built(archive_test::BuildSegments(
            {PatternBytes(70000, 6), PatternBytes(30001, 7), PatternBytes(12345, 8)},
            [](const Bytes& segment) { return archive_test::AesEncrypt(archive_test::ZlibCompress(segment), kPassword); })) {}

  // The order matters: with the two filters swapped, zlib would be given ciphertext.
  void Chain(CJyxStream& stream) {
    ASSERT_TRUE(stream.AddFilter(new CZlibStreamFilter(false)));
    ASSERT_TRUE(stream.AddFilter(new CAESStreamFilter(false, kPassword)));
  }
  uint32_t Length() const { return uint32_t(built.logical.size()); }

  archive_test::SSegmented built;
};

TEST_F(ZlibOverAes, StoredSegmentsAreWholeBlocks) {
  // Decryption starts anew at a checkpoint's raw offset, which therefore has to be a block
  // boundary.
  for (const auto& checkpoint : built.checkpoints) EXPECT_EQ(checkpoint.raw % 16, 0u);
  EXPECT_EQ(built.raw.size() % 16, 0u);
}

TEST_F(ZlibOverAes, ReadAcrossSegmentEndsInOddPieces) {
  CSegmentedStream stream(built.raw, Length(), built.checkpoints);
  Chain(stream);
  Bytes out;
  // 4099 is odd, so piece ends fall inside cipher blocks and do not line up with the segment ends.
  uint8_t piece[4099];
  while (out.size() < Length()) {
    uint32_t done = 0;
    ASSERT_TRUE(stream.ReadFiltered(piece, sizeof(piece), &done));
    out.insert(out.end(), piece, piece + done);
  }
  EXPECT_EQ(out, built.logical);
  // Three segments have two inner boundaries, and each costs one restart.
  EXPECT_EQ(stream.seeks, 2);
  EXPECT_TRUE(stream.Close());
}

struct SSkipCase {
  const char* name;
  uint32_t readFirst;
  uint32_t skip;
  int seeks;  // restarts the whole operation makes
};

class ZlibOverAesSkip : public ZlibOverAes, public ::testing::WithParamInterface<SSkipCase> {};

TEST_P(ZlibOverAesSkip, SkipThenReadMatches) {
  const SSkipCase& c = GetParam();
  CSegmentedStream stream(built.raw, Length(), built.checkpoints);
  Chain(stream);
  bool ok = false;
  const Bytes head = ReadExactly(stream, c.readFirst, &ok);
  // The outcome of a read of zero bytes is left open, so it is not checked for the case that
  // starts with the skip.
  ASSERT_TRUE(ok || c.readFirst == 0);
  ASSERT_TRUE(stream.Skip(c.skip));
  const uint32_t at = c.readFirst + c.skip;
  // Reads at most 5000 bytes but never past the end: at 110000 only 2346 are left.
  const uint32_t tail = Length() - at < 5000 ? Length() - at : 5000;
  const Bytes rest = ReadExactly(stream, tail, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(rest, Bytes(built.logical.begin() + at, built.logical.begin() + at + tail));
  EXPECT_EQ(stream.seeks, c.seeks);
}

// The restarts follow from the boundaries at 70000 and 100001. Skipping from 5 to 100105 passes
// both and counts two; in the last case the first read passes one and the skip the other.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZlibOverAesSkip,
    ::testing::Values(SSkipCase{"InsideFirstSegment", 0, 1000, 0},
                      SSkipCase{"ToFirstSegmentEnd", 100, 69900, 1},  // the read after it restarts
                      SSkipCase{"IntoSecondSegment", 100, 70000, 1},
                      SSkipCase{"OverSecondSegment", 5, 100100, 2},
                      SSkipCase{"FromSecondIntoThird", 80000, 30000, 2}),
    testkit::SParamName());

TEST_F(ZlibOverAes, TruncatedStoredBytesFail) {
  Bytes raw = built.raw;
  // Cutting a whole block keeps the ciphertext valid for AES. Padding is at most 15 bytes, so at
  // least one byte of the last zlib stream is lost and the failure has to come from there.
  raw.resize(raw.size() - 16);
  CSegmentedStream stream(raw, Length(), built.checkpoints);
  Chain(stream);
  bool ok = true;
  ReadExactly(stream, Length(), &ok);
  EXPECT_FALSE(ok);
}

}  // namespace
