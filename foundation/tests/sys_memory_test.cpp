// Page blocks from the system: zeroed, writable to the last byte, aligned
// as JyxGetPageBlockAlignment says, and on POSIX systems to a large page
// when their size is a multiple of one.
#include "foundation/sys/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(PageMemory, BlocksAreAlignedZeroedAndWritable) {
  for (size_t bytes : {size_t(1), size_t(4096), size_t(12345), kJyxLargePageBytes, 3 * kJyxLargePageBytes}) {
    auto* block = static_cast<unsigned char*>(JyxAllocatePages(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    const size_t alignment = JyxGetPageBlockAlignment(bytes);
    EXPECT_GE(alignment, 4096u) << bytes;
    EXPECT_EQ(alignment & (alignment - 1), 0u) << bytes;
    EXPECT_EQ(uintptr_t(block) % alignment, 0u) << bytes;
    for (size_t at : {size_t(0), bytes / 2, bytes - 1}) EXPECT_EQ(block[at], 0) << bytes << " " << at;
    std::memset(block, 0x5A, bytes);
    EXPECT_EQ(block[bytes - 1], 0x5A) << bytes;
    JyxFreePages(block, bytes);
  }
}

TEST(PageMemory, NothingAskedGivesNullAndNullIsIgnored) {
  EXPECT_EQ(JyxAllocatePages(0), nullptr);
  JyxFreePages(nullptr, 0);
}

}  // namespace
