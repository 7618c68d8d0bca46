/*
 * Checks the LZ77 decoder with a worked stream, broken streams and the output of the test encoder.
 * The decoder has two loops, DecompressLz77 and DecompressLz77Checked, and Decode picks one by its
 * last argument; both must accept the same streams and give the same bytes. A stream has 32-bit
 * flag words read from the top bit down, where 0 announces a literal byte and 1 a match.
 */
#include "content/db/lz77.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testkit/lz77_encoder.h"

namespace {

// "abc" 100 times: three literals, then one match of distance 3 and length
// 297 (code 7, half-byte 15, byte 255, u16 294), then the ending match bit.
const std::vector<uint8_t> kPublished = {0xff, 0xff, 0xff, 0x1f, 0x61, 0x62, 0x63,
                                         0x17, 0x00, 0x0f, 0xff, 0x26, 0x01};

std::string AbcTimes100() {
  std::string s;
  for (int i = 0; i < 100; ++i) s += "abc";
  return s;
}

// The output is filled with 0xEE first, so that bytes the decoder did not write stand out in a
// comparison.
bool Decode(const std::vector<uint8_t>& in, size_t wanted, std::vector<uint8_t>* out, bool fast = true) {
  out->assign(wanted, 0xEE);
  return fast ? DecompressLz77(in.data(), in.size(), out->data(), wanted)
              : DecompressLz77Checked(in.data(), in.size(), out->data(), wanted);
}

TEST(Lz77, PublishedVectorGivesAbcTimes100) {
  std::vector<uint8_t> out;
  ASSERT_TRUE(Decode(kPublished, 300, &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), AbcTimes100());
  ASSERT_TRUE(Decode(kPublished, 300, &out, false));
  EXPECT_EQ(std::string(out.begin(), out.end()), AbcTimes100());
}

struct SRefusal {
  const char* what;
  std::vector<uint8_t> in;
  size_t wanted;
};

class Lz77Refusal : public ::testing::TestWithParam<SRefusal> {};

TEST_P(Lz77Refusal, IsRefusedByBothLoops) {
  std::vector<uint8_t> out;
  EXPECT_FALSE(Decode(GetParam().in, GetParam().wanted, &out, true));
  EXPECT_FALSE(Decode(GetParam().in, GetParam().wanted, &out, false));
}

std::vector<uint8_t> WithByte(std::vector<uint8_t> v, size_t at, uint8_t b) {
  v[at] = b;
  return v;
}

// One flag word of 32 tokens (a literal and 31 matches of 3 bytes, 94 bytes
// in all) and nothing after it.
std::vector<uint8_t> FullFlagWord() {
  // A match stores distance - 1 above a 3-bit length - 3, so 0x0000 is distance 1 and length 3 and
  // repeats the 'a'.
  std::vector<uint8_t> v = {0xFF, 0xFF, 0xFF, 0x7F, 'a'};
  for (int i = 0; i < 31; ++i) v.insert(v.end(), {0x00, 0x00});
  return v;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t n) {
  v.resize(n);
  return v;
}

// The output must have 9 to 65536 bytes, the input at least 8 and no more than the output. In
// kPublished the match is at bytes 7 and 8, the half byte at 9, the byte at 10 and the u16 at 11
// and 12, so a cut to 9 loses the half byte and a cut to 12 splits the u16. The u16 form starts at
// 7 + 15 + 255 = 277.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lz77Refusal,
    ::testing::Values(
        SRefusal{"wanted_eight_bytes", std::vector<uint8_t>(8, 0), 8},
        SRefusal{"wanted_beyond_64k", kPublished, 65537},
        SRefusal{"input_below_eight", Cut(kPublished, 7), 300},
        SRefusal{"input_longer_than_output", std::vector<uint8_t>(20, 0), 19},
        SRefusal{"match_runs_past_the_end", kPublished, 299},
        SRefusal{"output_short_of_wanted", kPublished, 301},
        SRefusal{"input_ends_inside_length", Cut(kPublished, 12), 300},
        SRefusal{"input_ends_before_half_byte", Cut(kPublished, 9), 300},
        // The u16 length 276 could have been written with the byte form.
        SRefusal{"wide_length_below_277", WithByte(WithByte(kPublished, 11, 0x14), 12, 0x01), 300},
        // Distance 4 from the third byte reaches before the output.
        SRefusal{"distance_before_start", WithByte(kPublished, 7, 0x1F), 300},
        // Literal, match filling the output, then a literal bit.
        SRefusal{"literal_after_full_output", {0x00, 0x00, 0x00, 0x40, 'a', 0x05, 0x00, 'b'}, 9},
        SRefusal{"missing_flag_word", FullFlagWord(), 95}),
    [](const ::testing::TestParamInfo<SRefusal>& info) { return std::string(info.param.what); });

