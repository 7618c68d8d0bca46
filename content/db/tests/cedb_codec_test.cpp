/*
 * Feeds the chunk decoder and the split text decoder small hand-written codes and compares the
 * return value, the reported count and the output bytes. The table cases go through two
 * parameterized fixtures: each row holds an input, a size and the expected outcome, and the output
 * is compared only where the row expects success. Buffers in those two tests are filled with 0xEE
 * first, so a byte the decoder failed to write does not pass as a decoded zero. Two further tests
 * call the chunk decoder directly, one for spaced output and one for code made by the test builder
 * at sizes around a chunk boundary.
 */
#include "content/db/cedb_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testkit/cedb_builder.h"

namespace {

bool Chunks(const std::vector<uint8_t>& in, size_t capacity, std::string* out) {
  // The extra byte keeps the vector from being empty, so data() points at real storage even in the
  // capacity_zero case.
  std::vector<uint8_t> buffer(capacity + 1, 0xEE);
  size_t produced = 0;
  if (!CeDbDecompressChunks(in.data(), in.size(), buffer.data(), capacity, 1, &produced)) return false;
  // Only the produced bytes are handed on, so a case that stops early compares its true length and
  // not the 0xEE fill behind it.
  out->assign(buffer.begin(), buffer.begin() + long(produced));
  return true;
}

// One row of the chunk tables. The capacity is the most bytes the decoder may write, and expected
// is compared only when ok is true, so refused rows leave it empty.
struct SChunkCase {
  const char* what;
  std::vector<uint8_t> in;
  size_t capacity;
  bool ok;
  std::string expected;
};

class ChunkDecoder : public ::testing::TestWithParam<SChunkCase> {};

TEST_P(ChunkDecoder, DecodesHandWrittenCode) {
  std::string out;
  // An ASSERT, so that a wrong return value ends the test before an output that was not filled in
  // is compared.
  ASSERT_EQ(Chunks(GetParam().in, GetParam().capacity, &out), GetParam().ok);
  if (GetParam().ok) {
    EXPECT_EQ(out, GetParam().expected);
  }
}

// Each one-chunk code is {00 00 00} {end offset} {flag byte, tokens...}; the
// chunk's bytes start at offset 6.
INSTANTIATE_TEST_SUITE_P(
    Forms, ChunkDecoder,
    ::testing::Values(
        SChunkCase{"literals", {0, 0, 0, 10, 0, 0, 0x00, 'a', 'b', 'c'}, 64, true, "abc"},
        // l = 1: length 2 from produced - h - 2 = 0.
        SChunkCase{"short_back_reference", {0, 0, 0, 10, 0, 0, 0x04, 'a', 'b', 0x01}, 64, true, "abab"},
        // l = 1, h = 1: from 3 - 1 - 2 = 0.
        SChunkCase{"short_back_reference_h", {0, 0, 0, 11, 0, 0, 0x08, 'a', 'b', 'c', 0x11}, 64, true, "abcab"},
        // l = 2: length 3 from position 0.
        SChunkCase{"position_match", {0, 0, 0, 12, 0, 0, 0x08, 'a', 'b', 'c', 0x02, 0x00}, 64, true, "abcabc"},
        // l = 0: length 3 + 17 from position 0, copying what it writes.
        SChunkCase{"long_match", {0, 0, 0, 11, 0, 0, 0x02, 'x', 0x00, 0x00, 0x03}, 64, true, std::string(21, 'x')},
        // l = 5 (length 6) from position 0 while only 2 bytes exist.
        SChunkCase{"overlapping_copy", {0, 0, 0, 11, 0, 0, 0x04, 'a', 'b', 0x05, 0x00}, 64, true, "abababab"},
        // Position 17 = h 1 | b 1 << 4, length 4, over 20 literals.
        SChunkCase{"twelve_bit_position",
                   {0, 0, 0, 31, 0, 0, 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x00, 'I', 'J', 'K', 'L', 'M',
                    'N', 'O', 'P', 0x10, 'Q', 'R', 'S', 'T', 0x13, 0x01},
                   64, true, "ABCDEFGHIJKLMNOPQRSTRSTR"},
        // Unused low 10 header bits.
        SChunkCase{"low_header_bits_ignored", {0xFF, 0x03, 0, 10, 0, 0, 0x00, 'a', 'b', 'c'}, 64, true, "abc"},
        // Two chunks: the second one's window is its own output.
        SChunkCase{"two_chunks", {0x00, 0x04, 0x00, 12, 0, 0, 16, 0, 0, 0x00, 'a', 'b', 0x04, 'c', 'd', 0x01}, 64,
                   true, "abcdcd"},
        SChunkCase{"second_chunk_cannot_see_first",
                   {0x00, 0x04, 0x00, 12, 0, 0, 16, 0, 0, 0x00, 'a', 'b', 0x02, 'c', 0x12, 0x00}, 64, false, ""},
        SChunkCase{"empty_chunk_when_end_equals_start", {0x00, 0x04, 0x00, 9, 0, 0, 13, 0, 0, 0x00, 'a', 'b', 'c'},
                   64, true, "abc"},
        // The first end lies below the first chunk's start: that chunk is
        // empty and the next one begins at the lower end (inside the table).
        SChunkCase{"end_below_start_is_empty_chunk", {0x00, 0x04, 0x00, 5, 0, 0, 13, 0, 0, 0x00, 'a', 'b', 'c'}, 64,
                   true, std::string("\x0d\0\0\0abc", 7)},
        SChunkCase{"capacity_stops_inside_match", {0, 0, 0, 11, 0, 0, 0x02, 'x', 0x00, 0x00, 0x03}, 5, true,
                   "xxxxx"},
        SChunkCase{"capacity_zero", {0, 0, 0, 10, 0, 0, 0x00, 'a', 'b', 'c'}, 0, true, ""},
        SChunkCase{"chunk_ends_before_token", {0, 0, 0, 8, 0, 0, 0x00, 'a', 'b', 'c'}, 64, true, "a"}),
    [](const ::testing::TestParamInfo<SChunkCase>& info) { return std::string(info.param.what); });

// Each row breaks one rule. With two chunks the table needs 3 + 2 * 3 = 9 bytes and only 8 are
// given; end_beyond_code names end 11 in a code of 10 bytes. 0x12 0x00 asks for position 1 when
// only position 0 is written, and the short reference 0x01 would start at 1 - 0 - 2 = -1. The last
// two stop after the first token byte and before the length byte of a long match.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ChunkDecoder,
    ::testing::Values(SChunkCase{"shorter_than_header", {0, 0}, 64, false, ""},
                      SChunkCase{"table_does_not_fit", {0x00, 0x04, 0x00, 9, 0, 0, 9, 0}, 64, false, ""},
                      SChunkCase{"end_beyond_code", {0, 0, 0, 11, 0, 0, 0x00, 'a', 'b', 'c'}, 64, false, ""},
                      SChunkCase{"position_not_yet_written", {0, 0, 0, 10, 0, 0, 0x02, 'a', 0x12, 0x00}, 64, false,
                                 ""},
                      SChunkCase{"short_reference_before_start", {0, 0, 0, 9, 0, 0, 0x02, 'a', 0x01}, 64, false, ""},
                      SChunkCase{"ends_inside_position_byte", {0, 0, 0, 9, 0, 0, 0x02, 'a', 0x02}, 64, false, ""},
                      SChunkCase{"ends_inside_long_match", {0, 0, 0, 10, 0, 0, 0x02, 'a', 0x00, 0x00}, 64, false,
                                 ""}),
    [](const ::testing::TestParamInfo<SChunkCase>& info) { return std::string(info.param.what); });

