// The language file parser, its encodings and the language file rules.

#include "foundation/localizer_core.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/sys/codepage.h"
#include "foundation/sys/file.h"
#include "foundation/sys/temp.h"
#include "testkit/alloc/allocation_probe.h"
#include "testkit/param_name.h"

namespace {

// Turns null into a visible marker, because a std::u16string must not be built from a null
// pointer. A missed lookup then shows up as a readable mismatch.
std::u16string Str(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string(u"<null>");
}

// A malloc'ed copy, as LoadText takes ownership of its text.
char16_t* MallocCopy(const std::u16string& text) {
  // The extra unit holds the terminator. It is not part of size(), which the callers also pass to
  // LoadText as the length.
  char16_t* copy = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
  text.copy(copy, text.size());
  copy[text.size()] = 0;
  return copy;
}

struct SPair {
  const char16_t* key;
  const char16_t* value;  // null: the key must not be found
};

// One language file text, the number of pairs it must leave behind and the lookups to try. The
// count is checked apart from the lookups, so a pair stored under an unexpected key is noticed as
// well.
struct SParseCase {
  const char* name;
  const char16_t* text;
  int count;
  std::vector<SPair> lookups;
};

class ParseTest : public ::testing::TestWithParam<SParseCase> {};

TEST_P(ParseTest, StoresExpectedPairs) {
  const SParseCase& c = GetParam();
  const std::u16string text(c.text);
  CQorLocalizerCore localizer;
  ASSERT_TRUE(localizer.LoadText(MallocCopy(text), text.size()));
  EXPECT_EQ(localizer.GetCount(), c.count);
  for (const SPair& pair : c.lookups) {
    // Adds the key to failure messages, since one case may hold several lookups.
    SCOPED_TRACE(std::string(JyxUtf16ToUtf8(pair.key)));
    if (pair.value)
      EXPECT_EQ(Str(localizer.Lookup(pair.key)), Str(pair.value));
    else
      EXPECT_EQ(localizer.Lookup(pair.key), nullptr);
  }
}

// A line is key|value; further fields are dropped, and a line lacking either part stores nothing.
// A backslash makes \n and \r line breaks and keeps other characters as they are, a bare caret
// becomes BEL, and a backslash at the very end of the text is dropped. In ConversionsMustMatch
// seven lines leave four pairs: "%d" to "%s", "%*d" to "%d" and "%s" to no conversion are refused,
// but "%-5d" to "%5d" differs just in its layout and is kept.
const SParseCase kParseCases[] = {
    {"ThirdFieldIgnored", u"Open|Offnen|comment", 1, {{u"Open", u"Offnen"}}},
    {"EmptyKeyOrValueOrNoBarStoresNothing",
     u"Cancel|\n|Abbrechen\nNo bar here\n",
     0,
     {{u"Cancel", nullptr}, {u"No bar here", nullptr}}},
    {"EscapedLineBreakInKey",
     u"Line one\\nLine two|Zeile eins\\r\\nZeile zwei",
     1,
     {{u"Line one\nLine two", u"Zeile eins\r\nZeile zwei"}}},
    {"EscapedBarInKey", u"A\\|B|x", 1, {{u"A|B", u"x"}}},
    {"EscapedBarInValue", u"k|a\\|b|ignored", 1, {{u"k", u"a|b"}}},
    {"MixedLineEnds", u"a|1\r\nb|2\nc|3\rd|4", 4, {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}, {u"d", u"4"}}},
    {"BlankLinesSkipped", u"\r\n\r\na|1\n\n\n\r\rb|2\n\n", 2, {{u"a", u"1"}, {u"b", u"2"}}},
    {"BackslashAndCaretEscapes",
     u"\\\\|\\^\n^x|y^\n\\r|\\q",
     3,
     {{u"\\", u"^"}, {u"\ax", u"y\a"}, {u"\r", u"q"}}},
    {"LaterDuplicateWins", u"k|1\nk|2", 1, {{u"k", u"2"}}},
    {"NoTrimming", u" k |\tv ", 1, {{u" k ", u"\tv "}, {u"k", nullptr}}},
    {"CaseMatters", u"Open|Offnen", 1, {{u"open", nullptr}, {u"Open", u"Offnen"}}},
    {"GarbageLineThenPair", u"garbage\nk|v", 1, {{u"k", u"v"}, {u"garbage", nullptr}}},
    {"FinalBackslashInValue", u"a|b\\", 1, {{u"a", u"b"}}},
    {"FinalBackslashInKey", u"x|y\na\\", 1, {{u"x", u"y"}, {u"a", nullptr}}},
    {"FinalBackslashAloneAsValue", u"k|\\", 0, {{u"k", nullptr}}},
    {"ConversionsMustMatch",
     u"Copied %d files|%s Dateien\nRead %d of %d|%d von %d gelesen\n100%% done|100%% fertig\n"
     u"Size %I64u|Gr\u00f6\u00dfe %I64u\nWidth %*d|Breite %d\nPad %-5d|Rand %5d\nName %s|Name",
     4,
     {{u"Copied %d files", nullptr},
      {u"Read %d of %d", u"%d von %d gelesen"},
      {u"100%% done", u"100%% fertig"},
      {u"Size %I64u", u"Gr\u00f6\u00dfe %I64u"},
      {u"Width %*d", nullptr},
      {u"Pad %-5d", u"Rand %5d"},
      {u"Name %s", nullptr}}},
    {"UsableTranslationsKept",
     u"50% done|50% erledigt\nSize %I64u|Gr\u00f6\u00dfe %llu\nName %s|Name %S\n"
     u"Copied %d|%d kopiert (50% davon)\nRead %d%%|%d%% gelesen\nDone: 100%|%s fertig",
     5,
     {{u"50% done", u"50% erledigt"},
      {u"Size %I64u", u"Gr\u00f6\u00dfe %llu"},
      {u"Name %s", u"Name %S"},
      {u"Copied %d", nullptr},
      {u"Read %d%%", u"%d%% gelesen"},
      {u"Done: 100%", u"%s fertig"}}},
};

