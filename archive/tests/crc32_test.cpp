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

}  // namespace
