/*
 * Checks the growable arrays by reading and sometimes writing their data, count and capacity
 * directly, so that the growth rule itself is pinned down and not just the contents. A full array
 * grows to the needed count plus 30% of its old capacity, rounded down. Plain int arrays come
 * first, then the limits of the size arithmetic, then copyable arrays and arrays of objects, where
 * CString reference counts show when elements are created, shared and destroyed. Failed calls are
 * expected to leave count and contents as they were. The tests share no state and can run in any
 * order.
 */
#include "foundation/array.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "foundation/string.h"
#include "foundation/tests/text_test_util.h"

namespace {

TEST(CJyxArrayTest, CapacityGrowsByThirtyPercentPlusOne) {
  CJyxArray<int> a;
  std::vector<int> capacities;
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(i, a.Add(i * 3));
    // Notes a capacity only when it changes. Going from 4 to 5 elements gives 5 + 4 * 30 / 100 =
    // 6, and from 8 to 9 gives 9 + 2 = 11; below 4 the 30% rounds down to nothing.
    if (capacities.empty() || capacities.back() != a.capacity) capacities.push_back(a.capacity);
  }
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 6, 8, 11, 15, 20}), capacities);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(i * 3, a.data[i]);
  EXPECT_EQ(20, a.GetCount());
}

TEST(CJyxArrayTest, FirstAddAllocatesOneAndNinthGrowsToEleven) {
  CJyxArray<int> a;
  EXPECT_EQ(nullptr, a.data);
  a.Add(1);
  EXPECT_EQ(1, a.capacity);
  while (a.count < 8) a.Add(0);
  EXPECT_EQ(8, a.capacity);
  a.Add(9);
  EXPECT_EQ(11, a.capacity);
}

TEST(CJyxArrayTest, SetSizeSmallerKeepsCapacityAndElements) {
  CJyxArray<int> a;
  for (int i = 0; i < 6; ++i) a.Add(i);
  const int capacity = a.capacity;
  ASSERT_TRUE(a.SetSize(2));
  EXPECT_EQ(capacity, a.capacity);
  EXPECT_EQ(2, a.count);
  EXPECT_EQ(0, a.data[0]);
  EXPECT_EQ(1, a.data[1]);
}

TEST(CJyxArrayTest, SetSizeLargerGrowsAndZeroesNewElements) {
  CJyxArray<int> a;
  for (int i = 0; i < 4; ++i) a.Add(7);  // capacity 4
  ASSERT_TRUE(a.SetSize(10));
  EXPECT_EQ(10 + 4 * 30 / 100, a.capacity);
  EXPECT_EQ(10, a.count);
  EXPECT_EQ(7, a[3]);
  // Elements 4 to 9 were never added, so they must read as zero and not as leftover heap bytes.
  for (int i = 4; i < 10; ++i) EXPECT_EQ(0, a[i]);
  EXPECT_FALSE(a.SetSize(-1));
  EXPECT_EQ(10, a.count);
}

TEST(CJyxArrayTest, RemoveAllFreesTheBlock) {
  CJyxArray<int> a;
  a.Add(1);
  a.RemoveAll();
  EXPECT_EQ(nullptr, a.data);
  EXPECT_EQ(0, a.capacity);
  EXPECT_EQ(0, a.count);
}

struct SRemoveCase {
  int index;
  int n;
  bool removed;
  std::vector<int> left;
};

// Runs one removal per case on a fresh 0..4 array; a refused removal must leave all five elements
// in place.
class CJyxArrayRemoveAtTest : public ::testing::TestWithParam<SRemoveCase> {};

TEST_P(CJyxArrayRemoveAtTest, OfFiveElements) {
  CJyxArray<int> a;
  for (int i = 0; i < 5; ++i) a.Add(i);
  EXPECT_EQ(GetParam().removed, a.RemoveAt(GetParam().index, GetParam().n));
  EXPECT_EQ(GetParam().left, std::vector<int>(a.data, a.data + a.count));
}

// Removing nothing succeeds, while 4 + 2 = 6 runs past the five elements and is refused. The
// INT_MAX cases would overflow an int sum of index and n, so a range check written as index + n
// could wrongly accept them.
INSTANTIATE_TEST_SUITE_P(
    Cases, CJyxArrayRemoveAtTest,
    ::testing::Values(SRemoveCase{3, 2, true, {0, 1, 2}}, SRemoveCase{0, 1, true, {1, 2, 3, 4}},
                      SRemoveCase{1, 2, true, {0, 3, 4}}, SRemoveCase{2, 0, true, {0, 1, 2, 3, 4}},
                      SRemoveCase{-1, 1, false, {0, 1, 2, 3, 4}}, SRemoveCase{4, 2, false, {0, 1, 2, 3, 4}},
                      SRemoveCase{1, -1, false, {0, 1, 2, 3, 4}},
                      SRemoveCase{INT_MAX, 2, false, {0, 1, 2, 3, 4}},
                      SRemoveCase{2, INT_MAX, false, {0, 1, 2, 3, 4}}, SRemoveCase{0, 5, true, {}}));