INSTANTIATE_TEST_SUITE_P(LanguageFile, ParseTest, ::testing::ValuesIn(kParseCases),
                         testkit::SParamName());

// The flag tells whether printf would read the same arguments in the same order for both texts;
// the wording around the conversions does not matter.
struct SConversionCase {
  const char16_t* english;
  const char16_t* translation;
  bool same;
};

class ConversionTest : public ::testing::TestWithParam<SConversionCase> {};

TEST_P(ConversionTest, ComparesWhatArgumentsAreRead) {
  const SConversionCase& c = GetParam();
  EXPECT_EQ(HaveSamePrintfConversions(c.english, c.translation), c.same)
      << JyxUtf16ToUtf8(c.english) << " / " << JyxUtf16ToUtf8(c.translation);
}

// Spelling may differ where the argument is the same: "%s", "%ls" and "%S" match, and so do
// "%I64u" and "%llu". Written widths and precisions are ignored, but a "*" reads an argument of
// its own, so "%.*s" is not "%s". "%%" and a "%" at the end read nothing. A space after "%" starts
// no conversion here, so "50% done" reads nothing and "% d" does not match "%d".
const SConversionCase kConversionCases[] = {
    {u"plain", u"schlicht", true},
    {u"%s", u"%s", true},
    {u"%s", u"%d", false},
    {u"%s %d", u"%d %s", false},
    {u"%s", u"%ls", true},
    {u"%s", u"%S", true},
    {u"%I64u", u"%llu", true},
    {u"%I64d", u"%lld", true},
    {u"%lu", u"%u", true},
    {u"%zu", u"%u", false},
    {u"%p", u"%s", false},
    {u"%f", u"%d", false},
    {u"50% done", u"50% erledigt", true},
    {u"% d", u"%d", false},
    {u"%5.2f", u"%f", true},
    {u"%.*s", u"%s", false},
    {u"%d", u"%d%%", true},
    {u"%d", u"%d%n", false},
    {u"%d", u"", false},
    {u"Done: 100%", u"Fertig: 100%", true},
    {u"ends with %", u"endet mit", true},
    {u"%I64u", u"%I32u", false},
};

// No name generator is given, so these cases are just numbered; the two texts printed by the test
// identify the one that failed.
INSTANTIATE_TEST_SUITE_P(Printf, ConversionTest, ::testing::ValuesIn(kConversionCases));

