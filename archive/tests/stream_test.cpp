/*
 * Tests the stream base class without an archive: typed reads, strings, filters, skips and
 * restarts, filtered writes and copying between streams. Memory streams supply the bytes, a
 * capture stream records what is written, and a segmented stream counts its seeks at checkpoints.
 * Reads enter at the stream, pass down the filter chain from its head and end at the stream's own
 * raw read, so the tests compare logical and raw positions. Streams built with a length larger
 * than their data play the part of damaged files.
 */
#include "archive/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

#include "archive/tests/stream_test_util.h"
#include "testkit/memory_stream.h"
#include "testkit/param_name.h"

using archive_test::Bytes;
using archive_test::CCaptureStream;
using archive_test::CSegmentedStream;
using testkit::CMemoryStream;

namespace {

Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes Utf16WithNul(const std::u16string& text) {
  Bytes out;
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A filter that passes bytes through and can be told to fail its steps.
class CPassFilter : public CStreamFilter {
 public:
  // The counter belongs to the test, so it still tells how often End ran after the stream has
  // dropped the filter. A failing step leaves error in m_dwError, which the stream then reports;
  // an error of 0 means failure without a code.
  CPassFilter(int* ends, bool failBegin = false, bool failEnd = false, uint32_t error = 0)
      : CStreamFilter(false), m_ends(ends), m_failBegin(failBegin), m_failEnd(failEnd), m_error(error) {}
  bool Write(const void*, uint32_t, uint32_t* done) override {
    *done = 0;
    return false;
  }
  bool Read(void* data, uint32_t size, uint32_t* done) override { return m_pLower->Read(data, size, done); }
  bool IsEOF() override { return m_pLower->IsEOF(); }
  bool Begin() override {
    if (m_failBegin) m_dwError = m_error;
    return !m_failBegin;
  }
  bool End() override {
    ++*m_ends;
    if (m_failEnd) m_dwError = m_error;
    return !m_failEnd;
  }

 private:
  int* m_ends;
  bool m_failBegin;
  bool m_failEnd;
  uint32_t m_error;
};

TEST(StreamRead, DwordAndBoolAreLittleEndian) {
  // 0x80000000 has a zero low byte, so it reads as true only if the whole DWORD is compared with
  // 0.
  CMemoryStream stream(Concat({Le32(0x12345678), Le32(0), Le32(0x80000000)}));
  uint32_t value = 0;
  bool flag = true;
  ASSERT_TRUE(stream.ReadDWORD(&value));
  EXPECT_EQ(value, 0x12345678u);
  ASSERT_TRUE(stream.ReadBool(&flag));
  EXPECT_FALSE(flag);
  ASSERT_TRUE(stream.ReadBool(&flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(stream.GetPosition(), 12u);
}

TEST(StreamRead, DwordWithThreeBytesLeftFails) {
  CMemoryStream stream(Bytes{1, 2, 3});
  uint32_t value = 0;
  EXPECT_FALSE(stream.ReadDWORD(&value));
}

TEST(StreamRead, ReadFilteredAtEndFailsWithoutReading) {
  CMemoryStream stream(Bytes{1, 2});
  uint8_t buffer[4];
  uint32_t done = 0;
  ASSERT_TRUE(stream.ReadFiltered(buffer, 4, &done));
  EXPECT_EQ(done, 2u);  // short but true: the stream ended
  done = 0;
  EXPECT_FALSE(stream.ReadFiltered(buffer, 4, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(stream.GetRawPosition(), 2u);
  EXPECT_FALSE(stream.ReadFiltered(nullptr, 4, &done));
}

TEST(StreamRead, MediumShorterThanLengthFails) {
  // The logical length claims more than the medium holds.
  CMemoryStream stream(Bytes{1, 2, 3}, 10);
  uint8_t buffer[10];
  uint32_t done = 0;
  // Unlike a read that meets the logical end, running out of data before that end is a failure;
  // done still tells that 3 bytes arrived.
  EXPECT_FALSE(stream.ReadFiltered(buffer, 10, &done));
  EXPECT_EQ(done, 3u);
}

struct SStringCase {
  const char* name;
  std::u16string stored;  // units stored before the terminator
  uint32_t count;
  std::u16string expected;
};

class StreamReadString : public ::testing::TestWithParam<SStringCase> {};

TEST_P(StreamReadString, ReadsCountUnitsAndTerminator) {
  const SStringCase& c = GetParam();
  // The bytes AA BB after the terminator show that exactly 2 * count + 2 bytes are consumed:
  // "Contacts" takes 18 and stops before them.
  const Bytes bytes = Concat({Utf16WithNul(c.stored), Bytes{0xAA, 0xBB}});
  CMemoryStream stream(bytes);
  CString text(u"old");
  ASSERT_TRUE(stream.ReadString(c.count, text));
  EXPECT_EQ(uint32_t(text.GetLength()), c.count);
  EXPECT_EQ(std::u16string(text.GetString(), size_t(text.GetLength())), c.expected);
  EXPECT_EQ(text.GetString()[text.GetLength()], u'\0');
  EXPECT_EQ(stream.GetPosition(), 2 * c.count + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamReadString,
    ::testing::Values(SStringCase{"Empty", u"", 0, u""}, SStringCase{"Plain", u"Contacts", 8, u"Contacts"},
                      SStringCase{"EmbeddedNul", std::u16string(u"ab\0cd", 5), 5, std::u16string(u"ab\0cd", 5)},
                      // The stored terminator is not checked: "xy" followed by 'z'.
                      SStringCase{"TerminatorNotChecked", u"xyz", 2, u"xy"},
                      SStringCase{"NonAscii", u"\u00e4\u20ac\U0001F600", 4, u"\u00e4\u20ac\U0001F600"}),
    testkit::SParamName());

TEST(StreamReadString, CountedStringReadsCountFirst) {
  CMemoryStream stream(Concat({Le32(3), Utf16WithNul(u"abc")}));
  CString text;
  ASSERT_TRUE(stream.ReadCountedString(text));
  EXPECT_TRUE(text == u"abc");
}

TEST(StreamReadString, ShortDataFails) {
  CMemoryStream stream(Concat({Le32(3), Utf16WithNul(u"ab")}));  // 6 bytes, 8 needed
  CString text(u"old");
  // The old text must not survive a failed read, and data that ends early sets no error code.
  EXPECT_FALSE(stream.ReadCountedString(text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(stream.GetLastError(), 0u);
}

struct SCountCase {
  const char* name;
  uint32_t count;
  uint32_t error;  // expected stream error
};

class StreamReadStringCount : public ::testing::TestWithParam<SCountCase> {};

// Counts that cannot be satisfied fail before anything is read or allocated;
// one beyond the stream is damage (no error code) however large, even when
// its byte size does not fit in 32 bits.
TEST_P(StreamReadStringCount, FailsBeforeReading) {
  const SCountCase& c = GetParam();
  CMemoryStream stream(Utf16WithNul(u"abcd"));  // 10 bytes
  CString text(u"old");
  EXPECT_FALSE(stream.ReadString(c.count, text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(stream.GetPosition(), 0u);
  EXPECT_EQ(stream.GetRawPosition(), 0u);
  EXPECT_EQ(stream.GetLastError(), c.error);
}

// The byte size is 2 * count + 2. For 0x7FFFFFFE it is 0xFFFFFFFE, which still fits in 32 bits;
// for 0x7FFFFFFF it is 0x100000000, which 32-bit arithmetic would turn into 0 and so let through.
INSTANTIATE_TEST_SUITE_P(Cases, StreamReadStringCount,
                         ::testing::Values(SCountCase{"OneTooMany", 5, 0},
                                           SCountCase{"Large", 0x10000000u, 0},
                                           SCountCase{"LargestFitting", 0x7FFFFFFEu, 0},
                                           SCountCase{"ByteSizeOverflows", 0x7FFFFFFFu, 0},
                                           SCountCase{"Largest", 0xFFFFFFFFu, 0}),
                         testkit::SParamName());

TEST(StreamReadString, DamagedLengthDoesNotForceAllocation) {
  // The stream claims almost 4 GiB of logical bytes but holds 10: the count
  // passes the length check, and the read fails when the data runs out
  // (not with error 14 after trying to allocate 4 GiB).
  CMemoryStream stream(Utf16WithNul(u"abcd"), 0xFFFFFFF0u);
  CString text;
  // The request is 2 * 0x3FFFFFF0 + 2 = 0x7FFFFFE2 bytes, below the claimed 0xFFFFFFF0.
  EXPECT_FALSE(stream.ReadString(0x3FFFFFF0u, text));
  EXPECT_EQ(stream.GetLastError(), 0u);
  EXPECT_TRUE(text.IsEmpty());
}

TEST(StreamReadString, CountBeyondStringLimitIsOutOfMemory) {
  // Within the (damaged) length but more than a string can hold.
  CMemoryStream stream(Utf16WithNul(u"abcd"), 0xFFFFFFF0u);
  CString text;
  // One unit above the limit fails up front with error 14, and the raw position shows that nothing
  // was read.
  EXPECT_FALSE(stream.ReadString(uint32_t(CString::kMaxLength) + 1, text));
  EXPECT_EQ(stream.GetLastError(), 14u);
  EXPECT_EQ(stream.GetRawPosition(), 0u);
}

TEST(StreamReadString, LongStringCrossesGrowthSteps) {
  std::u16string stored;
  // The units run from 0x20 to 0x501F and start over, so a block lost or repeated at a growth step
  // would shift the text. None of them is NUL or a surrogate.
  for (int i = 0; i < 100000; ++i) stored.push_back(char16_t(0x20 + i % 0x5000));
  CMemoryStream stream(Utf16WithNul(stored));
  CString text;
  ASSERT_TRUE(stream.ReadString(uint32_t(stored.size()), text));
  EXPECT_EQ(std::u16string(text.GetString(), size_t(text.GetLength())), stored);
}

// Three segments of 10, 20 and 30 bytes; raw == logical (no filters).
class SegmentedStreamTest : public ::testing::Test {
 protected:
  SegmentedStreamTest() : data(archive_test::PatternBytes(60, 7)) {}
  // Checkpoints at 10 and 30 divide the 60 bytes; each call gives a new stream with its seek count
  // at 0.
  CSegmentedStream Make() { return CSegmentedStream(data, 60, {{10, 10}, {30, 30}}); }
  Bytes data;
};

// The read passes 10 and 30, and each restart ends the filter once before it starts again. Both
// counts are taken before the stream closes, so they show restarts only.
TEST_F(SegmentedStreamTest, OneReadOverAllSegmentsRestartsTwice) {
  CSegmentedStream stream = Make();
  int ends = 0;
  ASSERT_TRUE(stream.AddFilter(new CPassFilter(&ends)));
  Bytes out(60);
  uint32_t done = 0;
  ASSERT_TRUE(stream.ReadFiltered(out.data(), 60, &done));
  EXPECT_EQ(done, 60u);
  EXPECT_EQ(out, data);
  EXPECT_EQ(stream.seeks, 2);
  EXPECT_EQ(ends, 2);
}

// A skip to exactly the checkpoint decodes its 10 bytes; the restart is left to whatever reads
// next.
TEST_F(SegmentedStreamTest, SkipWholeSegmentReadsWithoutRestart) {
  CSegmentedStream stream = Make();
  ASSERT_TRUE(stream.Skip(10));
  EXPECT_EQ(stream.seeks, 0);
  EXPECT_EQ(stream.GetPosition(), 10u);
  EXPECT_EQ(stream.GetRawPosition(), 10u);
}

// The target lies beyond the checkpoint, so the skip restarts at 10 and reads just one byte from
// there.
TEST_F(SegmentedStreamTest, SkipOneBeyondSegmentRestartsAndReadsOne) {
  CSegmentedStream stream = Make();
  ASSERT_TRUE(stream.Skip(11));
  EXPECT_EQ(stream.seeks, 1);
  EXPECT_EQ(stream.GetPosition(), 11u);
  EXPECT_EQ(stream.GetRawPosition(), 11u);  // nothing of segment one was read
  uint32_t value = 0;
  ASSERT_TRUE(stream.ReadDWORD(&value));
  EXPECT_EQ(value, uint32_t(data[11] | data[12] << 8 | data[13] << 16 | uint32_t(data[14]) << 24));
}

TEST_F(SegmentedStreamTest, SkipOverTwoSegmentsRestartsTwice) {
  CSegmentedStream stream = Make();
  uint8_t first = 0;
  uint32_t done = 0;
  ASSERT_TRUE(stream.ReadFiltered(&first, 1, &done));
  // From position 1 the skip ends at 41: restarts lead to 10 and 30, and the last 11 bytes are
  // read.
  ASSERT_TRUE(stream.Skip(40));
  EXPECT_EQ(stream.seeks, 2);
  EXPECT_EQ(stream.GetPosition(), 41u);
  EXPECT_EQ(stream.GetRawPosition(), 41u);
  uint8_t next = 0;
  done = 0;
  ASSERT_TRUE(stream.ReadFiltered(&next, 1, &done));
  EXPECT_EQ(next, data[41]);
}

TEST_F(SegmentedStreamTest, SkipPastEndFails) {
  CSegmentedStream stream = Make();
  EXPECT_TRUE(stream.Skip(0));
  // A skip that is too long is refused without moving, since the full 60 still works afterwards.
  EXPECT_FALSE(stream.Skip(61));
  ASSERT_TRUE(stream.Skip(60));
  EXPECT_FALSE(stream.Skip(1));
}

TEST_F(SegmentedStreamTest, RestartAtCheckpointWithoutForceAtStartOnlyFetches) {
  CSegmentedStream stream = Make();
  // Without force no seek is due at position 0, as the first segment is not finished. Forced, the
  // stream gives up the 10 unread bytes and goes to the first checkpoint.
  ASSERT_TRUE(stream.RestartAtCheckpoint(false));
  EXPECT_EQ(stream.seeks, 0);
  ASSERT_TRUE(stream.RestartAtCheckpoint(true));
  EXPECT_EQ(stream.seeks, 1);
  EXPECT_EQ(stream.GetPosition(), 10u);
}

TEST(StreamFilters, ChainOrderAndLowerAdapters) {
  CMemoryStream stream(Bytes{1, 2, 3, 4});
  int ends = 0;
  auto* head = new CPassFilter(&ends);
  auto* tail = new CPassFilter(&ends);
  ASSERT_TRUE(stream.AddFilter(head));
  ASSERT_TRUE(stream.AddFilter(tail));
  // The filter added first is the head. It reads from the one added after it, and the last reads
  // from the stream itself.
  EXPECT_EQ(stream.GetHeadFilter(), head);
  EXPECT_EQ(head->GetLower(), tail);
  EXPECT_EQ(tail->GetLower(), &stream);
  EXPECT_FALSE(stream.AddFilter(nullptr));
  uint32_t value = 0;
  ASSERT_TRUE(stream.ReadDWORD(&value));
  EXPECT_EQ(value, 0x04030201u);
  EXPECT_TRUE(stream.Close());
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(stream.GetFilterCount(), 0);
}

TEST(StreamFilters, FailedBeginStaysChainedWithItsError) {
  CMemoryStream stream(Bytes{1, 2, 3, 4});
  int ends = 0;
  // The filter stays in the chain though AddFilter returned false, so its error 14 can still be
  // reported through the stream.
  EXPECT_FALSE(stream.AddFilter(new CPassFilter(&ends, true, false, 14)));
  EXPECT_EQ(stream.GetFilterCount(), 1);
  EXPECT_EQ(stream.GetLastError(), 14u);
}

TEST(StreamFilters, CloseEndsEveryFilterAndKeepsFirstError) {
  CMemoryStream stream(Bytes{1});
  int ends = 0;
  // Both End calls fail. The second still runs, but its error 6 must not replace the 5 of the
  // first.
  ASSERT_TRUE(stream.AddFilter(new CPassFilter(&ends, false, true, 5)));
  ASSERT_TRUE(stream.AddFilter(new CPassFilter(&ends, false, true, 6)));
  EXPECT_FALSE(stream.Close());
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(stream.GetLastError(), 5u);
  EXPECT_EQ(stream.GetFilterCount(), 0);
}

TEST(StreamWrite, WriteFilteredGrowsLengthAndPosition) {
  CCaptureStream stream;
  uint32_t done = 7;
  // Zero bytes succeed even without data and set done back to 0; three bytes without data fail.
  EXPECT_TRUE(stream.WriteFiltered(0, &done, nullptr));
  EXPECT_EQ(done, 0u);
  EXPECT_FALSE(stream.WriteFiltered(3, &done, nullptr));
  const uint8_t data[3] = {9, 8, 7};
  ASSERT_TRUE(stream.WriteFiltered(3, &done, data));
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(stream.GetLength(), 3u);
  EXPECT_EQ(stream.GetPosition(), 3u);
  // The capture stream has already taken 3 bytes, so the next write fails, and the length must not
  // grow.
  stream.failAfter = 3;
  EXPECT_FALSE(stream.WriteFiltered(3, &done, data));
  EXPECT_EQ(stream.GetLength(), 3u);
}

// A capture stream written with checkpoints, recording where they fall.
class CCheckpointedCapture : public CCaptureStream {
 public:
  explicit CCheckpointedCapture(uint32_t interval) { m_dwCheckpointInterval = interval; }
  bool AddCheckpoint() override {
    checkpoints.push_back(GetPosition());
    return true;
  }
  std::vector<uint32_t> checkpoints;
};

TEST(StreamWrite, CheckpointAtFirstWriteBoundaryAfterEachInterval) {
  CCheckpointedCapture stream(10);
  const uint8_t data[4] = {1, 2, 3, 4};
  // Writes start at 0, 4, ..., 32: the first at or after 10, 20 and 30.
  for (int i = 0; i < 9; ++i) {
    uint32_t done = 0;
    ASSERT_TRUE(stream.WriteFiltered(4, &done, data));
  }
  // The marks stay multiples of the interval and do not move with the checkpoint: after 12 the
  // next is due at 20, not at 22, which would have given 24.
  EXPECT_EQ(stream.checkpoints, (std::vector<uint32_t>{12, 20, 32}));
  EXPECT_EQ(stream.GetLength(), 36u);
}

TEST(StreamWrite, Utf16BomIsFfFe) {
  CCaptureStream stream;
  ASSERT_TRUE(WriteUtf16Bom(&stream));
  EXPECT_EQ(stream.bytes, (Bytes{0xFF, 0xFE}));
  CCaptureStream full;
  full.failAfter = 0;
  EXPECT_FALSE(WriteUtf16Bom(&full));
  EXPECT_FALSE(WriteUtf16Bom(nullptr));
}

class CRecordingCallback : public IStreamProgressCallback {
 public:
  bool OnProgress(uint32_t total, uint32_t before, uint32_t after, bool* flag) override {
    calls.emplace_back(total, before, after);
    flags.push_back(flag);
    // Stops the operation at call number stopAt, counted from 1; with -1 it never stops, as the
    // count is never negative.
    return int(calls.size()) != stopAt;
  }
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> calls;
  std::vector<bool*> flags;
  int stopAt = -1;
};

TEST(StreamCopy, PiecesOf1024WithProgress) {
  const Bytes data = archive_test::PatternBytes(2500, 3);
  CMemoryStream source(data);
  CCaptureStream target;
  CRecordingCallback callback;
  uint32_t done = 0;
  bool readFailed = true;
  // 2500 bytes make two pieces of 1024 and one of 452. readFailed starts as true to show that the
  // copy resets it.
  ASSERT_TRUE(CopyStreamData(&source, &callback, &target, 2500, &done, &readFailed));
  EXPECT_EQ(done, 2500u);
  EXPECT_FALSE(readFailed);
  EXPECT_EQ(target.bytes, data);
  using T = std::tuple<uint32_t, uint32_t, uint32_t>;
  EXPECT_EQ(callback.calls, (std::vector<T>{T{2500, 0, 1024}, T{2500, 1024, 2048}, T{2500, 2048, 2500}}));
  ASSERT_EQ(callback.flags.size(), 3u);
  EXPECT_EQ(callback.flags[0], callback.flags[2]);
}

TEST(StreamCopy, CallbackStopsCopy) {
  CMemoryStream source(archive_test::PatternBytes(2500, 3));
  CCaptureStream target;
  CRecordingCallback callback;
  callback.stopAt = 2;
  uint32_t done = 0;
  bool readFailed = true;
  EXPECT_FALSE(CopyStreamData(&source, &callback, &target, 2500, &done, &readFailed));
  // The callback runs after its piece is written, so the piece that it stops at counts: 2 * 1024 =
  // 2048.
  EXPECT_EQ(done, 2048u);
  EXPECT_FALSE(readFailed);
  EXPECT_EQ(target.bytes.size(), 2048u);
}

// What a skip tells its progress callback, and where a callback that stops
// it leaves the stream: one segment (3000 bytes) is decoded in pieces;
// three segments (10, 20, 30 bytes) are passed by restarts first.
struct SSkipProgressCase {
  const char* name;
  bool segmented;
  uint32_t readFirst;  // bytes read before the skip
  uint32_t skip;
  int stopAt;  // the callback's call that stops the skip (-1: none)
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> calls;
  uint32_t position;  // logical and raw position afterwards
};

using T3 = std::tuple<uint32_t, uint32_t, uint32_t>;
// For the segmented stream one byte is read first, so the restarts to 10 and 30 report 9 and 29 of
// the 40 bytes, and the last 11 bytes complete the skip at position 41. Stopped at the first
// restart, the stream stays at checkpoint 10.
const SSkipProgressCase kSkipProgressCases[] = {
    {"OneSegmentInPieces", false, 0, 2500, -1, {T3{2500, 0, 1024}, T3{2500, 1024, 2048}, T3{2500, 2048, 2500}},
     2500},
    {"OneSegmentStoppedAtSecondPiece", false, 0, 2500, 2, {T3{2500, 0, 1024}, T3{2500, 1024, 2048}}, 2048},
    {"RestartsThenPieces", true, 1, 40, -1, {T3{40, 0, 9}, T3{40, 9, 29}, T3{40, 29, 40}}, 41},
    {"StoppedAtFirstRestart", true, 1, 40, 1, {T3{40, 0, 9}}, 10},
};

void PrintTo(const SSkipProgressCase& c, std::ostream* os) { *os << c.name; }

class StreamSkipProgress : public ::testing::TestWithParam<SSkipProgressCase> {};

TEST_P(StreamSkipProgress, IsToldAfterEveryRestartAndPieceAndCanStop) {
  const SSkipProgressCase& c = GetParam();
  std::unique_ptr<CMemoryStream> stream;
  if (c.segmented)
    stream = std::make_unique<CSegmentedStream>(archive_test::PatternBytes(60, 7), 60,
                                                std::vector<archive_test::SCheckpoint>{{10, 10}, {30, 30}});
  else
    stream = std::make_unique<CMemoryStream>(archive_test::PatternBytes(3000, 5));
  // One spare byte keeps the buffer from being empty when readFirst is 0.
  Bytes first(c.readFirst + 1);
  uint32_t done = 0;
  if (c.readFirst) {
    ASSERT_TRUE(stream->ReadFiltered(first.data(), c.readFirst, &done));
  }
  CRecordingCallback callback;
  callback.stopAt = c.stopAt;
  EXPECT_EQ(stream->Skip(c.skip, &callback), c.stopAt < 0);
  EXPECT_EQ(callback.calls, c.calls);
  for (bool* flag : callback.flags) {
    EXPECT_EQ(flag, callback.flags[0]);
  }
  EXPECT_EQ(stream->GetPosition(), c.position);
  EXPECT_EQ(stream->GetRawPosition(), c.position);
}

INSTANTIATE_TEST_SUITE_P(Table, StreamSkipProgress, ::testing::ValuesIn(kSkipProgressCases),
                         testkit::SParamName());

TEST(StreamCopy, ShortSourceSetsReadFailedAndCopiesError) {
  CMemoryStream source(archive_test::PatternBytes(1500, 3));
  int ends = 0;
  // The failed Begin leaves error 14 on the source while the filter goes on passing bytes, so the
  // copy itself can start.
  source.AddFilter(new CPassFilter(&ends, true, false, 14));  // error 14 on the source
  CCaptureStream target;
  uint32_t done = 0;
  bool readFailed = false;
  // The first piece of 1024 is complete. The second wants 976 but only 476 are left, so it fails
  // and is not counted in done, and the source's error is copied to the target.
  EXPECT_FALSE(CopyStreamData(&source, nullptr, &target, 2000, &done, &readFailed));
  EXPECT_TRUE(readFailed);
  EXPECT_EQ(done, 1024u);
  EXPECT_EQ(target.GetLastError(), 14u);
}

TEST(StreamCopy, ZeroBytesAndNullStreams) {
  CCaptureStream target;
  uint32_t done = 5;
  // With nothing to copy, a null source is accepted and done is still set to 0. From one byte on,
  // both streams are required.
  EXPECT_TRUE(CopyStreamData(nullptr, nullptr, &target, 0, &done, nullptr));
  EXPECT_EQ(done, 0u);
  EXPECT_FALSE(CopyStreamData(nullptr, nullptr, &target, 1, &done, nullptr));
  CMemoryStream source(Bytes{1});
  EXPECT_FALSE(CopyStreamData(&source, nullptr, nullptr, 1, &done, nullptr));
}

TEST(StreamCopy, FailedWriteFailsCopy) {
  CMemoryStream source(archive_test::PatternBytes(2000, 3));
  CCaptureStream target;
  // The limit falls into the second piece, which would bring the total to 2000. Only the first
  // 1024 bytes count as done, and readFailed is cleared since reading worked.
  target.failAfter = 1500;
  uint32_t done = 0;
  bool readFailed = true;
  EXPECT_FALSE(CopyStreamData(&source, nullptr, &target, 2000, &done, &readFailed));
  EXPECT_FALSE(readFailed);
  EXPECT_EQ(done, 1024u);
}

}  // namespace
