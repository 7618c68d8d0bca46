// The registry tree, the text of .reg values and the .reg export.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/export/reg_export.h"
#include "content/extract/unpacker.h"
#include "content/registry/reg_tree.h"
#include "content/tests/content_test_util.h"
#include "foundation/sys/file.h"
#include "foundation/sys/sync.h"

namespace {

using content_test::CTempFolder;
using content_test::Narrow;
using content_test::ReadWholeFile;

// Puts the low byte of each unit first, so u"a" gives 61 00. It adds neither a byte order mark nor
// a terminating zero; zeros inside text are kept because the string carries its own length.
std::vector<uint8_t> Utf16Bytes(const std::u16string& text) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

// The UTF-16LE units of bytes (a final odd byte is dropped).
std::u16string TextOf(const std::vector<uint8_t>& bytes) {
  // The bound i + 1 < size keeps the read of the high byte inside the vector; written as i < size
  // - 1 it would wrap round for an empty one.
  std::u16string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out += char16_t(bytes[i] | (bytes[i + 1] << 8));
  return out;
}

// No terminating zero is added here. A case that wants one writes it into the literal and gives
// the length, since a string built from the bare literal would stop at the first zero.
std::vector<uint8_t> Sz(const std::u16string& text) { return Utf16Bytes(text); }

// Gives the bytes 0, 1, 2 and so on, starting again at 0 after 255. CountingHex spells out the
// same sequence, so the two must change together.
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(i);
  return out;
}

// The expected hex data part of bytes 0 .. n-1.
std::u16string CountingHex(const std::u16string& prefix, size_t n) {
  std::u16string out = prefix;
  static const char16_t kDigits[] = u"0123456789abcdef";
  for (size_t i = 0; i < n; ++i) {
    // A break comes before bytes 0, 25, 50 and so on, after the comma of the byte before. For n =
    // 26 the first line holds 00 to 18 with a comma at its end, and the second holds 19 alone. For
    // n = 0 only the prefix remains, with no break.
    if (i % 25 == 0) out += u"\\\r\n      ";
    // The mask repeats the wrap of Counting's uint8_t, and keeps the index below 16 for any i.
    out += kDigits[(i & 0xff) >> 4];
    out += kDigits[i & 15];
    if (i + 1 < n) out += u',';
  }
  return out;
}

// One row of the table: a value's type, raw bytes and name, and the exact line expected for it,
// without a closing line break.
struct SValueCase {
  // Becomes part of the test's name, so it must be unique within the table and hold only letters,
  // digits and underscores, as googletest demands.
  const char* label;
  uint32_t type;
  std::vector<uint8_t> data;
  std::u16string name;
  std::u16string expected;
};

// The rows fix when a value gets a readable form and when it falls back to hex. Type 1 is quoted
// only if its bytes are whole units with no zero before the end and no line break; an empty one
// gives a bare hex(1):. Type 4 needs exactly four bytes, read low byte first, so 78 56 34 f2 gives
// f2345678. Type 3 is plain hex:, while other types show their number in hex digits, so 11 becomes
// hex(b). An empty name is written as @ without quotes.
const SValueCase kValueCases[] = {
    {"Type0", 0, {0x01, 0xAB}, u"v", u"\"v\"=hex(0):\\\r\n      01,ab"},
    {"SzWithZero", 1, Sz(std::u16string(u"ab\0", 3)), u"v", u"\"v\"=\"ab\""},
    {"SzWithoutZero", 1, Sz(u"ab"), u"v", u"\"v\"=\"ab\""},
    {"SzInnerZero", 1, Sz(std::u16string(u"a\0b\0", 4)), u"v", u"\"v\"=hex(1):\\\r\n      61,00,00,00,62,00,00,00"},
    {"SzOddSize", 1, {0x61, 0x00, 0x62}, u"v", u"\"v\"=hex(1):\\\r\n      61,00,62"},
    {"SzEmpty", 1, {}, u"v", u"\"v\"=hex(1):"},
    {"SzOnlyZero", 1, {0, 0}, u"v", u"\"v\"=\"\""},
    {"SzWithLineBreak", 1, Sz(std::u16string(u"a\r\nb\0", 5)), u"v",
     u"\"v\"=hex(1):\\\r\n      61,00,0d,00,0a,00,62,00,00,00"},
    {"SzEscaped", 1, Sz(std::u16string(u"C:\\\"x\"\0", 7)), u"v", u"\"v\"=\"C:\\\\\\\"x\\\"\""},
    {"Binary25", 3, Counting(25), u"b", u"\"b\"=" + CountingHex(u"hex:", 25)},
    {"Binary26", 3, Counting(26), u"b", u"\"b\"=" + CountingHex(u"hex:", 26)},
    {"BinaryEmpty", 3, {}, u"b", u"\"b\"=hex:"},
    {"Dword", 4, {1, 0, 0, 0}, u"d", u"\"d\"=dword:00000001"},
    {"DwordHigh", 4, {0x78, 0x56, 0x34, 0xF2}, u"d", u"\"d\"=dword:f2345678"},
    {"DwordOfEight", 4, {1, 0, 0, 0, 0, 0, 0, 0}, u"d", u"\"d\"=hex(4):\\\r\n      01,00,00,00,00,00,00,00"},
    {"MultiSz", 7, Sz(std::u16string(u"a\0b\0\0", 5)), u"m",
     u"\"m\"=hex(7):\\\r\n      61,00,00,00,62,00,00,00,00,00"},
    {"Qword", 11, {1, 2, 3, 4, 5, 6, 7, 8}, u"q", u"\"q\"=hex(b):\\\r\n      01,02,03,04,05,06,07,08"},
    {"BigType", 0x12345, {9}, u"x", u"\"x\"=hex(12345):\\\r\n      09"},
    {"DefaultName", 1, Sz(std::u16string(u"d\0", 2)), u"", u"@=\"d\""},
    {"EscapedName", 4, {0, 0, 0, 0}, u"a\"b\\c", u"\"a\\\"b\\\\c\"=dword:00000000"},
};