TEST(UsableTranslationTest, OnlyFormatsAreChecked) {
  // A conversion or a "%%" makes a text a format. A lone "%", in the middle or at the end, does
  // not.
  EXPECT_TRUE(IsFormatText(u"Copied %d files"));
  EXPECT_TRUE(IsFormatText(u"100%% done"));
  EXPECT_FALSE(IsFormatText(u"50% done"));
  EXPECT_FALSE(IsFormatText(u"Done: 100%"));
  // A text that is no format may be translated freely.
  EXPECT_TRUE(IsUsableTranslation(u"50% done", u"50% erledigt"));
  EXPECT_TRUE(IsUsableTranslation(u"Done: 100%", u"Fertig: 100 %"));
  // In a format a "%" that starts no conversion is refused.
  EXPECT_FALSE(IsUsableTranslation(u"100%% done", u"100% fertig"));
  // Both texts have the single conversion "%d" by the rules above, yet printf itself would take
  // the "% d" in "50% davon" for a conversion with the space flag and read an argument that was
  // not passed. That is why a stray "%" rules out a translation of a format.
  EXPECT_FALSE(IsUsableTranslation(u"%d files", u"%d Dateien (50% davon)"));
  EXPECT_TRUE(IsUsableTranslation(u"%d files", u"%d Dateien (50%% davon)"));
  EXPECT_FALSE(IsUsableTranslation(u"%d files", u"%s Dateien"));
}

TEST(LanguageFileBytesTest, Utf8IsDecodedWithoutAContainerThatCouldThrow) {
  // 4096 letters decode to 4096 units, far beyond the 1024 given to the probe, so a string or
  // vector holding the result would ask for too much.
  std::string bytes(4096, 'a');
  bytes += "\xC3\xBC\xF0\x9F\x98\x80\xFF";  // two-byte, four-byte and one bad sequence
  // Refusing large requests through operator new makes any container that
  // grows with the text throw.
  testkit::CAllocationProbe probe(1024);
  size_t length = 0;
  char16_t* text = nullptr;
  EXPECT_NO_THROW(text = DecodeLanguageFileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                 &length));
  // No refusal at all is a stronger result than no exception: it also rules out a large request
  // whose exception was caught inside the decoder.
  EXPECT_EQ(probe.GetRefusedCount(), 0u);
  ASSERT_NE(text, nullptr);
  // The seven bytes after the letters become four units: one for the two-byte sequence, a
  // surrogate pair for the four-byte one and one U+FFFD for the bad byte.
  ASSERT_EQ(length, 4096u + 4u);
  // Building the string without a length also relies on a terminator behind the counted units.
  EXPECT_EQ(std::u16string(text + 4096), u"\u00fc\U0001F600\uFFFD");
  // The caller owns the decoded text and releases it with free, not delete.
  std::free(text);
}

// Makes a temporary folder before a test and removes its whole tree afterwards. Files are written
// as raw bytes, so a test controls the encoding, the mark and damaged sequences exactly.
class LanguageFileTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test writes files without its
  // folder.
  void SetUp() override { ASSERT_TRUE(JyxCreateTempFolder(folder_)); }
  void TearDown() override { JyxRemoveTree(folder_.c_str()); }

  // Writes exactly the given bytes and returns the full path for LoadFile. The checks are EXPECT
  // because the ASSERT macros need a function that returns void.
  std::u16string Write(const char16_t* name, const std::string& bytes) {
    const std::u16string path = folder_ + u"\\" + name;
    CJyxFile file;
    EXPECT_TRUE(file.Create(path.c_str()));
    EXPECT_TRUE(file.Write(bytes.data(), uint32_t(bytes.size())));
    // Closing explicitly, before the localizer opens the path, turns a failed close into a test
    // failure.
    EXPECT_TRUE(file.Close());
    return path;
  }

  // Puts the mark FF FE in front and writes the low byte of each unit first, so "k" (0x006B)
  // becomes 6B 00. It works unit by unit, which keeps surrogate pairs as they are.
  static std::string Utf16Bytes(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes += char(c & 0xFF);
      bytes += char(c >> 8);
    }
    return bytes;
  }

  std::u16string folder_;
};

// The third line holds a backslash and an "n" as two characters, which the parser turns into a
// line break inside the key and the value. The real line ends are CR LF.
const std::u16string kSample =
    u"Open|\u00d6ffnen\r\nSave as...|Speichern unter...\r\nLine\\nTwo|Zeile\\nZwei\r\n";

