// The handle owners free exactly what they own, once.

#include "foundation/win32/scoped_handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Exercises CScopedHandle on real event handles and asks Windows, through GetHandleInformation,
// whether each one is still open. Windows may give the value of a closed handle to the next one
// opened, so a probe means something only while nothing new has been opened since the close. The
// tests therefore create all their events before the first close they check.
bool IsOpenHandle(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

HANDLE NewEvent() {
  return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

TEST(ScopedHandleTest, ResetAndDestructionCloseReleaseDoesNot) {
  HANDLE first = NewEvent();
  HANDLE second = NewEvent();
  HANDLE third = NewEvent();
  ASSERT_TRUE(first && second && third);
  {
    CScopedHandle owner(first);
    EXPECT_TRUE(owner);
    owner.Reset(second);
    EXPECT_FALSE(IsOpenHandle(first));
    EXPECT_EQ(owner.Get(), second);
    owner.Reset(second);  // the same handle again stays open
    EXPECT_TRUE(IsOpenHandle(second));
    CScopedHandle kept(third);
    EXPECT_EQ(kept.Release(), third);
    EXPECT_FALSE(kept);
  }
  EXPECT_FALSE(IsOpenHandle(second));
  EXPECT_TRUE(IsOpenHandle(third));
  // Release gave up ownership without closing, so this handle is the test's to close.
  CloseHandle(third);
}

TEST(ScopedHandleTest, MovingHandsTheHandleOver) {
  HANDLE event = NewEvent();
  ASSERT_NE(event, nullptr);
  CScopedHandle from(event);
  CScopedHandle to(std::move(from));
  EXPECT_FALSE(from);
  EXPECT_EQ(to.Get(), event);
  CScopedHandle other(NewEvent());
  HANDLE replaced = other.Get();
  other = std::move(to);
  EXPECT_FALSE(IsOpenHandle(replaced));
  EXPECT_EQ(other.Get(), event);
  EXPECT_TRUE(IsOpenHandle(event));
  other.Reset();
  EXPECT_FALSE(IsOpenHandle(event));
}

}  // namespace
