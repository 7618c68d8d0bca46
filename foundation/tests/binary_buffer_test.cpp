// CJyxBinaryBuffer: growth, the kept block, refused sizes.

#include "foundation/binary_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

TEST(BinaryBufferTest, StartsWithoutABlock) {
  CJyxBinaryBuffer buffer;
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.capacity, 0u);
  EXPECT_EQ(buffer.size, 0u);
}

TEST(BinaryBufferTest, SizeZeroOnAFreshBufferAllocatesOneByte) {
  CJyxBinaryBuffer buffer;
  ASSERT_TRUE(buffer.SetSize(0));
  // A non-null block even for size 0 lets callers tell a sized buffer from a fresh one.
  EXPECT_NE(buffer.data, nullptr);
  EXPECT_EQ(buffer.capacity, 1u);
  EXPECT_EQ(buffer.size, 0u);
}

TEST(BinaryBufferTest, GrowsToExactlyTheSizeAndKeepsContent) {
  CJyxBinaryBuffer buffer;
  ASSERT_TRUE(buffer.SetSize(5));
  std::memcpy(buffer.data, "abcde", 5);
  ASSERT_TRUE(buffer.SetSize(1000));
  // Unlike the arrays, the buffer adds no reserve: the capacity is exactly the requested 1000.
  EXPECT_EQ(buffer.capacity, 1000u);
  EXPECT_EQ(buffer.size, 1000u);
  EXPECT_EQ(std::memcmp(buffer.data, "abcde", 5), 0);
}

TEST(BinaryBufferTest, SizesWithinTheCapacityKeepTheBlock) {
  CJyxBinaryBuffer buffer;
  ASSERT_TRUE(buffer.SetSize(64));
  uint8_t* const block = buffer.data;
  // Goes down to 0 and up again to 63, so both directions are covered within the 64 bytes.
  const uint32_t sizes[] = {64, 10, 0, 63, 1};
  for (uint32_t n : sizes) {
    ASSERT_TRUE(buffer.SetSize(n));
    EXPECT_EQ(buffer.data, block) << n;
    EXPECT_EQ(buffer.capacity, 64u) << n;  // never shrunk
    EXPECT_EQ(buffer.size, n);
  }
}

TEST(BinaryBufferTest, SizesBeyond32BitsAreRefusedAndChangeNothing) {
  CJyxBinaryBuffer buffer;
  ASSERT_TRUE(buffer.SetSize(8));
  uint8_t* const block = buffer.data;
  // Cut to 32 bits, the first two sizes would become 0 and pass as tiny requests, so the check has
  // to come before any narrowing.
  const uint64_t sizes[] = {uint64_t(UINT32_MAX) + 1, uint64_t(1) << 40, UINT64_MAX};
  for (uint64_t n : sizes) {
    EXPECT_FALSE(buffer.SetSize(n)) << n;
    EXPECT_EQ(buffer.data, block);
    EXPECT_EQ(buffer.capacity, 8u);
    EXPECT_EQ(buffer.size, 8u);
  }
}

TEST(BinaryBufferTest, FreeReturnsToTheEmptyState) {
  CJyxBinaryBuffer buffer;
  ASSERT_TRUE(buffer.SetSize(16));
  buffer.Free();
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.capacity, 0u);
  EXPECT_EQ(buffer.size, 0u);
  ASSERT_TRUE(buffer.SetSize(3));
  // A capacity of 3 and not 16 shows that nothing of the freed block is remembered.
  EXPECT_EQ(buffer.capacity, 3u);
}

TEST(BinaryBufferTest, MovingHandsTheBlockOver) {
  CJyxBinaryBuffer first;
  ASSERT_TRUE(first.SetSize(4));
  std::memcpy(first.data, "wxyz", 4);
  CJyxBinaryBuffer second(std::move(first));
  // Reading the moved-from buffer is intended: it must be left empty, or two objects would own one
  // block.
  EXPECT_EQ(first.data, nullptr);
  EXPECT_EQ(first.size, 0u);
  ASSERT_EQ(second.size, 4u);
  EXPECT_EQ(std::memcmp(second.data, "wxyz", 4), 0);
  CJyxBinaryBuffer third;
  ASSERT_TRUE(third.SetSize(2));
  // The target already owns a 2-byte block here, so move assignment has to deal with that block as
  // well as take over the new one.
  third = std::move(second);
  EXPECT_EQ(third.size, 4u);
  EXPECT_EQ(second.data, nullptr);
}

TEST(BinaryBufferTest, DestroysThroughTheBase) {
  // The destructor is virtual: deleting through the class frees the block
  // (ASan reports a leak otherwise).
  auto* buffer = new CJyxBinaryBuffer;
  ASSERT_TRUE(buffer->SetSize(100));
  delete buffer;
  SUCCEED();
}

}  // namespace
