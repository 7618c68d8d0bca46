/*
 * Checks the comparison, length and lower-casing functions for zero-terminated UTF-16 text. A
 * table of pairs runs through the exact and the case-blind comparison, with only the sign of each
 * result examined. Null counts as empty text, and order goes by unit value.
 */
#include "foundation/wstr.h"

#include <gtest/gtest.h>

namespace {

// Reduces a result to -1, 0 or 1, so the tests do not depend on its size.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

struct SCase {
  const char16_t* a;
  const char16_t* b;
  int exact;
  int no_case;
};

class WStrCompareTest : public ::testing::TestWithParam<SCase> {};

TEST_P(WStrCompareTest, Signs) {
  EXPECT_EQ(GetParam().exact, Sign(JyxStrCmp(GetParam().a, GetParam().b)));
  EXPECT_EQ(GetParam().no_case, Sign(JyxStrICmp(GetParam().a, GetParam().b)));
  // Swapped arguments must turn the sign around.
  EXPECT_EQ(-GetParam().no_case, Sign(JyxStrICmp(GetParam().b, GetParam().a)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WStrCompareTest,
    ::testing::Values(SCase{u"abc", u"abc", 0, 0}, SCase{u"ABC", u"abc", -1, 0}, SCase{nullptr, u"", 0, 0},
                      SCase{nullptr, u"a", -1, -1}, SCase{u"\\Windows\\", u"\\WINDOWS\\", 1, 0},
                      SCase{u"\u00C9t\u00C9", u"\u00E9t\u00E9", -1, 0}, SCase{u"\u00D7", u"\u00F7", -1, -1},
                      SCase{u"\u0141\u00F3d\u017A", u"\u0142\u00D3D\u0179", -1, 0},
                      SCase{u"\u0178", u"\u00FF", 1, 0}, SCase{u"\u0416", u"\u0436", -1, -1},
                      SCase{u"a", u"ab", -1, -1}, SCase{u"[", u"a", -1, -1}));

TEST(WStrTest, LengthOfNullIsZero) {
  EXPECT_EQ(0, JyxStrLen(nullptr));
  EXPECT_EQ(0, JyxStrLen(u""));
  EXPECT_EQ(3, JyxStrLen(u"abc"));
  // Counts UTF-16 units: this one character is a surrogate pair.
  EXPECT_EQ(2, JyxStrLen(u"\U0001F600"));
}

TEST(WStrTest, BoundedCompareLooksAtNUnits) {
  EXPECT_EQ(0, JyxStrNICmp(u"\\REG:\\HKLM", u"\\reg:\\other", 5));
  // Seven units reach 'H' against 'o'; the first five differ only in case.
  EXPECT_NE(0, JyxStrNICmp(u"\\REG:\\HKLM", u"\\reg:\\other", 7));
  EXPECT_EQ(0, JyxStrNICmp(u"abc", u"xyz", 0));
  EXPECT_NE(0, JyxStrNICmp(u"ab", u"abc", 3));
  // The bound exceeds both texts, so comparing ends at the terminator.
  EXPECT_EQ(0, JyxStrNICmp(u"ab", u"AB", 10));
}

// Signs such as 0xD7 and the Greek 0x391 stay unchanged.
TEST(WStrTest, LowerCaseTable) {
  struct {
    char16_t in, out;
  } table[] = {{u'A', u'a'},   {u'Z', u'z'},   {u'@', u'@'},   {u'[', u'['},   {0xC0, 0xE0},
               {0xDE, 0xFE},   {0xD7, 0xD7},   {0xDF, 0xDF},   {0x100, 0x101}, {0x101, 0x101},
               {0x130, u'i'},  {0x131, 0x131}, {0x139, 0x13A}, {0x14A, 0x14B}, {0x178, 0xFF},
               {0x17D, 0x17E}, {0x17F, 0x17F}, {0x391, 0x391}};
  for (const auto& row : table) EXPECT_EQ(int(row.out), int(JyxCharLower(row.in))) << int(row.in);
}

}  // namespace