class FormatRegValueTest : public testing::TestWithParam<SValueCase> {};

TEST_P(FormatRegValueTest, GivesTheRegistryEditorText) {
  const SValueCase& c = GetParam();
  // The size is passed in bytes, not units. For the empty rows data() may be null, so the call
  // must cope with a null pointer and size 0.
  const CString text = FormatRegValue(c.type, c.data.data(), uint32_t(c.data.size()), CString(c.name.c_str()));
  // Built with the reported length, so a stray zero inside the result makes the comparison fail
  // instead of cutting the text short.
  EXPECT_EQ(std::u16string(text.GetString(), size_t(text.GetLength())), c.expected);
}

// The lambda turns each row's label into the test name, so a failure shows as .../SzOddSize rather
// than as a bare index.
INSTANTIATE_TEST_SUITE_P(Values, FormatRegValueTest, testing::ValuesIn(kValueCases),
                         [](const testing::TestParamInfo<SValueCase>& info) { return info.param.label; });

TEST(FormatRegValue, ReadsAStringOnlyWithinItsSize) {
  // The unit after the value's two bytes is not zero: a reader that looks
  // past the size would take "ab..." for the text.
  const uint8_t data[] = {0x61, 0x00, 0x62, 0x00, 0x63, 0x00};
  // Size 2 covers just the unit for "a". The missing terminating zero must not push the value into
  // the hex form either.
  const CString text = FormatRegValue(1, data, 2, CString(u"v"));
  EXPECT_EQ(Narrow(text), "\"v\"=\"a\"");
}

TEST(EscapeRegString, EscapesBackslashAndQuoteOnly) {
  // Semicolon, comma and brackets carry meaning elsewhere in a .reg file but not between quotes,
  // so they must come through unchanged.
  EXPECT_EQ(Narrow(EscapeRegString(CString(u"a\\b\"c;d,e[f]"))), "a\\\\b\\\"c;d,e[f]");
  EXPECT_EQ(Narrow(EscapeRegString(CString())), "");
}

