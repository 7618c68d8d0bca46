/*
 * Checks CString::Format against fixed texts, against snprintf for doubles, and against formats it
 * has to refuse. A table entry holds a lambda with one Format call, because the argument types
 * differ from case to case; the test body runs it on a string that already holds text and compares
 * the result as UTF-8. Success replaces the old text, while a refusal returns false and leaves the
 * string empty. A locked string has to keep its buffer either way.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "foundation/string.h"
#include "foundation/tests/text_test_util.h"
#include "testkit/param_name.h"

namespace {

struct SFormatCase {
  const char* name;
  std::function<bool(CString&)> format;
  std::string expected;
};

class CStringFormatCaseTest : public ::testing::TestWithParam<SFormatCase> {};

TEST_P(CStringFormatCaseTest, Gives) {
  // The old text is there so that a Format that appended, or left old units behind, would show up
  // in the comparison.
  CString s(u"previous");
  ASSERT_TRUE(GetParam().format(s));
  EXPECT_EQ(GetParam().expected, Utf8(s));
  // An empty result may be the shared empty value or a block with length 0. After a refusal only
  // the shared value passes.
  if (GetParam().expected.empty()) {
    EXPECT_TRUE(s.IsSharedEmpty() || s.GetLength() == 0);
  }
}

// Typed nulls, so that %s gets a null char16_t pointer and %S a null char pointer instead of a
// bare nullptr.
const char16_t* const kNullWide = nullptr;
const char* const kNullNarrow = nullptr;

// %s takes UTF-16 and %S takes Windows-1252 bytes, so 0x80 becomes U+20AC; the prefixes h, l and w
// choose narrow or wide for either letter. Precision cuts before width pads: %10.3s of abcde gives
// seven blanks and abc. A negative star width aligns left. A null pointer counts as the text
// (null), cut and padded like other text. A zero given to %c ends the result, so the cd after it
// is lost.
INSTANTIATE_TEST_SUITE_P(
    Texts, CStringFormatCaseTest,
    ::testing::Values(
        SFormatCase{"Plain", [](CString& s) { return s.Format(u"no items"); }, "no items"},
        SFormatCase{"Percent", [](CString& s) { return s.Format(u"100%% sure %5%"); }, "100% sure %"},
        SFormatCase{"WideS", [](CString& s) { return s.Format(u"[%s]", u"w\u00E9de"); }, "[w\u00e9de]"},
        SFormatCase{"NarrowS", [](CString& s) { return s.Format(u"[%S]", "narrow"); }, "[narrow]"},
        SFormatCase{"HS", [](CString& s) { return s.Format(u"[%hs|%hS]", "a", "b"); }, "[a|b]"},
        SFormatCase{"LS", [](CString& s) { return s.Format(u"[%ls|%lS|%ws]", u"a", u"b", u"c"); }, "[a|b|c]"},
        SFormatCase{"Cp1252", [](CString& s) { return s.Format(u"%S", "\x80\xE4\x9F"); },
                    "\u20ac\u00e4\u0178"},
        SFormatCase{"WidthPrecision", [](CString& s) { return s.Format(u"[%10.3s]", u"abcde"); },
                    "[       abc]"},
        SFormatCase{"LeftWidth", [](CString& s) { return s.Format(u"[%-6s]", u"ab"); }, "[ab    ]"},
        SFormatCase{"StarWidth", [](CString& s) { return s.Format(u"[%*s|%*s]", 4, u"a", -3, u"b"); },
                    "[   a|b  ]"},
        SFormatCase{"StarPrecision", [](CString& s) { return s.Format(u"[%.*s]", 2, u"abc"); }, "[ab]"},
        SFormatCase{"NullWide", [](CString& s) { return s.Format(u"%s", kNullWide); }, "(null)"},
        SFormatCase{"NullNarrow", [](CString& s) { return s.Format(u"%S", kNullNarrow); }, "(null)"},
        SFormatCase{"NullPadded", [](CString& s) { return s.Format(u"[%8s]", kNullWide); }, "[  (null)]"},
        SFormatCase{"NullCut", [](CString& s) { return s.Format(u"[%.3s]", kNullWide); }, "[(nu]"},
        SFormatCase{"Chars", [](CString& s) { return s.Format(u"%c%C%hc%lc", u'\u0416', 'b', 'c', u'd'); },
                    "\u0416bcd"},
        SFormatCase{"CharWidth", [](CString& s) { return s.Format(u"[%3c|%-3c]", u'x', u'y'); }, "[  x|y  ]"},
        SFormatCase{"NulCharEndsText", [](CString& s) { return s.Format(u"ab%ccd", 0); }, "ab"},
        SFormatCase{"EmptyResult", [](CString& s) { return s.Format(u"%s", u""); }, ""}),
    testkit::SParamName());

// %hd and %hu keep the low 16 bits: 70000 - 65536 = 4464. %ld and %lu take 32-bit arguments even
// where C's long has 64. A precision turns zero padding off: %05.3d of -4 makes -004 and pads it
// with one blank. The 0x prefix counts towards the width, so %#06x of 15 leaves four digits,
// 0x000f, and zero gets no prefix.
INSTANTIATE_TEST_SUITE_P(
    Integers, CStringFormatCaseTest,
    ::testing::Values(
        SFormatCase{"Decimal", [](CString& s) { return s.Format(u"%d %i %u", -42, 7, 3000000000u); },
                    "-42 7 3000000000"},
        SFormatCase{"IntMin", [](CString& s) { return s.Format(u"%d", INT_MIN); }, "-2147483648"},
        SFormatCase{"I64d", [](CString& s) { return s.Format(u"%I64d", int64_t(INT64_MIN)); },
                    "-9223372036854775808"},
        SFormatCase{"I64u", [](CString& s) { return s.Format(u"%I64u", uint64_t(UINT64_MAX)); },
                    "18446744073709551615"},
        SFormatCase{"I64x", [](CString& s) { return s.Format(u"%I64X", uint64_t(0x123456789ABCDEF0ull)); },
                    "123456789ABCDEF0"},
        SFormatCase{"LL", [](CString& s) { return s.Format(u"%lld %llx", -5ll, 255ull); }, "-5 ff"},
        SFormatCase{"I32", [](CString& s) { return s.Format(u"%I32d", -9); }, "-9"},
        SFormatCase{"LongIs32Bit",
                    [](CString& s) { return s.Format(u"%ld %lu", int32_t(-1), uint32_t(4000000000u)); },
                    "-1 4000000000"},
        SFormatCase{"Short", [](CString& s) { return s.Format(u"%hd %hu", 70000, 70000); }, "4464 4464"},
        SFormatCase{"Hex", [](CString& s) { return s.Format(u"%x %X", 0xbeefu, 0xbeefu); }, "beef BEEF"},
        SFormatCase{"ZeroPadHex", [](CString& s) { return s.Format(u"%08X", 0x1A2Bu); }, "00001A2B"},
        SFormatCase{"LeftDecimal", [](CString& s) { return s.Format(u"[%-5d]", 42); }, "[42   ]"},
        SFormatCase{"LeftBeatsZero", [](CString& s) { return s.Format(u"[%-05d]", 42); }, "[42   ]"},
        SFormatCase{"Plus", [](CString& s) { return s.Format(u"%+d %+d", 5, -5); }, "+5 -5"},
        SFormatCase{"Blank", [](CString& s) { return s.Format(u"[% d]", 5); }, "[ 5]"},
        SFormatCase{"AltHex", [](CString& s) { return s.Format(u"%#x %#X %#x", 255u, 255u, 0u); },
                    "0xff 0XFF 0"},
        SFormatCase{"AltOctal", [](CString& s) { return s.Format(u"%#o %o %#o", 8u, 8u, 0u); }, "010 10 0"},
        SFormatCase{"Precision", [](CString& s) { return s.Format(u"[%5.3d]", 42); }, "[  042]"},
        SFormatCase{"PrecisionBeatsZero", [](CString& s) { return s.Format(u"[%05.3d]", -4); }, "[ -004]"},
        SFormatCase{"ZeroPrecisionOfZero", [](CString& s) { return s.Format(u"[%.0d]", 0); }, "[]"},
        SFormatCase{"ZeroPadNegative", [](CString& s) { return s.Format(u"%06d", -42); }, "-00042"},
        SFormatCase{"AltHexZeroPad", [](CString& s) { return s.Format(u"%#06x", 15u); }, "0x000f"},
        SFormatCase{"SizeT", [](CString& s) { return s.Format(u"%zu", size_t(12345)); }, "12345"}),
    testkit::SParamName());

// The sign counts towards a zero-padded width: 3.142 has five characters, and a plus and two zeros
// bring it to the eight of %+08.3f. The # flag keeps the trailing zeros that %g drops.
INSTANTIATE_TEST_SUITE_P(
    Floats, CStringFormatCaseTest,
    ::testing::Values(
        SFormatCase{"Fixed3", [](CString& s) { return s.Format(u"%.3f", 3.14159); }, "3.142"},
        SFormatCase{"FixedDefault", [](CString& s) { return s.Format(u"%f", 2.5); }, "2.500000"},
        SFormatCase{"FixedWidth", [](CString& s) { return s.Format(u"[%8.2f|%-8.2f]", -1.5, 1.5); },
                    "[   -1.50|1.50    ]"},
        SFormatCase{"Exponent", [](CString& s) { return s.Format(u"%e", 12345.678); }, "1.234568e+04"},
        SFormatCase{"ExponentUpper", [](CString& s) { return s.Format(u"%.2E", 0.000123); }, "1.23E-04"},
        SFormatCase{"General", [](CString& s) { return s.Format(u"%g %g %G", 0.0001, 1e20, 1e-10); },
                    "0.0001 1e+20 1E-10"},
        SFormatCase{"AltGeneral", [](CString& s) { return s.Format(u"%#g", 1.0); }, "1.00000"},
        SFormatCase{"PlusZero", [](CString& s) { return s.Format(u"%+08.3f", 3.14159); }, "+003.142"},
        SFormatCase{"Infinity", [](CString& s) { return s.Format(u"%f", HUGE_VAL); }, "inf"}),
    testkit::SParamName());

// %p prints two digits for each byte of a pointer and no 0x: with 8-byte pointers that is twelve
// zeros and AB12.
TEST(CStringFormatTest, PointerHasFullWidthUpperHex) {
  CString s;
  ASSERT_TRUE(s.Format(u"%p", reinterpret_cast<void*>(uintptr_t(0xAB12))));
  const std::string expected = std::string(2 * sizeof(void*) - 4, '0') + "AB12";
  EXPECT_EQ(expected, Utf8(s));
}

// One format string drives both snprintf and Format, so it has to be ASCII, which the test widens
// character by character.
struct SDoubleCase {
  const char* format;
  double value;
};

class CStringFormatDoubleTest : public ::testing::TestWithParam<SDoubleCase> {};

// Doubles come out as the C library prints them, long precisions included.
TEST_P(CStringFormatDoubleTest, AgreesWithCPrintf) {
  const std::string narrow = GetParam().format;
  const std::u16string wide(narrow.begin(), narrow.end());
  // Has to exceed the longest result, since snprintf cuts what does not fit yet returns the full
  // count. DBL_MAX needs most: 309 digits, the point and 500 decimals, 810 characters.
  std::string expected(8192, '\0');
  const int n = std::snprintf(expected.data(), expected.size(), narrow.c_str(), GetParam().value);
  ASSERT_GT(n, 0);
  expected.resize(size_t(n));
  CString s;
  ASSERT_TRUE(s.Format(wide.c_str(), GetParam().value));
  EXPECT_EQ(expected, Utf8(s));
  EXPECT_EQ(n, s.GetLength());
}

INSTANTIATE_TEST_SUITE_P(Values, CStringFormatDoubleTest,
                         ::testing::Values(SDoubleCase{"%.500g", 0.1}, SDoubleCase{"%.500f", 1.0 / 3},
                                           SDoubleCase{"%.500f", DBL_MAX}, SDoubleCase{"%.320e", DBL_MIN},
                                           SDoubleCase{"%600.2f", 2.25}, SDoubleCase{"%-600e", -7.5},
                                           SDoubleCase{"%.17g", 0.3}, SDoubleCase{"%f", -0.0},
                                           SDoubleCase{"%a", 1.0}, SDoubleCase{"%.0f", 2.5}));

// The number fills indexes 0 to 699 with its 1 last, the bar is at 700 and the x at 701, followed
// by 699 blanks and the closing bar.
TEST(CStringFormatTest, LongPaddingNeverOverruns) {
  CString s;
  ASSERT_TRUE(s.Format(u"%700d|%-700s|", 1, u"x"));
  EXPECT_EQ(700 + 1 + 700 + 1, s.GetLength());
  EXPECT_EQ(u'1', s[699]);
  EXPECT_EQ(u'x', s[701]);
}

TEST(CStringFormatTest, LongPrecisionOfZerosNeverOverruns) {
  CString s;
  ASSERT_TRUE(s.Format(u"%.500d", 7));
  EXPECT_EQ(500, s.GetLength());
  EXPECT_EQ(u'7', s[499]);
  EXPECT_EQ(u'0', s[0]);
}

struct SRefusedCase {
  const char* name;
  std::function<bool(CString&)> format;
};

class CStringFormatRefusedTest : public ::testing::TestWithParam<SRefusedCase> {};

// Text produced before the bad conversion is dropped too, and an unlocked string goes back to the
// shared empty value.
TEST_P(CStringFormatRefusedTest, FailsAndLeavesTheStringEmpty) {
  CString s(u"previous");
  EXPECT_FALSE(GetParam().format(s));
  EXPECT_EQ(0, s.GetLength());
  EXPECT_TRUE(s.IsSharedEmpty());
}

// Target of the %n cases. Its value is a marker that shows whether anything was written through
// the pointer.
int g_written = 12345;

// One bad conversion refuses the whole call, even after a valid %s. %I6 stops in the middle of the
// I64 prefix, and the width 99999999999 is above the int limit of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Refused, CStringFormatRefusedTest,
    ::testing::Values(
        SRefusedCase{"CountOfWritten", [](CString& s) { return s.Format(u"abc%n", &g_written); }},
        SRefusedCase{"CountAfterText", [](CString& s) { return s.Format(u"%s%n", u"x", &g_written); }},
        SRefusedCase{"CutOff", [](CString& s) { return s.Format(u"abc%"); }},
        SRefusedCase{"CutInPrefix", [](CString& s) { return s.Format(u"abc%I6"); }},
        SRefusedCase{"Unknown", [](CString& s) { return s.Format(u"%y", 1); }},
        SRefusedCase{"LongDouble", [](CString& s) { return s.Format(u"%Lf", 1.0L); }},
        SRefusedCase{"HugeWidth", [](CString& s) { return s.Format(u"%99999999999d", 1); }},
        SRefusedCase{"NullFormat", [](CString& s) { return s.Format(nullptr); }}),
    testkit::SParamName());

TEST(CStringFormatTest, CountOfWrittenIsNeverStored) {
  CString s;
  // Set again because other tests pass the same global to Format.
  g_written = 12345;
  EXPECT_FALSE(s.Format(u"abc%n", &g_written));
  EXPECT_EQ(12345, g_written);
}

// The holder of the pointer from LockBuffer goes on using it, so a result that fits has to be
// written into that block: here 3 units into room for 10.
TEST(CStringFormatTest, LockedStringKeepsItsBuffer) {
  CString s(u"0123456789");
  char16_t* p = s.LockBuffer();
  ASSERT_TRUE(s.Format(u"%d-%d", 1, 2));
  EXPECT_EQ(p, s.GetString());
  EXPECT_EQ("1-2", Utf8(s));
  // On a locked string a refusal clears the text in place; moving to the shared empty value would
  // leave p pointing at a block the string no longer uses.
  EXPECT_FALSE(s.Format(u"%n", &g_written));
  EXPECT_EQ(p, s.GetString());
  EXPECT_EQ(0, s.GetLength());
}

}  // namespace