TEST_F(LanguageFileTest, Utf16WithMarkAndUtf8GiveSameTranslations) {
  const std::u16string utf16 = Write(u"utf16.txt", Utf16Bytes(kSample));
  const std::u16string utf8 = Write(u"utf8.txt", JyxUtf16ToUtf8(kSample));
  // The same checks run on both files, although their bytes differ: U+00D6 is D6 00 in the first
  // and C3 96 in the second.
  for (const std::u16string& path : {utf16, utf8}) {
    CQorLocalizerCore localizer;
    ASSERT_TRUE(localizer.LoadFile(path.c_str()));
    EXPECT_EQ(localizer.GetCount(), 3);
    EXPECT_EQ(Str(localizer.Lookup(u"Open")), u"\u00d6ffnen");
    EXPECT_EQ(Str(localizer.Lookup(u"Save as...")), u"Speichern unter...");
    EXPECT_EQ(Str(localizer.Lookup(u"Line\nTwo")), u"Zeile\nZwei");
  }
}

TEST_F(LanguageFileTest, Utf8MarkStaysInFirstKey) {
  const std::u16string path = Write(u"bom.txt", "\xEF\xBB\xBF" + JyxUtf16ToUtf8(kSample));
  CQorLocalizerCore localizer;
  ASSERT_TRUE(localizer.LoadFile(path.c_str()));
  // The UTF-8 mark is not taken off as the UTF-16 one is. It decodes to U+FEFF and becomes part of
  // the first key, so that pair is missed under its plain name while later lines are not affected.
  EXPECT_EQ(localizer.Lookup(u"Open"), nullptr);
  EXPECT_EQ(Str(localizer.Lookup(u"\uFEFFOpen")), u"\u00d6ffnen");
  EXPECT_EQ(Str(localizer.Lookup(u"Save as...")), u"Speichern unter...");
}

TEST_F(LanguageFileTest, Utf16OddLastByteIgnored) {
  // Three units make six bytes after the mark, and the added byte is half a unit. It must be
  // dropped and not become part of the value "v".
  const std::u16string path = Write(u"odd.txt", Utf16Bytes(u"k|v") + "\x41");
  CQorLocalizerCore localizer;
  ASSERT_TRUE(localizer.LoadFile(path.c_str()));
  EXPECT_EQ(Str(localizer.Lookup(u"k")), u"v");
}

TEST_F(LanguageFileTest, FileEndingInBackslashLoads) {
  // In all three files the last character starts an escape that nothing follows, so a parser that
  // always reads one more unit would step onto the terminator. The third file has the backslash on
  // a line of its own, which must not count as a pair.
  for (const std::string& bytes : {std::string("a|b\\"), Utf16Bytes(u"a|b\\"), std::string("a|b\n\\")}) {
    const std::u16string path = Write(u"backslash.txt", bytes);
    CQorLocalizerCore localizer;
    ASSERT_TRUE(localizer.LoadFile(path.c_str()));
    EXPECT_EQ(localizer.GetCount(), 1);
    EXPECT_EQ(Str(localizer.Lookup(u"a")), u"b");
  }
}

TEST_F(LanguageFileTest, MarkOnlyFileLoadsWithoutTranslations) {
  const std::u16string path = Write(u"mark.txt", "\xFF\xFE");
  CQorLocalizerCore localizer;
  // A file holding just the mark is a readable, empty language file and succeeds. A file of zero
  // bytes is a failure instead, as the next test shows.
  EXPECT_TRUE(localizer.LoadFile(path.c_str()));
  EXPECT_EQ(localizer.GetCount(), 0);
}

TEST_F(LanguageFileTest, UnreadableFileFailsAndDropsOldTranslations) {
  const std::u16string good = Write(u"good.txt", "k|v");
  const std::u16string empty = Write(u"empty.txt", "");
  const std::u16string missing = folder_ + u"\\missing.txt";
  for (const std::u16string& bad : {empty, missing}) {
    CQorLocalizerCore localizer;
    ASSERT_TRUE(localizer.LoadFile(good.c_str()));
    ASSERT_EQ(Str(localizer.Lookup(u"k")), u"v");
    // The old pairs must go even though the load fails, so that the localizer does not go on
    // serving translations from the file before.
    EXPECT_FALSE(localizer.LoadFile(bad.c_str()));
    EXPECT_EQ(localizer.GetCount(), 0);
    EXPECT_EQ(localizer.Lookup(u"k"), nullptr);
  }
}

