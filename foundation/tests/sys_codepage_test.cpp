// Code page conversions: Windows-1252 as the ANSI code page, and UTF-8.

#include "foundation/sys/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes 0x80..0x9F of Windows-1252 as Windows maps them, including the
// five undefined ones (mapped to the C1 control of the same value).
const char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 0x80 to 0x9F the byte value is also the Unicode value: 0xE4 is U+00E4, while 0x80 takes
// entry 0, U+20AC.
char16_t Expected1252(int byte) {
  return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

TEST(SysCodePageTest, EveryAnsiByteMapsAsWindows1252) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  const std::u16string wide = JyxAnsiToUtf16(all);
  ASSERT_EQ(wide.size(), 256u);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(wide[size_t(b)], Expected1252(b)) << "byte " << b;
  EXPECT_EQ(JyxUtf16ToAnsi(wide), all);  // and every one of them maps back
}

TEST(SysCodePageTest, CharactersMissingFromTheCodePageBecomeQuestionMarks) {
  // The literal is split because c is a hex digit, and \x80c would be read as a single escape.
  EXPECT_EQ(JyxUtf16ToAnsi(u"a\u0100b\u4E2D\u20ACc"), "a?b?\x80" "c");
  EXPECT_EQ(JyxUtf16ToAnsi(u"\u0141\u03A9"), "??");  // no best-fit look-alikes
}

TEST(SysCodePageTest, LossIsToldForCharactersMissingFromTheCodePage) {
  const struct {
    std::u16string text;
    const char* ansi;  // null: not pinned (Windows gives one '?' per unit of a pair)
    bool lost;
  } cases[] = {
      {u"K\u00f6ln \u20ac \u00e9t\u00e9", "K\xf6ln \x80 \xe9t\xe9", false},
      {u"what?", "what?", false},
      {u"", "", false},
      {u"a\u0416b", "a?b", true},
      {u"\u0141", "?", true},  // no best-fit look-alike either
      {u"x\U0001F600", nullptr, true},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected flag, so a function that left it unset would fail for
    // either value.
    bool lost = !c.lost;
    const std::string ansi = JyxUtf16ToAnsi(c.text.data(), c.text.size(), &lost);
    if (c.ansi) {
      EXPECT_EQ(ansi, c.ansi);
    }
    EXPECT_EQ(lost, c.lost) << ansi;
  }
  bool lost = true;
  // A null text is no loss: the flag has to be set to false even though nothing is converted.
  EXPECT_EQ(JyxUtf16ToAnsi(nullptr, 5, &lost), "");
  EXPECT_FALSE(lost);
}

// The length of 5 must not be used when the pointer is null.
TEST(SysCodePageTest, EmptyAndNullTextsGiveEmptyResults) {
  EXPECT_EQ(JyxAnsiToUtf16(nullptr, 5), u"");
  EXPECT_EQ(JyxUtf16ToAnsi(nullptr, 5), "");
  EXPECT_EQ(JyxUtf8ToUtf16(nullptr, 5), u"");
  EXPECT_EQ(JyxUtf16ToUtf8(nullptr, 5), "");
  EXPECT_EQ(JyxUtf8ToUtf16(""), u"");
}

TEST(SysCodePageTest, EmbeddedNulsAreConverted) {
  // The explicit length 3 is needed, since a string built from the literal alone would end at the
  // NUL.
  EXPECT_EQ(JyxAnsiToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
  EXPECT_EQ(JyxUtf16ToUtf8(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
}

struct SUtf8Case {
  const char* utf8;
  const char16_t* utf16;
  const char* what;
};

// Read in both directions, so an entry has to be well-formed on both sides.
const SUtf8Case kWellFormed[] = {
    {"plain", u"plain", "ASCII"},
    {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", u"\u00E4\u00F6\u00FC\u00DF", "two-byte sequences"},
    {"\xE2\x82\xAC", u"\u20AC", "three-byte sequence"},
    {"\xEF\xBF\xBF", u"\uFFFF", "highest BMP unit"},
    {"\xF0\x9F\x98\x80", u"\U0001F600", "four bytes become a surrogate pair"},
    {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", "highest code point"},
};

TEST(SysCodePageTest, WellFormedUtf8ConvertsBothWays) {
  for (const SUtf8Case& c : kWellFormed) {
    EXPECT_EQ(JyxUtf8ToUtf16(c.utf8), std::u16string(c.utf16)) << c.what;
    EXPECT_EQ(JyxUtf16ToUtf8(c.utf16), std::string(c.utf8)) << c.what;
  }
}

// The number of U+FFFD is part of the check. A valid start that is cut off, such as E2 82, gives
// one for both bytes. In E0 80 AF the second byte cannot follow the first, so each of the three
// bytes gets its own.
const SUtf8Case kIllFormed[] = {
    {"a\x80z", u"a\uFFFDz", "lone continuation byte"},
    {"a\xFFz", u"a\uFFFDz", "byte that never occurs"},
    {"a\xC3", u"a\uFFFD", "sequence cut off at the end"},
    {"a\xE2\x82z", u"a\uFFFDz", "three-byte sequence missing its last byte"},
    {"\xC0\x80", u"\uFFFD\uFFFD", "overlong NUL"},
    {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", "overlong three-byte form"},
    {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "encoded surrogate"},
    {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", "above U+10FFFF"},
    {"\xC3\xA4\x80\xC3\xA4", u"\u00E4\uFFFD\u00E4", "stray byte between good ones"},
};

TEST(SysCodePageTest, IllFormedUtf8GivesReplacementCharacters) {
  for (const SUtf8Case& c : kIllFormed) {
    EXPECT_EQ(JyxUtf8ToUtf16(c.utf8), std::u16string(c.utf16)) << c.what;
  }
}

TEST(SysCodePageTest, UnpairedSurrogatesBecomeReplacementCharactersInUtf8) {
  const char16_t high[] = {u'a', 0xD83D, u'b', 0};
  const char16_t low[] = {u'a', 0xDE00, 0};
  // Low before high forms no pair, so each unit gives its own U+FFFD, the bytes EF BF BD.
  const char16_t reversed[] = {0xDE00, 0xD83D, 0};
  const char16_t trailing[] = {u'a', 0xD83D, 0};
  EXPECT_EQ(JyxUtf16ToUtf8(high), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(JyxUtf16ToUtf8(low), "a\xEF\xBF\xBD");
  EXPECT_EQ(JyxUtf16ToUtf8(reversed), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(JyxUtf16ToUtf8(trailing), "a\xEF\xBF\xBD");
}

TEST(SysCodePageTest, LongTextsConvertWhole) {
  std::u16string text;
  // The units run from 0x20 to 0x301F. That mixes one-, two- and three-byte forms and stays below
  // the surrogates at 0xD800, so the way back has to give the same text.
  for (int i = 0; i < 100000; ++i) text += char16_t(0x20 + i % 0x3000);
  EXPECT_EQ(JyxUtf8ToUtf16(JyxUtf16ToUtf8(text)), text);
}

}  // namespace
