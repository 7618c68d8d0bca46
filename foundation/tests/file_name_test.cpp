// The file-name checks on names from outside: one table of components.

#include "foundation/file_name.h"

#include <gtest/gtest.h>

#include "foundation/tests/text_test_util.h"

namespace {

struct SComponentCase {
  const char16_t* text;
  bool safe;
};

// Device names match in any letter case, against the part before the first dot with trailing
// spaces dropped: "CON .txt" and "aux.tar.gz" are refused, "CONSOLE" and "xCON" pass. COM and LPT
// count only with a single digit 1 to 9 or a superscript one, two or three, so COM10 and LPT0
// pass. Names ending in a dot or space are refused because Windows strips those endings.
const SComponentCase kComponentCases[] = {
    {u"a.txt", true},      {u"Program Files", true}, {u".hidden", true},    {u"a..b", true},
    {u"CONSOLE", true},    {u"COM10", true},         {u"LPT0", true},       {u"nul_x", true},
    {u"xCON", true},       {u"", false},             {u".", false},         {u"..", false},
    {u"a\\b", false},      {u"a/b", false},          {u"C:", false},        {u"a:b", false},
    {u"tab\there", false}, {u"nl\n", false},         {u"\x1f", false},      {u"dot.", false},
    {u"space ", false},    {u"...", false},          {u"CON", false},       {u"con", false},
    {u"Prn", false},       {u"AUX", false},          {u"NUL", false},       {u"nul.txt", false},
    {u"COM1", false},      {u"com9.log", false},     {u"LPT1", false},      {u"lpt9", false},
    {u"CON .txt", false},  {u"aux.tar.gz", false},
    {u"COM\u00B9", false}, {u"lpt\u00B2.txt", false}, {u"COM\u00B3 .x", false}, {u"COM\u00B4", true},
};

class SafeComponentTest : public testing::TestWithParam<SComponentCase> {};

TEST_P(SafeComponentTest, Classifies) {
  const CString text(GetParam().text);
  EXPECT_EQ(IsSafePathComponent(text), GetParam().safe) << Utf8(text.GetString());
}

INSTANTIATE_TEST_SUITE_P(Table, SafeComponentTest, testing::ValuesIn(kComponentCases));

// The length claims three units, so the pointer must be tested before any is read.
TEST(SafePathTest, NullComponentIsRefused) { EXPECT_FALSE(IsSafePathComponent(nullptr, 3)); }

}  // namespace
