/*
 * Runs two tables of path cases through JoinSafeTargetPath and DevicePathInSource. Each row
 * becomes one test, which hands the row's two paths to the function and checks the returned
 * verdict and the text written. Text is narrowed to ASCII to compare with the row.
 */
#include "content/safe_path.h"

#include <gtest/gtest.h>

#include <string>

#include "content/tests/content_test_util.h"

namespace {

using content_test::Narrow;

struct SJoinCase {
  const char16_t* target;
  const char16_t* relative;
  const char* joined;  // null: refused
};

// A .. component is refused even where the result would stay below the target, as a/../x would
// with T\x.
const SJoinCase kJoinCases[] = {
    {u"T", u"a.txt", "T\\a.txt"},
    {u"T\\", u"Windows\\a.txt", "T\\Windows\\a.txt"},
    {u"T", u"Windows/sub/a.txt", "T\\Windows\\sub\\a.txt"},
    {u"T", u"", nullptr},
    {u"T", u"\\a", nullptr},
    {u"T", u"a\\", nullptr},
    {u"T", u"a\\\\b", nullptr},
    {u"T", u"..\\x", nullptr},
    {u"T", u"a\\..\\..\\x", nullptr},
    {u"T", u"a/../x", nullptr},
    {u"T", u"./x", nullptr},
    {u"T", u"C:\\x", nullptr},
    {u"T", u"x\\CON", nullptr},
    {u"T", u"x\\lpt3.txt", nullptr},
    {u"T", u"trail.\\x", nullptr},
    {u"", u"x", nullptr},
};

class SafeJoinTest : public testing::TestWithParam<SJoinCase> {};

TEST_P(SafeJoinTest, JoinsOnlyCheckedComponents) {
  const SJoinCase& c = GetParam();
  // Starts non-empty because a refusal must clear it: a null row expects "" afterwards.
  CString out(u"left over");
  const bool ok = JoinSafeTargetPath(c.target, c.relative, out);
  ASSERT_EQ(ok, c.joined != nullptr) << Narrow(c.relative);
  EXPECT_EQ(Narrow(out), c.joined ? c.joined : "");
}

INSTANTIATE_TEST_SUITE_P(Table, SafeJoinTest, testing::ValuesIn(kJoinCases));

struct SContainCase {
  const char16_t* path;
  const char16_t* source;
  bool contained;
  const char* rest;
};

// Whole components match, ignoring case: \windows contains \Windows\a.txt and leaves a.txt, but
// \Windows does not contain \Windowsx\a.
const SContainCase kContainCases[] = {
    {u"\\Windows\\a.txt", u"\\", true, "Windows\\a.txt"},
    {u"\\Windows\\a.txt", u"\\windows", true, "a.txt"},
    {u"\\Windows\\a.txt", u"\\Windows\\", true, "a.txt"},
    {u"\\Windows\\a.txt", u"\\Windows\\A.TXT", true, ""},
    {u"\\Windows\\a.txt2", u"\\Windows\\a.txt", false, ""},
    {u"\\Win", u"\\Windows", false, ""},
    {u"\\Windowsx\\a", u"\\Windows", false, ""},
    {u"\\a", u"", false, ""},
};

class ContainTest : public testing::TestWithParam<SContainCase> {};

TEST_P(ContainTest, FollowsTheOrderRule) {
  const SContainCase& c = GetParam();
  CString rest;
  EXPECT_EQ(DevicePathInSource(c.path, c.source, &rest), c.contained);
  // The rest in rows that are not contained is a filler and is not compared.
  if (c.contained) {
    EXPECT_EQ(Narrow(rest), c.rest);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ContainTest, testing::ValuesIn(kContainCases));

}  // namespace
