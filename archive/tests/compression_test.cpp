/*
 * Decodes zlib and bzip2 data through the read filters and checks both good input and the ways in
 * which bad input has to fail. Tests of data hang a filter on a memory or segmented stream that
 * knows the decoded length, then read through the stream; where the decoder's status matters they
 * keep the filter pointer and ask it afterwards. The lifecycle tests call a filter directly, where
 * Begin has to come before Read and End closes the segment. Damaged or missing input must end in a
 * failed read, never in a wait for more.
 */
#include <gtest/gtest.h>

#include <vector>

#include "archive/bzip2_filter.h"
#include "archive/tests/stream_test_util.h"
#include "archive/zlib_filter.h"
#include "testkit/memory_stream.h"

using archive_test::Bytes;
using archive_test::CSegmentedStream;
using archive_test::PatternBytes;
using testkit::CMemoryStream;

namespace {

// Asks for all n bytes in one call; ok means that the call succeeded and delivered the full count.
// What did arrive is returned even on failure, so a test can look at partial output.
Bytes ReadAll(CJyxStream& stream, uint32_t n, bool* ok) {
  Bytes out(n);
  uint32_t done = 0;
  *ok = stream.ReadFiltered(out.data(), n, &done) && done == n;
  out.resize(done);
  return out;
}

TEST(ZlibFilter, DecodesOneSegment) {
  const Bytes data = PatternBytes(200000, 1);  // more than one 64 KiB input piece
  const Bytes packed = archive_test::ZlibCompress(data);
  // Guards the purpose of the test: if the packed data fitted into one input piece, refilling the
  // input would go untested.
  ASSERT_GT(packed.size(), CZlibStreamFilter::kInputSize);
  CMemoryStream stream(packed, uint32_t(data.size()));
  ASSERT_TRUE(stream.AddFilter(new CZlibStreamFilter(false)));
  bool ok = false;
  EXPECT_EQ(ReadAll(stream, uint32_t(data.size()), &ok), data);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(stream.Close());
}

TEST(ZlibFilter, TwoSegmentsDecodeToConcatenation) {
  const auto built = archive_test::BuildSegments({PatternBytes(5000, 2), PatternBytes(7000, 3)},
                                                 archive_test::ZlibCompress);
  CSegmentedStream stream(built.raw, uint32_t(built.logical.size()), built.checkpoints);
  ASSERT_TRUE(stream.AddFilter(new CZlibStreamFilter(false)));
  bool ok = false;
  // One read of 12000 bytes runs across the segment end at 5000, so the switch to the second zlib
  // stream happens inside the call.
  EXPECT_EQ(ReadAll(stream, uint32_t(built.logical.size()), &ok), built.logical);
  EXPECT_TRUE(ok);
  // The single inner boundary costs one restart.
  EXPECT_EQ(stream.seeks, 1);
}

// The parameter is the number of zero bytes put behind the zlib stream.
class ZlibPadding : public ::testing::TestWithParam<int> {};

// Zero bytes after the zlib stream (cipher padding) are never decoded.
TEST_P(ZlibPadding, SegmentBytesOnly) {
  const Bytes data = PatternBytes(3000, 4);
  Bytes packed = archive_test::ZlibCompress(data);
  packed.resize(packed.size() + size_t(GetParam()), 0);
  CMemoryStream stream(packed, uint32_t(data.size()));
  ASSERT_TRUE(stream.AddFilter(new CZlibStreamFilter(false)));
  bool ok = false;
  EXPECT_EQ(ReadAll(stream, uint32_t(data.size()), &ok), data);
  EXPECT_TRUE(ok);
  uint8_t more = 0;
  uint32_t done = 0;
  // The logical length of 3000 is used up, so the padding cannot be reached by reading on.
  EXPECT_FALSE(stream.ReadFiltered(&more, 1, &done));
  EXPECT_TRUE(stream.Close());
}

// The upper bound is exclusive, giving 0 to 15, which are the amounts that padding to 16-byte
// blocks can add.
INSTANTIATE_TEST_SUITE_P(UpTo15, ZlibPadding, ::testing::Range(0, 16));

TEST(ZlibFilter, WrongHeaderCheckFailsFirstRead) {
  Bytes packed = archive_test::ZlibCompress(PatternBytes(100, 5));
  // A zlib header read as a big-endian 16-bit number has to be a multiple of 31. Flipping the
  // lowest bit moves it by one, for example from 0x789C = 31 * 996 to a value that leaves
  // remainder 1.
  packed[1] ^= 0x01;  // the header's check bits no longer fit
  CMemoryStream stream(packed, 100);
  ASSERT_TRUE(stream.AddFilter(new CZlibStreamFilter(false)));
  uint8_t byte = 0;
  uint32_t done = 0;
  EXPECT_FALSE(stream.ReadFiltered(&byte, 1, &done));
  EXPECT_EQ(done, 0u);
  // Bad data makes the read fail but does not set the stream's last error.
  EXPECT_EQ(stream.GetLastError(), 0u);
}

TEST(ZlibFilter, TruncatedStreamFails) {
  const Bytes data = PatternBytes(20000, 6);
  Bytes packed = archive_test::ZlibCompress(data);
  packed.resize(packed.size() / 2);
  CMemoryStream stream(packed, uint32_t(data.size()));
  ASSERT_TRUE(stream.AddFilter(new CZlibStreamFilter(false)));
  bool ok = true;
  const Bytes out = ReadAll(stream, uint32_t(data.size()), &ok);
  EXPECT_FALSE(ok);
  // Whatever was decoded before the input ran out may be returned, but never the full length.
  EXPECT_LT(out.size(), data.size());
}

TEST(ZlibFilter, CorruptDataFails) {
  const Bytes data = PatternBytes(20000, 6);
  Bytes packed = archive_test::ZlibCompress(data);
  // Starting at 10 leaves the two header bytes intact, so the failure has to come from the
  // compressed body.
  for (size_t i = 10; i < packed.size(); i += 7) packed[i] ^= 0x5A;
  CMemoryStream stream(packed, uint32_t(data.size()));
  ASSERT_TRUE(stream.AddFilter(new CZlibStreamFilter(false)));
  bool ok = true;
  ReadAll(stream, uint32_t(data.size()), &ok);
  EXPECT_FALSE(ok);
}

TEST(ZlibFilter, LifecycleAndDirection) {
  CZlibStreamFilter filter(false);
  uint8_t out[4];
  // Starts at a value other than zero to prove that a failing Read clears the count.
  uint32_t done = 9;
  EXPECT_FALSE(filter.Read(out, 4, &done));  // outside a segment
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(filter.End());                 // nothing to end
  ASSERT_TRUE(filter.Begin());
  EXPECT_FALSE(filter.Begin());              // already decoding
  EXPECT_TRUE(filter.Read(out, 0, &done));
  EXPECT_FALSE(filter.Read(nullptr, 4, &done));
  EXPECT_FALSE(filter.Write(out, 4, &done));
  EXPECT_TRUE(filter.IsEOF());               // no lower adapter
  EXPECT_TRUE(filter.End());
  EXPECT_FALSE(filter.IsInitialised());

  CZlibStreamFilter writer(true);
  // Begin works in the compressing direction too, so the Read after it is refused because of the
  // direction and not for want of a Begin.
  ASSERT_TRUE(writer.Begin());
  EXPECT_FALSE(writer.Read(out, 4, &done));
  EXPECT_FALSE(writer.Write(out, 4, &done));
}

TEST(Bzip2Filter, DecodesOneSegment) {
  const Bytes data = PatternBytes(150000, 7);
  const Bytes packed = archive_test::Bzip2Compress(data);
  // As in the zlib test, this makes sure that the input has to be refilled at least once.
  ASSERT_GT(packed.size(), CBZStreamFilter::kInputSize);
  CMemoryStream stream(packed, uint32_t(data.size()));
  ASSERT_TRUE(stream.AddFilter(new CBZStreamFilter(false)));
  bool ok = false;
  EXPECT_EQ(ReadAll(stream, uint32_t(data.size()), &ok), data);
  EXPECT_TRUE(ok);
}

TEST(Bzip2Filter, ReadsInSmallPiecesUpToStreamEnd) {
  const Bytes data = PatternBytes(30000, 8);
  CMemoryStream stream(archive_test::Bzip2Compress(data), uint32_t(data.size()));
  auto* filter = new CBZStreamFilter(false);
  ASSERT_TRUE(stream.AddFilter(filter));
  Bytes out;
  // 333 does not divide 30000: ninety full pieces make 29970 and leave 30 bytes for a last, short
  // one.
  uint8_t piece[333];
  while (out.size() < data.size()) {
    uint32_t done = 0;
    ASSERT_TRUE(stream.ReadFiltered(piece, sizeof(piece), &done));
    out.insert(out.end(), piece, piece + done);
  }
  EXPECT_EQ(out, data);
  // The read that delivers the last bytes must also bring the decoder to its end state, without a
  // further call.
  EXPECT_EQ(filter->GetStatus(), CBZStreamFilter::kStatusStreamEnd);
}

TEST(Bzip2Filter, TwoSegmentsDecodeToConcatenation) {
  // Each segment is a bzip2 stream with its own header, so the decoder has to start afresh at
  // logical 9000.
  const auto built = archive_test::BuildSegments({PatternBytes(9000, 9), PatternBytes(4000, 10)},
                                                 archive_test::Bzip2Compress);
  CSegmentedStream stream(built.raw, uint32_t(built.logical.size()), built.checkpoints);
  ASSERT_TRUE(stream.AddFilter(new CBZStreamFilter(false)));
  bool ok = false;
  EXPECT_EQ(ReadAll(stream, uint32_t(built.logical.size()), &ok), built.logical);
  EXPECT_TRUE(ok);
}

// The parameter is the percentage of the packed bytes that is kept; 0 leaves no input at all.
class Bzip2Truncated : public ::testing::TestWithParam<int> {};

// Input that ends before the bzip2 stream fails with status -7 instead of
// waiting for more.
TEST_P(Bzip2Truncated, FailsWithUnexpectedEnd) {
  const Bytes data = PatternBytes(40000, 11);
  Bytes packed = archive_test::Bzip2Compress(data);
  // Multiplying first keeps the precision of the integer division, and rounding down makes sure
  // that even 99 percent drops at least one byte.
  packed.resize(packed.size() * size_t(GetParam()) / 100);
  CMemoryStream stream(packed, uint32_t(data.size()));
  auto* filter = new CBZStreamFilter(false);
  ASSERT_TRUE(stream.AddFilter(filter));
  bool ok = true;
  ReadAll(stream, uint32_t(data.size()), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(filter->GetStatus(), CBZStreamFilter::kStatusUnexpectedEnd);
  // Pins the number itself, which is libbzip2's BZ_UNEXPECTED_EOF.
  EXPECT_EQ(filter->GetStatus(), -7);
}

INSTANTIATE_TEST_SUITE_P(Percent, Bzip2Truncated, ::testing::Values(0, 1, 30, 60, 99));

TEST(Bzip2Filter, CorruptDataFailsWithDecoderStatus) {
  const Bytes data = PatternBytes(40000, 12);
  Bytes packed = archive_test::Bzip2Compress(data);
  // Copied before the body is damaged, so each case has just one kind of error.
  Bytes badMagic = packed;
  badMagic[0] = 'X';
  // Starts well behind the stream header, so the magic still matches and the error is found in the
  // block data.
  for (size_t i = 100; i < packed.size(); i += 50) packed[i] ^= 0xFF;
  struct {
    Bytes bytes;
    int status;
  } cases[] = {{badMagic, BZ_DATA_ERROR_MAGIC}, {packed, BZ_DATA_ERROR}};
  for (auto& c : cases) {
    CMemoryStream stream(c.bytes, uint32_t(data.size()));
    auto* filter = new CBZStreamFilter(false);
    ASSERT_TRUE(stream.AddFilter(filter));
    bool ok = true;
    ReadAll(stream, uint32_t(data.size()), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(filter->GetStatus(), c.status);
    EXPECT_EQ(stream.GetLastError(), 0u);
  }
}

// Reading on after a data error: the decoder's failed state is never used
// again (libbzip2 corrupts its own stack on some such states), however the
// data was damaged.
TEST(Bzip2Filter, ReadsAfterADataErrorFailTheSameWay) {
  const Bytes data = PatternBytes(20000, 5);
  const Bytes packed = archive_test::Bzip2Compress(data);
  int failures = 0;
  for (size_t at = 10; at < packed.size(); at += 7) {
    Bytes damaged = packed;
    // The mask changes with the position to vary the damage. Where the sum is a multiple of 256,
    // as at 934, the byte stays as it was and the status check below passes over that round.
    damaged[at] ^= uint8_t(0x5A + at);
    CMemoryStream stream(damaged, uint32_t(data.size()));
    auto* filter = new CBZStreamFilter(false);
    ASSERT_TRUE(stream.AddFilter(filter));
    Bytes piece(512);
    uint32_t done = 0;
    // Calls the filter itself, so the stream above cannot stop the repeated reads. The status
    // check ends the loop when the data decodes to its end in spite of the change.
    while (filter->Read(piece.data(), uint32_t(piece.size()), &done) &&
           filter->GetStatus() != CBZStreamFilter::kStatusStreamEnd) {
    }
    const int status = filter->GetStatus();
    // Only data errors are of interest here; a clean end or input that ran out is skipped.
    if (status != BZ_DATA_ERROR && status != BZ_DATA_ERROR_MAGIC) continue;
    ++failures;
    for (int again = 0; again < 4; ++again) {
      EXPECT_FALSE(filter->Read(piece.data(), uint32_t(piece.size()), &done)) << at;
      EXPECT_EQ(done, 0u);
      EXPECT_EQ(filter->GetStatus(), status) << at;
    }
  }
  // Without this the test would also pass if no damage ever led to a data error.
  EXPECT_GT(failures, 10);
}

TEST(Bzip2Filter, LifecycleAndDirection) {
  CBZStreamFilter filter(false);
  uint8_t out[4];
  uint32_t done = 0;
  EXPECT_TRUE(filter.IsEOF());  // no state
  EXPECT_FALSE(filter.Read(out, 4, &done));
  EXPECT_TRUE(filter.End());
  ASSERT_TRUE(filter.Begin());
  EXPECT_TRUE(filter.Read(out, 0, &done));
  EXPECT_FALSE(filter.Read(nullptr, 4, &done));
  EXPECT_FALSE(filter.Write(out, 4, &done));
  EXPECT_TRUE(filter.End());
  // After End the filter refuses to read, just as it did before Begin.
  EXPECT_FALSE(filter.Read(out, 4, &done));

  CBZStreamFilter writer(true);
  ASSERT_TRUE(writer.Begin());
  EXPECT_FALSE(writer.Read(out, 4, &done));
}

}  // namespace