TEST(RegTree, AddPathMakesMissingKeysAndFindsThemWithoutCase) {
  CRegTree tree;
  CRegTree::CNode* key = tree.GetRoot().AddPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Qor"), CString(u"cls"));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(Narrow(key->m_className), "cls");
  EXPECT_EQ(Narrow(key->GetFullPath()), "HKEY_LOCAL_MACHINE\\Software\\Qor");
  // Comparing pointers proves that the lookup reached the very node AddPath returned, not merely
  // one with an equal name.
  EXPECT_EQ(tree.GetRoot().FindPath(CString(u"hkey_local_machine\\SOFTWARE\\qor")), key);
  EXPECT_EQ(tree.GetRoot().FindPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Qor\\")), key);
  // An empty path names the node the search starts from.
  EXPECT_EQ(tree.GetRoot().FindPath(CString()), &tree.GetRoot());
  EXPECT_EQ(tree.GetRoot().FindPath(CString(u"HKEY_LOCAL_MACHINE\\Nope")), nullptr);
  // Adding an existing path makes no second key: the same node comes back and its class name is
  // replaced. The key keeps its first spelling, which is why "Software" is still expected further
  // down although "software" was passed here.
  CRegTree::CNode* again = tree.GetRoot().AddPath(CString(u"HKEY_LOCAL_MACHINE\\software\\QOR"), CString(u"new"));
  EXPECT_EQ(again, key);
  EXPECT_EQ(Narrow(key->m_className), "new");
  CRegTree::CNode* sibling = tree.GetRoot().AddPath(CString(u"HKEY_LOCAL_MACHINE\\Alpha"), CString());
  ASSERT_NE(sibling, nullptr);
  // Children stay in the order they were made.
  const CRegTree::CNode* hklm = tree.GetRoot().m_pFirstChild;
  EXPECT_EQ(Narrow(hklm->m_pFirstChild->m_name), "Software");
  // Both links are checked because appending relies on m_pLastChild; if it fell behind, later
  // siblings would be lost or misplaced.
  EXPECT_EQ(hklm->m_pFirstChild->m_pNextSibling, sibling);
  EXPECT_EQ(hklm->m_pLastChild, sibling);
  // The root has no name of its own, so full paths begin directly with the hive and have no
  // leading backslash.
  EXPECT_EQ(Narrow(tree.GetRoot().GetFullPath()), "");
}

TEST(RegTree, PathWithLeadingBackslashMakesAKeyWithAnEmptyName) {
  CRegTree tree;
  // The text before the first backslash is an empty component, and it becomes a real key between
  // the root and "sub". In the full path that key adds neither a name nor a separator, hence "sub"
  // and not "\sub".
  CRegTree::CNode* key = tree.GetRoot().AddPath(CString(u"\\sub"), CString());
  ASSERT_NE(key, nullptr);
  ASSERT_NE(key->m_pParent, nullptr);
  EXPECT_TRUE(key->m_pParent->m_name.IsEmpty());
  EXPECT_EQ(Narrow(key->GetFullPath()), "sub");
}

TEST(RegTree, TrailingBackslashNamesTheKeyItself) {
  CRegTree tree;
  CRegTree::CNode* key = tree.GetRoot().AddPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\"), CString(u"cls"));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(Narrow(key->m_name), "Software");
  // Without this check a nameless child made for the text after the last backslash could go
  // unnoticed.
  EXPECT_EQ(key->m_pFirstChild, nullptr);
  EXPECT_EQ(Narrow(key->m_className), "cls");
  EXPECT_EQ(tree.GetRoot().FindPath(CString(u"HKEY_LOCAL_MACHINE\\Software")), key);
  // A path of one backslash still names an empty key below the node.
  CRegTree::CNode* empty = tree.GetRoot().AddPath(CString(u"\\"), CString());
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->m_name.IsEmpty());
  EXPECT_EQ(empty->m_pParent, &tree.GetRoot());
}

TEST(RegTree, SetValueReplacesByNameAndKeepsNewestFirst) {
  CRegTree tree;
  CRegTree::CNode* key = tree.GetRoot().AddPath(CString(u"HKEY_USERS\\k"), CString());
  ASSERT_NE(key, nullptr);
  const uint8_t one[] = {1}, two[] = {2, 2};
  ASSERT_NE(key->SetValue(CString(u"a"), 3, one, 1), nullptr);
  ASSERT_NE(key->SetValue(CString(u"b"), 3, one, 1), nullptr);
  ASSERT_NE(key->SetValue(CString(u"c"), 3, one, 1), nullptr);
  // "A" matches the existing "a" regardless of case, so type and data are replaced in place and no
  // fourth value appears.
  CRegTree::CValue* a = key->SetValue(CString(u"A"), 4, two, 2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_type, 4u);
  EXPECT_EQ(a->m_data.size, 2u);
  std::string order;
  for (const CRegTree::CValue* v = key->m_pFirstValue; v; v = v->m_pNext) order += Narrow(v->m_name);
  // New values go to the head of the list, so a, b, c reads back as c, b, a. The replaced value
  // keeps both its place at the end and its first spelling, a small "a".
  EXPECT_EQ(order, "cba");
  CRegTree::CValue value(CString(u"x"), 1);
  // A null pointer is refused when bytes are promised and accepted when the size is 0.
  EXPECT_FALSE(value.SetData(3, nullptr));
  EXPECT_TRUE(value.SetData(0, nullptr));
}