TEST_F(LanguageFileTest, MalformedUtf8BecomesReplacementCharacter) {
  // C3 announces a second byte, but a bar follows. Just C3 may be replaced: if the decoder
  // swallowed the bar as well, the line would have no separator and store nothing.
  const std::u16string path = Write(u"bad8.txt", "k\xC3|v\xFF");
  CQorLocalizerCore localizer;
  ASSERT_TRUE(localizer.LoadFile(path.c_str()));
  EXPECT_EQ(Str(localizer.Lookup(u"k\uFFFD")), u"v\uFFFD");
}

TEST(LocalizerTranslate, BufferCutAtCapacityAndTerminated) {
  const std::u16string text = u"Open|Offnen\nShort|A much longer translation";
  CQorLocalizerCore localizer;
  ASSERT_TRUE(localizer.LoadText(MallocCopy(text), text.size()));

  char16_t buffer[8] = u"Short";
  // The zeros behind "Short" become "#" and index 5 is terminated again, which leaves two "#" at
  // the end. A result without its terminator could then not pass thanks to leftover zeros.
  for (char16_t& c : buffer) c = c ? c : u'#';
  buffer[5] = 0;
  // One of the 8 units is kept for the terminator, so 7 units of the translation fit: "A much "
  // with its final space. The return value is the new length without the terminator.
  EXPECT_EQ(localizer.TranslateBuffer(buffer, 5, 8), 7);
  EXPECT_EQ(std::u16string(buffer), u"A much ");

  char16_t open[16] = u"Open";
  EXPECT_EQ(localizer.TranslateBuffer(open, 4, 16), 6);
  EXPECT_EQ(std::u16string(open), u"Offnen");

  char16_t other[16] = u"Other";
  // Without a translation the buffer stays as it is and the given length comes back.
  EXPECT_EQ(localizer.TranslateBuffer(other, 5, 16), 5);
  EXPECT_EQ(std::u16string(other), u"Other");

  char16_t tiny[1] = {u'x'};
  // With a capacity of 0 there is no room even for a terminator, so nothing may be written and the
  // length stays 1.
  EXPECT_EQ(localizer.TranslateBuffer(tiny, 1, 0), 1);
  EXPECT_EQ(tiny[0], u'x');
}

TEST(LocalizerTranslate, TranslateTextFallsBackToTextAfterBel) {
  const std::u16string text = u"Open|Offnen";
  CQorLocalizerCore localizer;
  ASSERT_TRUE(localizer.LoadText(MallocCopy(text), text.size()));
  // Null gives an empty text, not null, so the result can be used as a string.
  EXPECT_EQ(Str(localizer.TranslateText(nullptr)), u"");
  EXPECT_EQ(Str(localizer.TranslateText(u"")), u"");
  EXPECT_EQ(Str(localizer.TranslateText(u"Open")), u"Offnen");
  const char16_t* withBel = u"id\aShown text";
  // This compares addresses, not contents. An untranslated result points into the argument itself,
  // here behind "id" and the BEL, so it must not outlive the argument.
  EXPECT_EQ(localizer.TranslateText(withBel), withBel + 3);
  const char16_t* plain = u"Plain";
  EXPECT_EQ(localizer.TranslateText(plain), plain);
}

TEST(LocalizerTranslate, NothingLoadedMissesEverything) {
  CQorLocalizerCore localizer;
  EXPECT_EQ(localizer.Lookup(u"Open"), nullptr);
  EXPECT_EQ(localizer.GetCount(), 0);
  // A null text is refused even when its length is 0.
  EXPECT_FALSE(localizer.LoadText(nullptr, 0));
}

struct SLangIdCase {
  uint16_t langId;
  const char16_t* code;
};

class LangIdTest : public ::testing::TestWithParam<SLangIdCase> {};

TEST_P(LangIdTest, GivesCode) {
  EXPECT_EQ(Str(GetLanguageCodeForLangId(GetParam().langId)), Str(GetParam().code));
}