// The width is the distance between output bytes, while capacity and produced count decoded bytes:
// 4 bytes at width 2 spread over a buffer of 8. The gaps must keep their 0xEE, because a caller
// can fill them in a separate pass.
TEST(ChunkDecoder, WidthTwoWritesEverySecondByte) {
  const std::vector<uint8_t> in = {0, 0, 0, 10, 0, 0, 0x04, 'a', 'b', 0x01};
  std::vector<uint8_t> out(8, 0xEE);
  size_t produced = 0;
  ASSERT_TRUE(CeDbDecompressChunks(in.data(), in.size(), out.data(), 4, 2, &produced));
  EXPECT_EQ(produced, 4u);
  EXPECT_EQ(out, (std::vector<uint8_t>{'a', 0xEE, 'b', 0xEE, 'a', 0xEE, 'b', 0xEE}));
}

TEST(ChunkDecoder, BuilderCodeRoundTrips) {
  // A fixed seed gives the same bytes on each run, so a failing size can be repeated.
  std::mt19937 rng(3);
  // 4096 is the size passed to EncodeChunks below, so 4096 and 4097 lie on the two sides of a
  // boundary and 9000 goes past a second one.
  for (size_t size : {1u, 17u, 300u, 4096u, 4097u, 9000u}) {
    std::vector<uint8_t> plain(size);
    // About one byte in three is random and the rest follow a 7-byte pattern, so the plain data
    // has both repeats worth a match and bytes that break them up.
    for (size_t i = 0; i < size; ++i) plain[i] = (rng() % 3 == 0) ? uint8_t(rng()) : uint8_t("hello w"[i % 7]);
    const std::vector<uint8_t> coded = testkit::CCeDbBuilder::EncodeChunks(plain, 4096, 0x155);
    std::vector<uint8_t> out(size, 0);
    size_t produced = 0;
    ASSERT_TRUE(CeDbDecompressChunks(coded.data(), coded.size(), out.data(), size, 1, &produced)) << size;
    EXPECT_EQ(produced, size);
    EXPECT_EQ(out, plain) << size;
  }
}

