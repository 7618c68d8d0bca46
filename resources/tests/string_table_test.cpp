// One strings.txt feeds both the native table and the Win32 STRINGTABLE:
// LoadLocalizedString gives the same texts in both builds.

#include <gtest/gtest.h>

#include <string>

#include "foundation/sys/codepage.h"
#include "foundation/sys/localized_string.h"
#include "resources/test/strings.h"
#include "resources/test/strings_table.h"

namespace {

// Checks that looking a text up by id gives exactly the expected UTF-16 text. Outside Windows the
// fixture installs the generated table before each test and removes it afterwards, because the
// table is state shared by the whole process; on Windows these hooks are not compiled. One array
// of expected cases drives both the lookup test and the table order test.
class StringTableTest : public ::testing::Test {
 protected:
#ifndef _WIN32
  void SetUp() override {
    SetNativeStringTable(kTestStringTable, kTestStringTableSize);
  }
  void TearDown() override {
    SetNativeStringTable(nullptr, 0);
  }
#endif
};

struct SCase {
  uint32_t id;
  const char16_t* text;
};

// Order matters: the table test compares entry i with case i, so a new text needs its case at the
// same position.
const SCase kCases[] = {
    {IDS_TEST_PLAIN, u"Open"},
    {IDS_TEST_ESCAPES, u"Line one\nLine two\t\"quoted\" back\\slash; [bracket"},
    {IDS_TEST_UNICODE, u"\u00d6ffnen \u20ac A\tend"},
    {IDS_TEST_PERCENT, u"Copied %d of %d files (50%%)"},
    {IDS_TEST_MNEMONIC, u"&Save as..."},
    {IDS_TEST_RAW_UTF8, u"Gr\u00f6\u00dfe ]; done"},
    {IDS_TEST_LITERAL_U, u"C:\\u0041 stays"},
};

TEST_F(StringTableTest, LoadsEveryTextAsWritten) {
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.id);
    const CString text = LoadLocalizedString(c.id);
    EXPECT_EQ(std::u16string(text.GetString()), std::u16string(c.text)) << JyxUtf16ToUtf8(text.GetString());
    EXPECT_EQ(std::u16string(LoadUntranslatedString(c.id).GetString()), std::u16string(c.text));
  }
}

TEST_F(StringTableTest, TableHoldsTheFileInOrder) {
  // This must stop the test, because the loop indexes kCases by the table's size and a longer
  // table would read past its end.
  ASSERT_EQ(kTestStringTableSize, sizeof(kCases) / sizeof(kCases[0]));
  for (size_t i = 0; i < kTestStringTableSize; ++i) {
    EXPECT_EQ(kTestStringTable[i].id, kCases[i].id);
    EXPECT_EQ(std::u16string(kTestStringTable[i].text), std::u16string(kCases[i].text));
  }
}

TEST_F(StringTableTest, UnknownIdIsEmpty) {
  EXPECT_TRUE(LoadLocalizedString(999).IsEmpty());
  EXPECT_TRUE(LoadLocalizedString(IDS_TEST_PLAIN + 100).IsEmpty());
  EXPECT_TRUE(LoadUntranslatedString(999).IsEmpty());
}

}  // namespace