TEST(RegTree, DeepTreesAreBuiltNamedAndFreedWithoutRecursion) {
  // Deep enough that a recursive walk would overflow the stack.
  constexpr int kDepth = 300000;
  std::u16string path = u"HKEY_CURRENT_USER";
  for (int i = 0; i < kDepth; ++i) path += u"\\k";
  CRegTree tree;
  CRegTree::CNode* leaf = tree.GetRoot().AddPath(CString(path.c_str()), CString());
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(tree.GetRoot().FindPath(CString(path.c_str())), leaf);
  // The path is 17 units for the hive plus 2 for each of the 300000 levels, 600017 in all.
  EXPECT_EQ(leaf->GetFullPath().GetLength(), int(path.size()));
  tree.GetRoot().Clear();
  // Clear has to reset both child links; one left behind would point at a freed node.
  EXPECT_EQ(tree.GetRoot().m_pFirstChild, nullptr);
  EXPECT_EQ(tree.GetRoot().m_pLastChild, nullptr);
  // The destructor frees a deep tree the same way.
  CRegTree other;
  ASSERT_NE(other.GetRoot().AddPath(CString(path.c_str()), CString()), nullptr);
}

// The tree of the golden file: two hives, nested keys, every kind of value.
void FillGoldenTree(CRegTree& tree) {
  CRegTree::CNode& root = tree.GetRoot();
  CRegTree::CNode* qor = root.AddPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Qor"), CString());
  // The length counts units after the escapes are resolved, with the terminating zero: 22
  // characters and the zero make 23.
  const std::vector<uint8_t> sz = Sz(std::u16string(u"C:\\Program Files\\\"Qor\"\0", 23));
  const uint8_t dword[] = {0x2A, 0, 0, 0};
  const std::vector<uint8_t> bin = Counting(26);
  qor->SetValue(CString(u"Path"), 1, sz.data(), uint32_t(sz.size()));
  qor->SetValue(CString(u"Count"), 4, dword, 4);
  qor->SetValue(CString(u"Blob"), 3, bin.data(), uint32_t(bin.size()));
  const std::vector<uint8_t> def = Sz(std::u16string(u"default\0", 8));
  qor->SetValue(CString(), 1, def.data(), uint32_t(def.size()));
  root.AddPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Qor\\Empty"), CString());
  CRegTree::CNode* multi = root.AddPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Qor\\Multi"), CString());
  const std::vector<uint8_t> ms = Sz(std::u16string(u"x\0y\0\0", 5));
  multi->SetValue(CString(u"List"), 7, ms.data(), uint32_t(ms.size()));
  // In quoted form the line break would put the bracketed text on a line of its own, where an
  // import reads it as a key header. The export must therefore choose hex for this value.
  const std::vector<uint8_t> crlf = Sz(std::u16string(u"a\r\n[HKEY_LOCAL_MACHINE\\Evil]\0", 29));
  multi->SetValue(CString(u"Injected"), 1, crlf.data(), uint32_t(crlf.size()));
  CRegTree::CNode* user = root.AddPath(CString(u"HKEY_CURRENT_USER\\Control Panel"), CString());
  const uint8_t q[] = {1, 2, 3, 4, 5, 6, 7, 8};
  user->SetValue(CString(u"Wide"), 11, q, 8);
}

