#include "archive/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "testkit/archive_writer.h"

namespace {

TEST(Crc32, CheckValueOfTheBzip2Variant) {
  // The published check value of CRC-32/BZIP2 over "123456789".
  const char* text = "123456789";
  EXPECT_EQ(ComputeCrc32(text, strlen(text)), 0xFC891918u);
}

TEST(Crc32, EmptyInputIsTheComplementedStart) {
  EXPECT_EQ(ComputeCrc32(nullptr, 0), 0u);
  EXPECT_EQ(UpdateCrc32(kCrc32Start, nullptr, 0), kCrc32Start);
}

TEST(Crc32, TableMethodMatchesBitwiseMethodOnRandomData) {
  std::mt19937 rng(20261215);
  for (size_t size : {1u, 2u, 3u, 15u, 16u, 17u, 255u, 256u, 4096u, 100003u}) {
    std::vector<uint8_t> data(size);
    for (uint8_t& b : data) b = uint8_t(rng());
    EXPECT_EQ(ComputeCrc32(data.data(), size), testkit::ReferenceCrc32(data.data(), size)) << size;
  }
}

TEST(Crc32, RunningUpdateOverPiecesEqualsOneUpdate) {
  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
  uint32_t reg = kCrc32Start;
  for (size_t at = 0; at < data.size(); at += 333) reg = UpdateCrc32(reg, data.data() + at, std::min<size_t>(333, data.size() - at));
  EXPECT_EQ(~reg, ComputeCrc32(data.data(), data.size()));
}

// The sliced method takes sixteen bytes per step and the rest one by one: every
// length around the step, every alignment, from any register.
TEST(Crc32, SlicedMethodMatchesTableMethodOverLengthsAndAlignments) {
  std::mt19937 rng(7);
  std::vector<uint8_t> buffer(300);
  for (uint8_t& b : buffer) b = uint8_t(rng());
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t size = 0; size + offset <= buffer.size(); size += 1 + size / 16) {
      const uint8_t* p = buffer.data() + offset;
      const uint32_t reg = uint32_t(rng());
      EXPECT_EQ(UpdateCrc32(reg, p, size), UpdateCrc32Bytewise(reg, p, size)) << offset << " " << size;
      EXPECT_EQ(~UpdateCrc32(kCrc32Start, p, size), testkit::ReferenceCrc32(p, size)) << offset << " " << size;
    }
  }
}

}  // namespace