// One row of the split text table. The length is the size of the output asked for, and decoded is
// the count the decoder reports, which may be smaller even when the call succeeds.
struct SSplitCase {
  const char* what;
  std::vector<uint8_t> in;
  size_t length;
  bool ok;
  size_t decoded;
  std::vector<uint8_t> expected;
};

class SplitText : public ::testing::TestWithParam<SSplitCase> {};

TEST_P(SplitText, DecodesHandWrittenParts) {
  const SSplitCase& c = GetParam();
  std::vector<uint8_t> out(c.length + 1, 0xEE);
  size_t decoded = 0;
  ASSERT_EQ(CeDbDecodeSplitText(c.in.data(), c.in.size(), out.data(), c.length, &decoded), c.ok);
  // A refused code ends here, since neither the count nor the output is specified for it.
  if (!c.ok) return;
  EXPECT_EQ(decoded, c.decoded);
  // Drops the spare byte. All bytes up to length are compared, also those beyond the reported
  // count, so these must have been filled too.
  out.resize(c.length);
  EXPECT_EQ(out, c.expected);
}

// The text H, U+00E9, U+03A9: low bytes 48 E9 A9, high bytes 00 00 03.
const std::vector<uint8_t> kText = {0x48, 0x00, 0xE9, 0x00, 0xA9, 0x03};

// The first two bytes are a little-endian word: the low 14 bits give the size of the low part, bit
// 15 marks that part as raw and bit 14 marks the high part as raw. So 0A 40 is 0x400A, a
// compressed low part of 10 bytes before a raw high part. An empty part stands for zero bytes. In
// raw_high_counts_its_size one high byte gives a count of 2 although 4 were asked for, and length
// 5 gives 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitText,
    ::testing::Values(
        SSplitCase{"raw_and_raw", {0x03, 0xC0, 0x48, 0xE9, 0xA9, 0x00, 0x00, 0x03}, 6, true, 6, kText},
        SSplitCase{"compressed_low_raw_high",
                   {0x0A, 0x40, 0, 0, 0, 10, 0, 0, 0x00, 0x48, 0xE9, 0xA9, 0x00, 0x00, 0x03}, 6, true, 6, kText},
        SSplitCase{"raw_low_compressed_high",
                   {0x03, 0x80, 0x48, 0xE9, 0xA9, 0, 0, 0, 10, 0, 0, 0x00, 0x00, 0x00, 0x03}, 6, true, 6, kText},
        SSplitCase{"empty_high_part_is_zero", {0x02, 0x80, 'A', 'B'}, 4, true, 4, {'A', 0, 'B', 0}},
        SSplitCase{"empty_low_part_is_zero", {0x00, 0x40, 0x03, 0x03}, 4, true, 4, {0, 3, 0, 3}},
        SSplitCase{"raw_high_counts_its_size", {0x02, 0xC0, 'A', 'B', 0x00}, 4, true, 2, {'A', 0, 'B', 0}},
        SSplitCase{"odd_length_never_matches", {0x03, 0x80, 'A', 'B', 'C'}, 5, true, 4, {'A', 0, 'B', 0, 'C'}},
        SSplitCase{"low_part_beyond_code", {0x05, 0x80, 'A', 'B'}, 4, false, 0, {}},
        SSplitCase{"no_part_header", {0x05}, 4, false, 0, {}},
        SSplitCase{"bad_compressed_low", {0x02, 0x40, 0x00, 0x00, 'x', 'y'}, 4, false, 0, {}}),
    [](const ::testing::TestParamInfo<SSplitCase>& info) { return std::string(info.param.what); });

}  // namespace
