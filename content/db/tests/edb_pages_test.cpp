/*
 * Checks how one 4096-byte volume page is read: its checksum, the packed 20-bit entries of map
 * pages, and the slot directory that leads to a record's bytes. Most expected numbers are worked
 * by hand, and one test compares the checksum with the builder's. The pages are built in memory,
 * so no volume has to be opened.
 */
#include "content/db/edb_pages.h"

#include <gtest/gtest.h>

#include <vector>

#include "content/db/tests/db_test_util.h"
#include "testkit/edb_builder.h"

namespace {

struct SSumCase {
  const char* what;
  std::vector<uint8_t> bytes;
  uint32_t expected;
};

class PageChecksum : public ::testing::TestWithParam<SSumCase> {};

TEST_P(PageChecksum, MatchesTheWorkedValue) {
  EXPECT_EQ(ComputePageChecksum(GetParam().bytes.data(), GetParam().bytes.size()), GetParam().expected);
}

// A after the words 1, 2 is 1 then 3; B is 1 then 4: 3 * 65535 + 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageChecksum,
    ::testing::Values(SSumCase{"empty", {}, 0u}, SSumCase{"two_words", {1, 0, 2, 0}, 3u * 65535u + 4u},
                      SSumCase{"odd_length_adds_last_byte", {1, 0, 5}, 6u * 65535u + 7u},
                      SSumCase{"ffff_counts_as_zero", {0xFF, 0xFF}, 0u},
                      SSumCase{"folding_wraps_a_and_b", {0xFF, 0xFF, 0x01, 0x00}, 65535u + 1u},
                      SSumCase{"all_zero_page", std::vector<uint8_t>(4096, 0), 0u}),
    [](const ::testing::TestParamInfo<SSumCase>& info) { return std::string(info.param.what); });

// The stored form skips the first four bytes, where the page keeps the checksum itself, so writing
// the sum does not change it.
TEST(PageChecksum, StoredChecksumIgnoresTheFirstWord) {
  std::vector<uint8_t> page(4096, 0);
  page[4] = 1;  // word 2 is 1: A stays 1 for 2046 words
  EXPECT_EQ(ComputeStoredPageChecksum(page.data()), 65535u + 2046u);
  db_test::Put32(page, 0, 0xDEADBEEF);
  EXPECT_EQ(ComputeStoredPageChecksum(page.data()), 65535u + 2046u);
  // Zero words leave both sums at 0 until word 2, so with these bytes cleared the plain sum over
  // the page gives the same number.
  page[0] = page[1] = page[2] = page[3] = 0;
  EXPECT_EQ(ComputePageChecksum(page.data(), page.size()), 65535u + 2046u);
}

TEST(PageChecksum, AgreesWithTheBuilderOnFilledPages) {
  std::vector<uint8_t> page(4096);
  for (int round = 0; round < 20; ++round) {
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t((i * 31 + round * 17) ^ (i >> 5));
    if (round == 0) std::fill(page.begin(), page.end(), 0xFF);
    EXPECT_EQ(ComputeStoredPageChecksum(page.data()), testkit::CEdbBuilder::Checksum(page.data())) << round;
  }
}

TEST(Packed20, UnpacksThreeEntriesPerEightBytes) {
  // Read as one little-endian number, the first eight bytes are 0xFCAB896745330201. From the low
  // end, entry 0 is 0x30201, entry 1 is 0x67453 and entry 2 is 0xCAB89; the top half-byte F
  // belongs to no entry.
  const uint8_t bytes[16] = {0x01, 0x02, 0x33, 0x45, 0x67, 0x89, 0xAB, 0xFC,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(GetPacked20(bytes, 0), 0x30201u);
  EXPECT_EQ(GetPacked20(bytes, 1), 0x67453u);
  EXPECT_EQ(GetPacked20(bytes, 2), 0xCAB89u);
  EXPECT_EQ(GetPacked20(bytes, 3), 0xFFFFFu);
  EXPECT_EQ(GetPacked20(bytes, 5), 0xFFFFFu);
}

struct SSlotCase {
  const char* what;
  uint32_t count;
  uint32_t slot;
  uint32_t entry;
  bool ok;
  uint32_t offset;
  uint32_t size;
};

class Slot : public ::testing::TestWithParam<SSlotCase> {};

TEST_P(Slot, IsFoundOnlyInsideTheDataArea) {
  const SSlotCase& c = GetParam();
  std::vector<uint8_t> page(4096, 0);
  db_test::Put32(page, 20, c.count);
  // Slots run backwards from the end of the page: slot 0 at 4092, slot 1 at 4088. The test on 1024
  // keeps the offset from going below zero.
  if (c.slot < 1024) db_test::Put32(page, 4092 - 4 * c.slot, c.entry);
  // A value no case expects, to show that a refused slot leaves both outputs untouched.
  uint32_t offset = 7;
  uint32_t size = 7;
  ASSERT_EQ(GetSlot(page.data(), c.slot, &offset, &size), c.ok);
  EXPECT_EQ(offset, c.ok ? c.offset : 7u);
  EXPECT_EQ(size, c.ok ? c.size : 7u);
}

// An entry holds the offset from byte 24 in its low 12 bits and the size in the next 12:
// 0x00005010 is offset 16 + 24 = 40, size 5. Two slots take 8 bytes, so data must end by 4088:
// 3988 + 100 just fits, one byte more does not. The limit of 1018 slots is where the directory
// meets the header, 24 + 4 * 1018 = 4096.
INSTANTIATE_TEST_SUITE_P(
    Cases, Slot,
    ::testing::Values(SSlotCase{"first", 1, 0, 0x02013000, true, 24, 19},
                      SSlotCase{"count_takes_low_12_bits", 0xFFFFF001, 0, 0x00005010, true, 40, 5},
                      SSlotCase{"slot_not_below_count", 1, 1, 0x00001000, false, 0, 0},
                      SSlotCase{"count_above_1018", 1019, 0, 0x00001000, false, 0, 0},
                      SSlotCase{"ends_at_directory", 2, 1, (4096u - 8 - 24 - 100) | (100u << 12), true, 3988, 100},
                      SSlotCase{"runs_into_directory", 2, 1, (4096u - 8 - 24 - 99) | (100u << 12), false, 0, 0},
                      SSlotCase{"offset_beyond_page", 1, 0, 0xFFF | (0xFFFu << 12), false, 0, 0}),
    [](const ::testing::TestParamInfo<SSlotCase>& info) { return std::string(info.param.what); });

}  // namespace