// Each key has a header after a blank line, even one without values such as HKEY_LOCAL_MACHINE,
// and parents come before children. The Injected value shows the wrapping: 29 units are 58 bytes,
// split into lines of 25, 25 and 8.
std::u16string GoldenText() {
  return std::u16string(u"\xFEFF") +
         u"Windows Registry Editor Version 5.00\r\n"
         u"\r\n[HKEY_LOCAL_MACHINE]\r\n"
         u"\r\n[HKEY_LOCAL_MACHINE\\Software]\r\n"
         u"\r\n[HKEY_LOCAL_MACHINE\\Software\\Qor]\r\n"
         u"@=\"default\"\r\n"
         u"\"Blob\"=" + CountingHex(u"hex:", 26) + u"\r\n"
         u"\"Count\"=dword:0000002a\r\n"
         u"\"Path\"=\"C:\\\\Program Files\\\\\\\"Qor\\\"\"\r\n"
         u"\r\n[HKEY_LOCAL_MACHINE\\Software\\Qor\\Empty]\r\n"
         u"\r\n[HKEY_LOCAL_MACHINE\\Software\\Qor\\Multi]\r\n"
         u"\"Injected\"=hex(1):\\\r\n"
         u"      61,00,0d,00,0a,00,5b,00,48,00,4b,00,45,00,59,00,5f,00,4c,00,4f,00,43,00,41,\\\r\n"
         u"      00,4c,00,5f,00,4d,00,41,00,43,00,48,00,49,00,4e,00,45,00,5c,00,45,00,76,00,\\\r\n"
         u"      69,00,6c,00,5d,00,00,00\r\n"
         u"\"List\"=hex(7):\\\r\n      78,00,00,00,79,00,00,00,00,00\r\n"
         u"\r\n[HKEY_CURRENT_USER]\r\n"
         u"\r\n[HKEY_CURRENT_USER\\Control Panel]\r\n"
         u"\"Wide\"=hex(b):\\\r\n      01,02,03,04,05,06,07,08\r\n";
}

TEST(ExportRegFile, WritesTheGoldenFileByteForByte) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CRegTree tree;
  FillGoldenTree(tree);
  CUnpacker unpacker;
  const std::u16string path = temp.Sub(u"all.reg");
  // The empty key path selects the whole tree; the nameless root gets no header of its own.
  ASSERT_TRUE(ExportRegFile(unpacker, tree, CString(), path.c_str()));
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  // The text is compared first for a readable failure message. The byte comparison after it is the
  // strict one, as TextOf would drop an odd last byte.
  EXPECT_EQ(Narrow(TextOf(bytes)), Narrow(GoldenText()));
  EXPECT_EQ(bytes, Utf16Bytes(GoldenText()));
}

TEST(ExportRegFile, WritesOneHiveOrOneKey) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CRegTree tree;
  FillGoldenTree(tree);
  CUnpacker unpacker;
  const std::u16string path = temp.Sub(u"hkcu.reg");
  // The key is found without regard to case, but its header is written as spelled in the tree.
  ASSERT_TRUE(ExportRegFile(unpacker, tree, CString(u"hkey_current_user"), path.c_str()));
  EXPECT_EQ(ReadWholeFile(path), Utf16Bytes(std::u16string(u"\xFEFF") +
                                            u"Windows Registry Editor Version 5.00\r\n"
                                            u"\r\n[HKEY_CURRENT_USER]\r\n"
                                            u"\r\n[HKEY_CURRENT_USER\\Control Panel]\r\n"
                                            u"\"Wide\"=hex(b):\\\r\n      01,02,03,04,05,06,07,08\r\n"));
}

TEST(ExportRegFile, MissingKeyWritesOnlyTheHeaderAndFails) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CRegTree tree;
  FillGoldenTree(tree);
  CUnpacker unpacker;
  const std::u16string path = temp.Sub(u"none.reg");
  // Here false does not mean that no file was made: the header alone is still put in place.
  EXPECT_FALSE(ExportRegFile(unpacker, tree, CString(u"HKEY_USERS"), path.c_str()));
  EXPECT_EQ(ReadWholeFile(path),
            Utf16Bytes(std::u16string(u"\xFEFF") + u"Windows Registry Editor Version 5.00\r\n"));
  // The target's folder was never created, so the file cannot be opened.
  EXPECT_FALSE(ExportRegFile(unpacker, tree, CString(), temp.Sub(u"no\\such\\folder.reg").c_str()));
}

