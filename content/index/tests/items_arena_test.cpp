// The arena of the item index: pieces across growing blocks, pieces of
// their own, refused requests, release; blocks kept across Reset, recycled
// tables; the chunked array kept in it.
#include "content/index/items_arena.h"
#include "testkit/param_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool IsAligned(const void* p, size_t align) {
  return uintptr_t(p) % align == 0;
}

TEST(ItemsArena, PiecesFillGrowingBlocksAndStayPut) {
  CItemsArena arena;
  EXPECT_EQ(arena.GetBlockCount(), 0u);
  struct SPiece {
    unsigned char* p;
    size_t size;
  };
  std::vector<SPiece> pieces;
  // Sizes 1..97 bytes with every alignment in turn, past several blocks.
  size_t total = 0;
  for (int i = 0; total < 3 * CItemsArena::kMaxBlockBytes; ++i) {
    const size_t size = size_t(1 + i % 97);
    const size_t align = size_t(1) << (i % 5);
    auto* p = static_cast<unsigned char*>(arena.Allocate(size, align));
    ASSERT_NE(p, nullptr) << i;
    EXPECT_TRUE(IsAligned(p, align)) << i;
    std::memset(p, i & 0xFF, size);
    pieces.push_back({p, size});
    total += size;
  }
  // Blocks double from the first size up to the largest, then stay there:
  // as many as the bytes need, at least without and at most with the
  // alignment padding (under 16 bytes a piece).
  auto blocksFor = [](size_t bytes) {
    size_t capacity = 0;
    size_t blocks = 0;
    for (size_t b = CItemsArena::kFirstBlockBytes; capacity < bytes;
         b = b < CItemsArena::kMaxBlockBytes ? 2 * b : b) {
      capacity += b;
      ++blocks;
    }
    return blocks;
  };
  EXPECT_GE(arena.GetBlockCount(), blocksFor(total));
  EXPECT_LE(arena.GetBlockCount(), blocksFor(total + 16 * pieces.size()));
  EXPECT_GE(arena.GetReservedBytes(), total);
  // No piece was overwritten by a later one.
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t k = 0; k < pieces[i].size; ++k) ASSERT_EQ(pieces[i].p[k], i & 0xFF) << i;
  arena.Release();
  EXPECT_EQ(arena.GetBlockCount(), 0u);
  EXPECT_EQ(arena.GetReservedBytes(), 0u);
  EXPECT_NE(arena.Allocate(8, 8), nullptr);
  EXPECT_EQ(arena.GetBlockCount(), 1u);
}

TEST(ItemsArena, LargePieceGetsABlockOfItsOwnAndTheCurrentBlockGoesOn) {
  CItemsArena arena;
  auto* first = static_cast<unsigned char*>(arena.Allocate(16, 8));
  ASSERT_NE(first, nullptr);
  const size_t large = CItemsArena::kMaxBlockBytes + 1;
  auto* big = static_cast<unsigned char*>(arena.Allocate(large, 16));
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(IsAligned(big, 16));
  std::memset(big, 0xAB, large);
  EXPECT_EQ(arena.GetBlockCount(), 2u);
  // The next small piece still comes from the first block, right behind.
  auto* second = static_cast<unsigned char*>(arena.Allocate(16, 8));
  EXPECT_EQ(second, first + 16);
  EXPECT_EQ(arena.GetBlockCount(), 2u);
}

TEST(ItemsArena, LargePieceAsTheFirstBlock) {
  CItemsArena arena;
  ASSERT_NE(arena.Allocate(CItemsArena::kMaxBlockBytes * 2, 8), nullptr);
  ASSERT_NE(arena.Allocate(24, 8), nullptr);
  EXPECT_EQ(arena.GetBlockCount(), 2u);
}

struct SRefusedCase {
  const char* name;
  size_t size;
  size_t align;
};

const SRefusedCase kRefusedCases[] = {
    {"ZeroSize", 0, 8},
    {"ZeroAlignment", 8, 0},
    {"AlignmentNotAPowerOfTwo", 8, 12},
    {"AlignmentBeyondMaxAlign", 8, alignof(std::max_align_t) * 2},
    {"SizeThatOverflowsWithTheHeader", SIZE_MAX - 4, 8},
};

class ItemsArenaRefusedTest : public testing::TestWithParam<SRefusedCase> {};

TEST_P(ItemsArenaRefusedTest, GivesNullAndLeavesTheArenaAsItWas) {
  CItemsArena arena;
  ASSERT_NE(arena.Allocate(8, 8), nullptr);
  const size_t blocks = arena.GetBlockCount();
  const size_t reserved = arena.GetReservedBytes();
  EXPECT_EQ(arena.Allocate(GetParam().size, GetParam().align), nullptr);
  EXPECT_EQ(arena.GetBlockCount(), blocks);
  EXPECT_EQ(arena.GetReservedBytes(), reserved);
}

INSTANTIATE_TEST_SUITE_P(Table, ItemsArenaRefusedTest, testing::ValuesIn(kRefusedCases),
                         testkit::SParamName());

// Fills the arena with count pieces of 1..97 bytes; their addresses.
std::vector<unsigned char*> Fill(CItemsArena& arena, int count) {
  std::vector<unsigned char*> pieces;
  for (int i = 0; i < count; ++i) {
    auto* p = static_cast<unsigned char*>(arena.Allocate(size_t(1 + i % 97), 8));
    if (!p) return {};
    std::memset(p, i & 0xFF, size_t(1 + i % 97));
    pieces.push_back(p);
  }
  return pieces;
}

