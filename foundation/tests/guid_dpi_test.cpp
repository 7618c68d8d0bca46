// GUID comparison and byte order, and DPI scaling.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "foundation/dpi.h"
#include "foundation/guid.h"

namespace {

// The first three fields are stored low byte first, so 33 22 11 00 reads as 0x00112233, while the
// last eight bytes keep their order. All sixteen values differ, so a swapped pair shows.
const uint8_t kGuidBytes[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

TEST(GuidTest, ReadsWindowsMemoryOrder) {
  const SJyxGuid g = ReadGuidLe(kGuidBytes);
  EXPECT_EQ(g.Data1, 0x00112233u);
  EXPECT_EQ(g.Data2, 0x4455);
  EXPECT_EQ(g.Data3, 0x6677);
  EXPECT_EQ(g.Data4[0], 0x88);
  EXPECT_EQ(g.Data4[7], 0xFF);
  uint8_t back[16] = {};
  WriteGuidLe(back, g);
  EXPECT_EQ(0, std::memcmp(back, kGuidBytes, 16));
}

TEST(GuidTest, EqualOnlyWhenEveryByteIsEqual) {
  const SJyxGuid base = ReadGuidLe(kGuidBytes);
  EXPECT_TRUE(IsEqualGuid(base, base));
  for (int i = 0; i < 16; ++i) {
    uint8_t changed[16];
    std::memcpy(changed, kGuidBytes, 16);
    // Flipping one bit in one byte per round proves that the comparison looks at each of the
    // sixteen bytes.
    changed[i] ^= 0x01;
    EXPECT_FALSE(IsEqualGuid(base, ReadGuidLe(changed))) << "byte " << i;
  }
  EXPECT_TRUE(IsEqualGuid(SJyxGuid(), SJyxGuid()));
}

struct SDpiCase {
  int value;
  int dpi;
  int scaled;
};

// The result is value * dpi / 96 with halves rounded away from zero: 3 at 144 is 4.5 and gives 5,
// -2 at 120 is -2.5 and gives -3. A dpi of 0 gives 0.
const SDpiCase kDpiCases[] = {
    {16, 96, 16},   {16, 120, 20},  {16, 144, 24},  {1, 120, 1},      {2, 120, 3},  // 2.5 rounds up
    {3, 144, 5},    {0, 120, 0},    {-16, 96, -16}, {-16, 120, -20},  {-1, 96, -1},
    {-2, 120, -3},  {7, 0, 0},      {100, 72, 75},
    {INT_MAX, 96, INT_MAX},  // the 64-bit product does not overflow
    {INT_MAX, 192, INT_MAX},  // clamped
    {INT_MIN, 192, INT_MIN},
    {1000000, 3000, 31250000},
};

TEST(DpiTest, ScaleForDpiTable) {
  for (const SDpiCase& c : kDpiCases) EXPECT_EQ(ScaleForDpi(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
}

}  // namespace