struct SBig {
  int v[16];
};

TEST(CJyxArrayTest, AddOfItsOwnElementWhileGrowing) {
  CJyxArray<SBig> a;
  SBig first{};
  for (int i = 0; i < 16; ++i) first.v[i] = i + 100;
  a.Add(first);
  int reallocations = 0;
  for (int round = 0; round < 40; ++round) {
    if (a.count == a.capacity) ++reallocations;  // the next Add moves the block
    // The source element lives in the very block that growth may move, so its value has to survive
    // the reallocation. A stale read would show up in v[15], which must stay 115 in every copy.
    ASSERT_EQ(round + 1, a.Add(a.data[a.count - 1]));
  }
  EXPECT_GE(reallocations, 5);
  for (int i = 0; i < a.count; ++i) EXPECT_EQ(115, a.data[i].v[15]);
}

TEST(CJyxArrayTest, GrowthPastIntLimitsFailsWithoutChange) {
  CJyxArray<int> a;
  int* spare = static_cast<int*>(std::malloc(4 * sizeof(int)));
  ASSERT_NE(nullptr, spare);
  a.data = spare;  // stands in for a huge block; Grow must refuse before touching it
  // With count equal to capacity the next Add has to grow, and INT_MAX - 9 plus 30% of the old
  // capacity no longer fits an int.
  a.capacity = INT_MAX - 10;
  a.count = INT_MAX - 10;
  EXPECT_EQ(-1, a.Add(5));
  EXPECT_FALSE(a.SetSize(INT_MAX));
  EXPECT_EQ(INT_MAX - 10, a.count);
  EXPECT_EQ(INT_MAX - 10, a.capacity);
  EXPECT_EQ(spare, a.data);
  // The block really holds four ints, so the pretended numbers must go before RemoveAll works on
  // the array; nothing else here frees the block.
  a.capacity = a.count = 0;
  a.RemoveAll();
}

// Failure is reported as 0 bytes or as capacity -1, so callers must test for these before
// allocating.
TEST(CJyxArrayTest, BlockArithmeticIsChecked) {
  EXPECT_EQ(0u, jyx_detail::BlockBytes(-1, 4));
  EXPECT_EQ(0u, jyx_detail::BlockBytes(INT_MAX, SIZE_MAX / 4));
  EXPECT_EQ(size_t(1000) * 2, jyx_detail::BlockBytes(1000, 2));
  if (sizeof(void*) == 8) {
    EXPECT_EQ(size_t(INT_MAX) * 2, jyx_detail::BlockBytes(INT_MAX, 2));
  } else {
    // The product 4294967294 would still fit a 32-bit size_t, so the zero expected here means the
    // limit lies below SIZE_MAX.
    EXPECT_EQ(0u, jyx_detail::BlockBytes(INT_MAX, 2));
  }
  EXPECT_EQ(-1, jyx_detail::GrownCapacity(int64_t(INT_MAX) + 1, 0));
  // INT_MAX + 10 * 30 / 100 is 3 past the int range, although the needed count alone fits.
  EXPECT_EQ(-1, jyx_detail::GrownCapacity(INT_MAX, 10));
  EXPECT_EQ(11, jyx_detail::GrownCapacity(9, 8));
}

TEST(CJyxCopyableArrayTest, CopyGrowsByTheOthersCountPlusThirtyPercent) {
  CJyxCopyableArray<int> a, b;
  for (int i = 0; i < 10; ++i) b.Add(i);
  for (int i = 0; i < 4; ++i) a.Add(42);  // capacity 4
  ASSERT_TRUE(a.Copy(b));
  EXPECT_EQ(10, a.count);
  EXPECT_EQ(10 + 4 * 30 / 100, a.capacity);
  EXPECT_EQ(std::vector<int>(b.data, b.data + 10), std::vector<int>(a.data, a.data + 10));
  // Copying an array onto itself must succeed and keep its elements, not clear the target before
  // reading the source.
  ASSERT_TRUE(a.Copy(a));
  EXPECT_EQ(10, a.count);
  CJyxCopyableArray<int> empty;
  ASSERT_TRUE(a.Copy(empty));
  EXPECT_EQ(0, a.count);
  // Copying an empty array drops the elements but keeps the block of 11.
  EXPECT_EQ(11, a.capacity);
}

