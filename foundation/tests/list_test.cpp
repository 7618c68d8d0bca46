/*
 * Checks a doubly linked list through its head, tail and count: linking at the tail, emptying,
 * reuse after emptying and the lifetime of stored values. A counter of live objects shows whether
 * the nodes destroy what they hold.
 */
#include "foundation/list.h"

#include <gtest/gtest.h>

namespace {

struct SCounted {
  static int alive;
  int id = 0;
  explicit SCounted(int i) : id(i) { ++alive; }
  // The list stores copies, so these must be counted too, or the destructor would take the counter
  // below zero.
  SCounted(const SCounted& other) : id(other.id) { ++alive; }
  ~SCounted() { --alive; }
};
int SCounted::alive = 0;

TEST(CJyxListTest, RemoveAllOnEmptyList) {
  CJyxList<int*> list;
  list.RemoveAll();
  EXPECT_EQ(0, list.count);
  EXPECT_EQ(nullptr, list.head);
  EXPECT_EQ(nullptr, list.tail);
}

TEST(CJyxListTest, AddTailLinksBothWays) {
  CJyxList<int> list;
  for (int i = 1; i <= 3; ++i) ASSERT_NE(nullptr, list.AddTail(i));
  ASSERT_EQ(3, list.GetCount());
  EXPECT_EQ(nullptr, list.head->prev);
  EXPECT_EQ(nullptr, list.tail->next);
  EXPECT_EQ(1, list.head->value);
  EXPECT_EQ(2, list.head->next->value);
  EXPECT_EQ(list.tail, list.head->next->next);
  EXPECT_EQ(list.head, list.tail->prev->prev);
  EXPECT_EQ(3, list.tail->value);
}

TEST(CJyxListTest, RemoveAllFreesEveryNode) {
  {
    CJyxList<SCounted> list;
    for (int i = 0; i < 3; ++i) list.AddTail(SCounted(i));
    EXPECT_EQ(3, SCounted::alive);
    list.RemoveAll();
    EXPECT_EQ(0, SCounted::alive);
    EXPECT_EQ(0, list.count);
    EXPECT_EQ(nullptr, list.head);
    EXPECT_EQ(nullptr, list.tail);
    list.AddTail(SCounted(9));
    EXPECT_EQ(list.head, list.tail);
  }
  EXPECT_EQ(0, SCounted::alive);
}

TEST(CJyxListTest, PointerValuesAreNotDestroyed) {
  SCounted target(1);
  {
    CJyxList<SCounted*> list;
    list.AddTail(&target);
    list.AddTail(&target);
  }
  // Just target itself is counted: stored pointers make no copies, and the end of the list deletes
  // nothing, even with one address stored twice.
  EXPECT_EQ(1, SCounted::alive);
  EXPECT_EQ(1, target.id);
}

}  // namespace
