// Native names, English names, user-interface language codes and the text
// of a language's entry.

#include <gtest/gtest.h>

#include <vector>

#include "setup/language_names.h"

namespace {

// Each unit goes out low byte first, with no byte order mark and no closing NUL, so a text's end
// is known only from the size passed along with it.
std::vector<uint8_t> Utf16(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(uint8_t(c));
    bytes.push_back(uint8_t(c >> 8));
  }
  return bytes;
}

TEST(LanguageNames, LinesGiveCodesAndNames) {
  // CR LF, a lone CR and a lone LF each end a line here, and blank lines lie between entries. Nine
  // pieces of text come down to six entries: two are blank, and the second de replaces the first.
  // The last line has no break after it and still counts.
  const std::vector<uint8_t> bytes =
      Utf16(u"en=English\r\nde=Deutsch\r\n\r\n\nru=\u0420\u0443\u0441\u0441\u043a\u0438\u0439\rmath=a=b\n"
            u"no equals here\r\nde=Deutsch (neu)\r\nsk=");
  CLanguageNames names;
  ASSERT_TRUE(names.Parse(bytes.data(), bytes.size()));
  EXPECT_EQ(names.GetCount(), 6);
  EXPECT_EQ(std::u16string(names.Find(u"en")), u"English");
  EXPECT_EQ(std::u16string(names.Find(u"de")), u"Deutsch (neu)");
  EXPECT_EQ(std::u16string(names.Find(u"ru")), u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439");
  // Only the first equals sign splits a line, so the rest of them belong to the name.
  EXPECT_EQ(std::u16string(names.Find(u"math")), u"a=b");
  // A line without an equals sign is kept whole as the name of the empty code.
  EXPECT_EQ(std::u16string(names.Find(u"")), u"no equals here");
  // An entry with an empty name gives an empty string, while an absent code gives null; callers
  // have to tell the two apart.
  EXPECT_EQ(std::u16string(names.Find(u"sk")), u"");
  EXPECT_EQ(names.Find(u"gr"), nullptr);
  EXPECT_EQ(names.Find(u"EN"), nullptr);
}

TEST(LanguageNames, EmptyTextsHoldNoLineAndAnOddByteIsIgnored) {
  CLanguageNames names;
  const std::vector<uint8_t> breaks = Utf16(u"\r\n\r\n\n");
  // Parse reports failure when the text yields no entry, even though bytes were there to read.
  EXPECT_FALSE(names.Parse(breaks.data(), breaks.size()));
  EXPECT_FALSE(names.Parse(breaks.data(), 0));
  EXPECT_FALSE(names.Parse(nullptr, 10));
  // Blank lines must not become entries of the empty code, which a line without an equals sign
  // does.
  EXPECT_EQ(names.Find(u""), nullptr);
  std::vector<uint8_t> odd = Utf16(u"fi=Suomi");
  // The text is 8 units in 16 bytes, so this 17th byte is half a unit. Rounding the size up would
  // read past the buffer or lengthen the name.
  odd.push_back(0x41);
  ASSERT_TRUE(names.Parse(odd.data(), odd.size()));
  EXPECT_EQ(std::u16string(names.Find(u"fi")), u"Suomi");
  // A second parse replaces the first.
  const std::vector<uint8_t> other = Utf16(u"nb=Norsk");
  ASSERT_TRUE(names.Parse(other.data(), other.size()));
  EXPECT_EQ(names.Find(u"fi"), nullptr);
  EXPECT_EQ(names.GetCount(), 1);
}

TEST(LanguageNames, EnglishNamesCoverTheBuildsCodes) {
  CEnglishLanguageNames english;
  EXPECT_EQ(std::u16string(english.Find(u"sc")), u"Simplified Chinese");
  EXPECT_EQ(std::u16string(english.Find(u"cn")), u"Traditional Chinese");
  EXPECT_EQ(std::u16string(english.Find(u"gr")), u"Greek");
  EXPECT_EQ(std::u16string(english.Find(u"nb")), u"Norwegian");
  EXPECT_EQ(english.Find(u"xx"), nullptr);
  EXPECT_EQ(english.Find(u"En"), nullptr);
  // The message builds its narrow string from exactly two units, so each code added to this list
  // needs at least two, all of them ASCII.
  for (const char16_t* code : {u"en", u"ru", u"de", u"es", u"fr", u"it", u"pt", u"cz", u"pl", u"nl", u"da", u"nb",
                               u"fi", u"cn", u"jp", u"sc", u"ko", u"th", u"tr", u"sk", u"sv", u"ar"})
    EXPECT_NE(english.Find(code), nullptr) << std::string(code, code + 2);
}

TEST(LanguageNames, UserInterfaceLanguagesGiveTheirCodes) {
  struct SCase {
    uint16_t langId;
    const char16_t* code;  // null: none
  };
  // The low ten bits of an id are its primary language. 1033 (0x409) and 2057 (0x809) share 9 and
  // both give en. Primary language 4 is the exception, where the whole id decides: 0x404 gives cn,
  // 0x804 gives sc, and 0xC04 and 0x1004 give none.
  for (const SCase& c : {SCase{1033, u"en"}, SCase{2057, u"en"}, SCase{1031, u"de"}, SCase{3079, u"de"},
                         SCase{2070, u"pt"}, SCase{1046, u"pt"}, SCase{3082, u"es"}, SCase{1028, u"cn"},
                         SCase{2052, u"sc"}, SCase{3076, nullptr}, SCase{4100, nullptr}, SCase{1032, u"gr"},
                         SCase{1053, u"sv"}, SCase{2077, u"sv"}, SCase{1037, nullptr}, SCase{0, nullptr}}) {
    // The old value shows that a call which finds no code empties the string instead of leaving it
    // as it was.
    std::u16string code = u"stale";
    EXPECT_EQ(GetLanguageCodeForUiLanguage(c.langId, code), c.code != nullptr) << c.langId;
    EXPECT_EQ(code, c.code ? c.code : u"") << c.langId;
  }
}

TEST(LanguageNames, EntriesShowNativeNamesTheFontCoversAndEnglishOtherwise) {
  const std::vector<uint8_t> bytes = Utf16(
      u"de=Deutsch\r\nru=\u0420\u0443\u0441\u0441\u043a\u0438\u0439\r\njp=\u65e5\u672c\u8a9e\r\nxx=\u65e5\r\nfr=");
  CLanguageNames native;
  ASSERT_TRUE(native.Parse(bytes.data(), bytes.size()));
  CEnglishLanguageNames english;
  // A range is a first unit and a count, so these cover 0x20 to 0x7E and 0x400 to 0x4FF.
  const std::vector<SGlyphRange> latinAndCyrillic = {{0x20, 0x5F}, {0x400, 0x100}};
  struct SCase {
    const char16_t* code;
    const std::vector<SGlyphRange>* glyphs;
    const char16_t* text;
  };
  // The order of choice is the native name if it is not empty and the glyphs cover it, then the
  // English name, then the native name even uncovered, then the code itself. So jp falls back to
  // English because U+65E5 is outside both ranges, xx has no English name and shows its native
  // one, and zz has neither.
  for (const SCase& c : {SCase{u"de", &latinAndCyrillic, u"Deutsch"},
                         SCase{u"ru", &latinAndCyrillic, u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439"},
                         SCase{u"jp", &latinAndCyrillic, u"Japanese"},
                         SCase{u"de", nullptr, u"German"},
                         SCase{u"fr", &latinAndCyrillic, u"French"},
                         SCase{u"gr", &latinAndCyrillic, u"Greek"},
                         SCase{u"xx", nullptr, u"\u65e5"},
                         SCase{u"zz", nullptr, u"zz"}}) {
    EXPECT_EQ(ChooseLanguageItemText(c.code, native, english, c.glyphs), c.text);
  }
}

TEST(LanguageNames, CoverageCountsEveryUnitAgainstTheRanges) {
  // The second range ends exactly at 0xFFFF. Its first unit plus its count is 0x10000, which would
  // wrap to 0 in 16 bits and lose the whole range.
  const std::vector<SGlyphRange> ranges = {{0x41, 3}, {0xFFF0, 0x10}};
  EXPECT_TRUE(IsTextCoveredByRanges(u"ABC", &ranges));
  EXPECT_FALSE(IsTextCoveredByRanges(u"ABD", &ranges));
  EXPECT_FALSE(IsTextCoveredByRanges(u"@", &ranges));
  EXPECT_TRUE(IsTextCoveredByRanges(u"\uFFFF", &ranges));
  EXPECT_TRUE(IsTextCoveredByRanges(u"", &ranges));
  // Null ranges cover no unit, just like an empty list.
  EXPECT_FALSE(IsTextCoveredByRanges(u"A", nullptr));
  const std::vector<SGlyphRange> none;
  EXPECT_FALSE(IsTextCoveredByRanges(u"A", &none));
}

}  // namespace