// The low ten bits of an id are the primary language, the bits above them the sublanguage. 0x0407
// and 0x0807 both give "de", but for Chinese the sublanguage decides: 0x0804 and 0x1004 give "sc",
// while 0x0404, 0x0C04 and 0x1404 give "cn". Ids without a code of their own, such as 0x042A and
// 0, fall back to "en". Codes like "cz" and "jp" are not the ISO 639 ones, so they cannot be
// swapped for a system locale name.
const SLangIdCase kLangIdCases[] = {
    {0x0401, u"ar"}, {0x0804, u"sc"}, {0x1004, u"sc"}, {0x0404, u"cn"}, {0x0C04, u"cn"}, {0x1404, u"cn"},
    {0x0405, u"cz"}, {0x0406, u"da"}, {0x0407, u"de"}, {0x0807, u"de"}, {0x0409, u"en"}, {0x0809, u"en"},
    {0x0C0A, u"es"}, {0x040B, u"fi"}, {0x040C, u"fr"}, {0x0410, u"it"}, {0x0411, u"jp"}, {0x0412, u"ko"},
    {0x0413, u"nl"}, {0x0414, u"nb"}, {0x0814, u"nb"}, {0x0415, u"pl"}, {0x0416, u"pt"}, {0x0816, u"pt"},
    {0x0419, u"ru"}, {0x041E, u"th"}, {0x041F, u"tr"}, {0x042A, u"en"}, {0x0408, u"en"}, {0x0000, u"en"},
};

INSTANTIATE_TEST_SUITE_P(Table, LangIdTest, ::testing::ValuesIn(kLangIdCases));

struct SCodeCase {
  const char16_t* code;
  bool valid;
};

class LanguageCodeTest : public ::testing::TestWithParam<SCodeCase> {};

TEST_P(LanguageCodeTest, AcceptsOnlyNameCharacters) {
  // Str keeps the message printable when the null case fails.
  EXPECT_EQ(IsValidLanguageCode(GetParam().code), GetParam().valid) << JyxUtf16ToUtf8(Str(GetParam().code));
}

// The code becomes part of a file name, so ASCII letters, digits, "-" and "_" pass, while dots,
// slashes and colons, which could lead to another file, do not. The length limit is 32: 26 letters
// and "012345" just fit, and one more digit is refused.
const SCodeCase kCodeCases[] = {
    {u"de", true},
    {u"pt-BR", true},
    {u"zh_Hans2", true},
    {u"abcdefghijklmnopqrstuvwxyz012345", true},
    {u"abcdefghijklmnopqrstuvwxyz0123456", false},
    {u"", false},
    {nullptr, false},
    {u"..\\..\\x", false},
    {u"a/b", false},
    {u"c:", false},
    {u"de.txt", false},
    {u"de ", false},
    {u"\u00fc", false},
};

INSTANTIATE_TEST_SUITE_P(Registry, LanguageCodeTest, ::testing::ValuesIn(kCodeCases));

// An empty expected path means that no path can be made.
struct SPathCase {
  const char* name;
  const char16_t* localizationFolder;
  const char16_t* defaultFolder;
  const char16_t* configured;
  const char16_t* expected;
};

class LanguagePathTest : public ::testing::TestWithParam<SPathCase> {};

TEST_P(LanguagePathTest, BuildsPath) {
  const SPathCase& c = GetParam();
  // The last argument is the system language, which steps in when the configured code is null,
  // empty or not valid.
  const CString path = MakeLocalizationFilePath(c.localizationFolder, c.defaultFolder, c.configured, u"de");
  EXPECT_EQ(Str(path.GetString()), Str(c.expected));
}

// The localization folder comes first and the default folder is used when it is null or empty; a
// backslash is added where one is missing. A configured code that would climb out of the folder is
// replaced by "de". With no folder at all the result is empty and not a bare file name, which
// would depend on the current folder.
const SPathCase kPathCases[] = {
    {"FolderWithBackslash", u"C:\\Lang\\", u"D:\\Prog", u"fr", u"C:\\Lang\\QORBackupDesktop_fr.txt"},
    {"FolderWithoutBackslash", u"C:\\Lang", u"D:\\Prog", u"fr", u"C:\\Lang\\QORBackupDesktop_fr.txt"},
    {"DefaultFolder", u"", u"D:\\Prog", u"fr", u"D:\\Prog\\QORBackupDesktop_fr.txt"},
    {"SystemLanguage", u"C:\\Lang", u"D:\\Prog", u"", u"C:\\Lang\\QORBackupDesktop_de.txt"},
    {"UnsafeCodeFallsBack", u"C:\\Lang", u"D:\\Prog", u"..\\..\\evil", u"C:\\Lang\\QORBackupDesktop_de.txt"},
    {"NullArguments", nullptr, u"D:\\Prog\\", nullptr, u"D:\\Prog\\QORBackupDesktop_de.txt"},
    {"NoFolder", u"", u"", u"fr", u""},
};

INSTANTIATE_TEST_SUITE_P(Rule, LanguagePathTest, ::testing::ValuesIn(kPathCases),
                         testkit::SParamName());

}  // namespace