TEST(Lz77, EndsAtAMatchBitOnceTheOutputIsFull) {
  // The flags begin 0, 1, 1: the literal 'a', a match of distance 1 and length 8 that fills the 9
  // bytes, and the match bit that ends the stream. The 'b' left over does no harm.
  const std::vector<uint8_t> in = {0x00, 0x00, 0x00, 0x60, 'a', 0x05, 0x00, 'b'};
  std::vector<uint8_t> out;
  ASSERT_TRUE(Decode(in, 9, &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "aaaaaaaaa");
  std::vector<uint8_t> more = FullFlagWord();
  // The 32 tokens use up the first flag word, so the ending match bit has to come from a second
  // one.
  more.insert(more.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_TRUE(Decode(more, 94, &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string(94, 'a'));
}

TEST(Lz77, EncoderOutputRoundTripsThroughBothLoops) {
  std::mt19937 rng(7);
  for (size_t size : {263u, 264u, 700u, 5000u, 30000u, 65536u}) {
    std::vector<uint8_t> plain(size);
    // About one byte in four is random and the others repeat with period 8, which gives a mix of
    // literals and matches.
    for (size_t i = 0; i < size; ++i) plain[i] = (rng() % 4 == 0) ? uint8_t(rng()) : uint8_t("abcdefgh"[i % 8]);
    const std::vector<uint8_t> coded = testkit::EncodeLz77(plain);
    // The decoder refuses input longer than its output, so a larger coding could not be read back.
    ASSERT_LE(coded.size(), plain.size()) << size;
    std::vector<uint8_t> fast;
    std::vector<uint8_t> checked;
    ASSERT_TRUE(Decode(coded, size, &fast, true)) << size;
    ASSERT_TRUE(Decode(coded, size, &checked, false)) << size;
    EXPECT_EQ(fast, plain) << size;
    EXPECT_EQ(checked, plain) << size;
  }
}

TEST(Lz77, SmallestCodedStreamDecodes) {
  const std::vector<uint8_t> plain(12, 'a');
  const std::vector<uint8_t> coded = testkit::EncodeLz77(plain);
  // 4 bytes of flags, 1 literal, 2 for the match and 1 for its half byte: length 11 is stored as
  // 8, which is code 7 plus 1.
  ASSERT_EQ(coded.size(), 8u);
  std::vector<uint8_t> out;
  ASSERT_TRUE(Decode(coded, 12, &out));
  EXPECT_EQ(out, plain);
}

TEST(Lz77, LongRunsUseEveryLengthForm) {
  // Runs of lengths that need the 3-bit code, the half byte, the byte and the
  // u16 forms, with half bytes shared between two matches.
  std::vector<uint8_t> plain;
  // Most runs sit on the limits between forms: the 3-bit code reaches length 9, the half byte 24
  // and the byte 279, and 280 needs the u16.
  for (size_t run : {3u, 9u, 10u, 24u, 25u, 279u, 280u, 4000u, 11u, 12u}) {
    plain.push_back('x');
    plain.push_back('y');
    plain.insert(plain.end(), run, uint8_t('z' - (run % 5)));
  }
  const std::vector<uint8_t> coded = testkit::EncodeLz77(plain);
  std::vector<uint8_t> out;
  ASSERT_TRUE(Decode(coded, plain.size(), &out, true));
  EXPECT_EQ(out, plain);
  ASSERT_TRUE(Decode(coded, plain.size(), &out, false));
  EXPECT_EQ(out, plain);
}

TEST(Lz77, FastAndCheckedLoopsAgreeOnDamagedStreams) {
  std::mt19937 rng(11);
  std::vector<uint8_t> plain(20000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t((i * 7) % 13 + (rng() % 8 == 0 ? rng() % 200 : 0));
  const std::vector<uint8_t> coded = testkit::EncodeLz77(plain);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> damaged = coded;
    // Flips one to four bits, so flags, distances, lengths and literals can all be hit.
    for (int flips = 0; flips < 1 + round % 4; ++flips) damaged[rng() % damaged.size()] ^= uint8_t(1u << (rng() % 8));
    std::vector<uint8_t> fast;
    std::vector<uint8_t> checked;
    const bool fast_ok = Decode(damaged, plain.size(), &fast, true);
    const bool checked_ok = Decode(damaged, plain.size(), &checked, false);
    ASSERT_EQ(fast_ok, checked_ok) << round;
    // Output is compared only for accepted streams; after a refusal the loops may have stopped at
    // different points.
    if (fast_ok) {
      EXPECT_EQ(fast, checked) << round;
    }
  }
}

}  // namespace