TEST(ExportRegFile, KeysAndValuesThatCannotBeWrittenAreLeftOutAndCounted) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CRegTree tree;
  CRegTree::CNode& root = tree.GetRoot();
  const uint8_t d[] = {1, 0, 0, 0};
  // The next path splits at its backslashes into "bad", a break and "[HKEY_LOCAL_MACHINE", then
  // "X]", then "below". The last two names could be written on their own but must vanish with
  // their parent.
  root.AddPath(CString(u"HKEY_USERS\\ok"), CString())->SetValue(CString(u"v"), 4, d, 4);
  // A name with a line break would start a key of its own when imported.
  root.AddPath(CString(u"HKEY_USERS\\bad\r\n[HKEY_LOCAL_MACHINE\\X]\\below"), CString())
      ->SetValue(CString(u"v"), 4, d, 4);
  // Only the value name is bad here, so the key's header stays and just the value is left out.
  root.AddPath(CString(u"HKEY_USERS\\ok2"), CString())->SetValue(CString(u"x\ny"), 4, d, 4);
  // An unknown root key with an empty subkey: a key without a path.
  root.AddPath(CString(), CString())->SetValue(CString(u"orphan"), 4, d, 4);
  // Below an unknown root key a subkey can start with "-": its header would
  // delete that key on import.
  root.AddPath(CString(u"\\-HKEY_CURRENT_USER\\Software"), CString())->SetValue(CString(u"x"), 4, d, 4);
  CUnpacker unpacker;
  const std::u16string path = temp.Sub(u"mixed.reg");
  // One omitted key or value is enough for false, although the file is written with all the rest.
  EXPECT_FALSE(ExportRegFile(unpacker, tree, CString(), path.c_str()));
  // HKEY_USERS\ok2 was added after the bad key, so its header shows that the walk goes on past a
  // skipped subtree.
  EXPECT_EQ(ReadWholeFile(path), Utf16Bytes(std::u16string(u"\xFEFF") +
                                            u"Windows Registry Editor Version 5.00\r\n"
                                            u"\r\n[HKEY_USERS]\r\n"
                                            u"\r\n[HKEY_USERS\\ok]\r\n\"v\"=dword:00000001\r\n"
                                            u"\r\n[HKEY_USERS\\ok2]\r\n"));
}

TEST(ExportRegFile, DeepTreeIsWrittenWithoutRecursion) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // Each header repeats the full path, so the file grows with the square of the depth: about 18 MB
  // at 3000 levels, but some 180 GB at the 300000 of the tree test.
  constexpr int kDepth = 3000;
  std::u16string path = u"HKEY_USERS";
  for (int i = 0; i < kDepth; ++i) path += u"\\k";
  CRegTree tree;
  ASSERT_NE(tree.GetRoot().AddPath(CString(path.c_str()), CString()), nullptr);
  CUnpacker unpacker;
  const std::u16string file = temp.Sub(u"deep.reg");
  ASSERT_TRUE(ExportRegFile(unpacker, tree, CString(), file.c_str()));
  const std::vector<uint8_t> bytes = ReadWholeFile(file);
  // Every key's header: "\r\n[" path "]\r\n", the paths growing by "\k".
  size_t expected = 2 + 2 * 38;
  // Six units are the fixed characters around the path, ten are HKEY_USERS, and each level adds
  // two; the outer 2 turns units into bytes. The deepest header takes 2 * (6 + 10 + 6000) = 12032
  // bytes. The starting value stands for the byte order mark and the 38 units of the first line.
  for (int i = 0; i <= kDepth; ++i) expected += 2 * (6 + 10 + 2 * size_t(i));
  EXPECT_EQ(bytes.size(), expected);
  const std::u16string tail = u"[" + path + u"]\r\n";
  const std::vector<uint8_t> tailBytes = Utf16Bytes(tail);
  // Must stop the test here, since stepping back further than the file is long would leave the
  // vector.
  ASSERT_GE(bytes.size(), tailBytes.size());
  EXPECT_TRUE(std::equal(tailBytes.begin(), tailBytes.end(), bytes.end() - long(tailBytes.size())));
}

TEST(ExportRegFile, CancelledExportLeavesTheOldFileAndNothingPartial) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CRegTree tree;
  FillGoldenTree(tree);
  const std::u16string path = temp.Sub(u"c.reg");
  const std::vector<uint8_t> old = {'O', 'L', 'D'};
  ASSERT_TRUE(content_test::WriteWholeFile(path, old));
  CJyxEvent* cancel = new CJyxEvent(false);
  CUnpacker unpacker(cancel);
  // Set before the export starts, so the outcome does not depend on timing.
  cancel->Set();
  EXPECT_FALSE(ExportRegFile(unpacker, tree, CString(), path.c_str()));
  EXPECT_EQ(ReadWholeFile(path), old);
  std::vector<SJyxFolderEntry> entries;
  ASSERT_TRUE(JyxListFolder(temp.path().c_str(), entries));
  // Only c.reg may remain; a second entry would be a temporary file left behind.
  EXPECT_EQ(entries.size(), 1u);
  // Without the cancel the same export replaces the old file.
  CUnpacker plain;
  // Same tree and same path, so the cancel alone explains the failure above.
  EXPECT_TRUE(ExportRegFile(plain, tree, CString(), path.c_str()));
  EXPECT_NE(ReadWholeFile(path), old);
}

}  // namespace