TEST(CJyxObjArrayTest, SetSizeCreatesAndDestroysElements) {
  const CString held(u"held text");
  CJyxObjArray<CString> a;
  ASSERT_TRUE(a.SetSize(3));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(a[i].IsSharedEmpty());
  a[2] = held;
  EXPECT_EQ(2, held.GetRefs());
  ASSERT_TRUE(a.SetSize(2));
  // Shrinking destroys the dropped element at once, which gives back its reference although the
  // array lives on.
  EXPECT_EQ(1, held.GetRefs());
  ASSERT_TRUE(a.SetSize(4));
  // Slot 2 held the text before the shrink; growing again must construct it anew.
  EXPECT_TRUE(a[2].IsSharedEmpty());
  EXPECT_TRUE(a[3].IsSharedEmpty());
  EXPECT_FALSE(a.SetSize(-1));
  EXPECT_EQ(4, a.count);
}

TEST(CJyxObjArrayTest, AddAndGetAtShareStrings) {
  CJyxObjArray<CString> a;
  const CString text(u"alpha");
  EXPECT_EQ(0, a.Add(text));
  EXPECT_EQ(1, a.Add(CString(u"beta")));
  // Compares pointers, not text: equal addresses prove that the string's buffer is shared.
  EXPECT_EQ(text.GetString(), a[0].GetString());
  const CString got = a.GetAt(1);
  EXPECT_EQ("beta", Utf8(got));
  EXPECT_EQ(a[1].GetString(), got.GetString());
  EXPECT_EQ(2, a.Add(a[0]));
  EXPECT_EQ("alpha", Utf8(a[2]));
}

TEST(CJyxObjArrayTest, AppendOfItselfDoublesTheElements) {
  CJyxObjArray<CString> a;
  a.Add(CString(u"a"));
  a.Add(CString(u"b"));
  // The result is the index of the first appended element, here the old count. The source count
  // must be taken before appending, as source and target are the same array.
  EXPECT_EQ(2, a.Append(a));
  ASSERT_EQ(4, a.count);
  EXPECT_EQ("a", Utf8(a[2]));
  EXPECT_EQ("b", Utf8(a[3]));
  CJyxObjArray<CString> empty;
  EXPECT_EQ(4, a.Append(empty));
  EXPECT_EQ(4, a.count);
}

TEST(CJyxObjArrayTest, InnerArraysAreCopiedWhole) {
  CJyxObjArray<CJyxCopyableArray<unsigned long>> a;
  CJyxCopyableArray<unsigned long> inner;
  inner.Add(5);
  inner.Add(6);
  ASSERT_EQ(0, a.Add(inner));
  ASSERT_EQ(2, a[0].count);
  // Different blocks prove a deep copy; a bytewise copy would leave two arrays owning one block.
  EXPECT_NE(inner.data, a[0].data);
  EXPECT_EQ(6u, a[0].data[1]);
}

struct SColumnInfo {
  int width = -1;
  CJyxCopyableArray<int> sizes;
  CString name;
};

// Sits in the struct's own namespace, so templates can find it by argument-dependent lookup.
// Returns false when copying sizes fails, by which time width and name have already been
// overwritten.
bool JyxAssign(SColumnInfo& dst, const SColumnInfo& src) {
  dst.width = src.width;
  dst.name = src.name;
  return dst.sizes.Copy(src.sizes);
}

TEST(CJyxObjArrayTest, ElementsWithTheirOwnAssignment) {
  CJyxObjArray<SColumnInfo> a;
  SColumnInfo info;
  info.width = 80;
  info.sizes.Add(3);
  info.name = u"Name";
  ASSERT_EQ(0, a.Add(info));
  ASSERT_TRUE(a.SetSize(2));
  EXPECT_EQ(80, a[0].width);
  EXPECT_EQ(3, a[0].sizes.data[0]);
  EXPECT_EQ("Name", Utf8(a[0].name));
  // The -1 comes from the member initializer, so new elements are constructed and not merely
  // zeroed.
  EXPECT_EQ(-1, a[1].width);
  EXPECT_EQ(0, a[1].sizes.count);
}

TEST(CJyxObjArrayTest, RemoveAllDestroysEverything) {
  const CString held(u"x");
  CJyxObjArray<CString> a;
  a.Add(held);
  a.Add(held);
  EXPECT_EQ(3, held.GetRefs());
  a.RemoveAll();
  EXPECT_EQ(1, held.GetRefs());
  EXPECT_EQ(nullptr, a.data);
  EXPECT_EQ(0, a.count);
}

}  // namespace