TEST(ItemsArena, ResetKeepsTheBlocksAndTheNextFillReusesThem) {
  CItemsArena arena;
  constexpr int kPieces = 60000;  // about 3 MiB: small blocks and large ones
  const std::vector<unsigned char*> first = Fill(arena, kPieces);
  ASSERT_EQ(first.size(), size_t(kPieces));
  const size_t blocks = arena.GetBlockCount();
  const size_t reserved = arena.GetReservedBytes();
  ASSERT_GT(blocks, 2u);
  arena.Reset();
  EXPECT_EQ(arena.GetBlockCount(), blocks);
  EXPECT_EQ(arena.GetReservedBytes(), reserved);
  // The same fill again takes no new block, and its pieces lie in the
  // memory of the first fill.
  const std::vector<unsigned char*> second = Fill(arena, kPieces);
  ASSERT_EQ(second.size(), size_t(kPieces));
  EXPECT_EQ(arena.GetBlockCount(), blocks);
  EXPECT_EQ(arena.GetReservedBytes(), reserved);
  std::vector<unsigned char*> sortedFirst = first;
  std::sort(sortedFirst.begin(), sortedFirst.end());
  std::vector<unsigned char*> sortedSecond = second;
  std::sort(sortedSecond.begin(), sortedSecond.end());
  EXPECT_EQ(sortedFirst, sortedSecond);
  for (int i = 0; i < kPieces; ++i) ASSERT_EQ(second[size_t(i)][0], i & 0xFF) << i;
}

TEST(ItemsArena, ResetFreesWhatTheLastFillDidNotReach) {
  CItemsArena arena;
  ASSERT_EQ(Fill(arena, 60000).size(), 60000u);
  void* own = arena.Allocate(CItemsArena::kMaxBlockBytes + 1, 16);  // a block of its own
  ASSERT_NE(own, nullptr);
  const size_t large = arena.GetReservedBytes();
  arena.Reset();
  EXPECT_EQ(arena.GetReservedBytes(), large);
  // The same fill again: the piece of its own gets its block again.
  ASSERT_EQ(Fill(arena, 60000).size(), 60000u);
  EXPECT_EQ(arena.Allocate(CItemsArena::kMaxBlockBytes + 1, 16), own);
  EXPECT_EQ(arena.GetReservedBytes(), large);
  arena.Reset();
  EXPECT_EQ(arena.GetReservedBytes(), large);
  // A small fill, then Reset: the kept blocks it did not use are freed.
  ASSERT_EQ(Fill(arena, 100).size(), 100u);
  EXPECT_EQ(arena.GetReservedBytes(), large);
  arena.Reset();
  EXPECT_EQ(arena.GetBlockCount(), 1u);
  EXPECT_EQ(arena.GetReservedBytes(), CItemsArena::kFirstBlockBytes);
  arena.Release();
  EXPECT_EQ(arena.GetBlockCount(), 0u);
  EXPECT_EQ(arena.GetReservedBytes(), 0u);
}

TEST(ItemsArena, TablesAreZeroedAndARecycledOneIsHandedOutAgain) {
  CItemsArena arena;
  EXPECT_EQ(arena.AllocateTable(0), nullptr);
  EXPECT_EQ(arena.AllocateTable(24), nullptr);
  EXPECT_EQ(arena.AllocateTable(CItemsArena::kMinTableBytes / 2), nullptr);
  auto* table = static_cast<unsigned char*>(arena.AllocateTable(256));
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(IsAligned(table, alignof(std::max_align_t)));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], 0) << i;
  std::memset(table, 0xEE, 256);
  arena.RecycleTable(table, 256);
  // Another size does not take it; the same size does, zeroed.
  auto* other = static_cast<unsigned char*>(arena.AllocateTable(512));
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, table);
  auto* again = static_cast<unsigned char*>(arena.AllocateTable(256));
  EXPECT_EQ(again, table);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(again[i], 0) << i;
  // Reset forgets the recycled tables with the rest.
  arena.RecycleTable(again, 256);
  arena.Reset();
  auto* fresh = static_cast<unsigned char*>(arena.AllocateTable(256));
  ASSERT_NE(fresh, nullptr);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(fresh[i], 0) << i;
}

// Counts its live instances, to see that the owner destroys what it made.
struct SCounted {
  explicit SCounted(int* live) : live(live) { ++*live; }
  ~SCounted() { --*live; }
  int* live;
  uint64_t payload[3] = {1, 2, 3};
};

TEST(ItemsArena, NewConstructsInPlaceAndTheOwnerDestroys) {
  int live = 0;
  CItemsArena arena;
  std::vector<SCounted*> made;
  for (int i = 0; i < 10000; ++i) {
    SCounted* c = arena.New<SCounted>(&live);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(IsAligned(c, alignof(SCounted)));
    made.push_back(c);
  }
  EXPECT_EQ(live, 10000);
  EXPECT_EQ(made[9999]->payload[2], 3u);
  for (SCounted* c : made) c->~SCounted();
  EXPECT_EQ(live, 0);
  arena.Release();
}

TEST(ArenaArray, GrowsAcrossChunksWithoutMovingElements) {
  CItemsArena arena;
  CArenaArray<uint32_t> array(arena);
  constexpr int kCount = 3 * CArenaArray<uint32_t>::kChunkSize + 5;
  std::vector<const uint32_t*> where;
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(array.Add(uint32_t(i * 7)), i);
    where.push_back(&array[i]);
  }
  ASSERT_EQ(array.GetCount(), kCount);
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(array[i], uint32_t(i * 7)) << i;
    ASSERT_EQ(&array[i], where[size_t(i)]) << i;
  }
  array.Reset();
  EXPECT_EQ(array.GetCount(), 0);
  arena.Release();
  EXPECT_EQ(array.Add(5u), 0);
  EXPECT_EQ(array[0], 5u);
}

}  // namespace
