/*
 * Checks the CRC-32 variant of bzip2 in its different implementations, which all have to give the
 * same register. Update functions take a running register and return the new one: a computation
 * starts from kCrc32Start, passes the register from piece to piece and complements it once at the
 * end, which ComputeCrc32 does in one call. The bytewise table method is the yardstick for the
 * faster forms and is in turn tied to a published value and to a separate reference in the test
 * kit.
 */
#include "archive/crc32.h"

#include "archive/crc32_clmul.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "testkit/archive_writer.h"
#include "testkit/param_name.h"

namespace {

TEST(Crc32, PiecesTakenApartJoinByShifting) {
  std::vector<uint8_t> data(70000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131 + (i >> 7));
  const uint32_t whole = UpdateCrc32Bytewise(kCrc32Start, data.data(), data.size());
  // The cuts at 0 and at the full size make the head or the tail empty.
  for (size_t cut : {size_t(0), size_t(1), size_t(15), size_t(4096), size_t(65537), data.size()}) {
    const uint32_t head = UpdateCrc32Bytewise(kCrc32Start, data.data(), cut);
    // The tail starts from 0 because the CRC is linear over XOR: the start value may enter only
    // once, through the head, whose register is then shifted over the length of the tail.
    const uint32_t tail = UpdateCrc32Bytewise(0, data.data() + cut, data.size() - cut);
    EXPECT_EQ(ShiftCrc32(head, data.size() - cut) ^ tail, whole) << cut;
  }
  const std::vector<uint8_t> zeros(1000, 0);
  // Shifting by n gives the same register as feeding n zero bytes.
  EXPECT_EQ(ShiftCrc32(0x12345678u, zeros.size()), UpdateCrc32Bytewise(0x12345678u, zeros.data(), zeros.size()));
  EXPECT_EQ(ShiftCrc32(0xCAFEBABEu, 0), 0xCAFEBABEu);
}

TEST(Crc32, CheckValueOfTheBzip2Variant) {
  // The published check value of CRC-32/BZIP2 over "123456789".
  const char* text = "123456789";
  // The reflected CRC-32 used by zlib gives 0xCBF43926 for this text, so a mix-up of bit order
  // shows here.
  EXPECT_EQ(ComputeCrc32(text, strlen(text)), 0xFC891918u);
}

TEST(Crc32, EmptyInputIsTheComplementedStart) {
  EXPECT_EQ(ComputeCrc32(nullptr, 0), 0u);
  // A null pointer is accepted as long as the length is zero.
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
  // Fifteen pieces of 333 make 4995 bytes, so the last piece has only 5.
  for (size_t at = 0; at < data.size(); at += 333) reg = UpdateCrc32(reg, data.data() + at, std::min<size_t>(333, data.size() - at));
  EXPECT_EQ(~reg, ComputeCrc32(data.data(), data.size()));
}

// Every form of the CRC against the plain table method: every length around
// the block and group sizes of each form, every alignment, from any register.
struct SCrcForm {
  const char* name;
  bool (*available)();
  uint32_t (*update)(uint32_t, const void*, size_t);
};

// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const SCrcForm& form, std::ostream* os) { *os << form.name; }

bool Always() { return true; }

const SCrcForm kCrcForms[] = {
    {"sliced", Always, UpdateCrc32Sliced},
    {"clmul", CanUpdateCrc32Clmul, UpdateCrc32Clmul},
    {"clmul512", CanUpdateCrc32Clmul512, UpdateCrc32Clmul512},
    {"chosen", Always, UpdateCrc32},
};

class Crc32Form : public testing::TestWithParam<SCrcForm> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so an unsupported form is never called.
    if (!GetParam().available()) GTEST_SKIP() << GetParam().name << " is not in this build or does not run on this processor";
  }
};

TEST_P(Crc32Form, MatchesTableMethodOverLengthsAndAlignments) {
  std::mt19937 rng(7);
  std::vector<uint8_t> buffer(2600);
  for (uint8_t& b : buffer) b = uint8_t(rng());
  // Takes the offsets 0 to 16 one by one, then every seventh up to 58.
  for (size_t offset = 0; offset < 64; offset += offset < 16 ? 1 : 7) {
    // Each length up to 300 is tried, then the steps grow with the size: 300 is followed by 308.
    for (size_t size = 0; size + offset <= buffer.size(); size += size < 300 ? 1 : 1 + size / 40) {
      const uint8_t* p = buffer.data() + offset;
      const uint32_t reg = uint32_t(rng());
      ASSERT_EQ(GetParam().update(reg, p, size), UpdateCrc32Bytewise(reg, p, size)) << offset << " " << size;
    }
  }
}

TEST_P(Crc32Form, LongBufferFromStartAndAcrossPieces) {
  std::mt19937 rng(11);
  std::vector<uint8_t> data((1 << 20) + 77);
  for (uint8_t& b : data) b = uint8_t(rng());
  const uint32_t whole = UpdateCrc32Bytewise(kCrc32Start, data.data(), data.size());
  EXPECT_EQ(GetParam().update(kCrc32Start, data.data(), data.size()), whole);
  EXPECT_EQ(~GetParam().update(kCrc32Start, data.data(), data.size()), testkit::ReferenceCrc32(data.data(), data.size()));
  uint32_t reg = kCrc32Start;
  // The pieces grow as 1, 4, 13, 40 and so on. The position has to advance by the old piece before
  // the piece is enlarged, and min trims the last one.
  for (size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 + 1)
    reg = GetParam().update(reg, data.data() + at, std::min(piece, data.size() - at));
  EXPECT_EQ(reg, whole);
}

// A message of zeros after a set register, and all-ones blocks, exercise the
// reduction of the highest bits of each folded block.
TEST_P(Crc32Form, ExtremeBlocks) {
  for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)}) {
    // 4099 is 4096 + 3, which leaves a few bytes behind the large blocks.
    const std::vector<uint8_t> data(4099, fill);
    for (uint32_t reg : {0u, kCrc32Start, 0x80000000u, 1u})
      EXPECT_EQ(GetParam().update(reg, data.data(), data.size()), UpdateCrc32Bytewise(reg, data.data(), data.size()))
          << int(fill) << " " << reg;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, Crc32Form, testing::ValuesIn(kCrcForms),
                         testkit::SParamName());

}  // namespace
