// CJyxRegKey against a scratch key under HKEY_CURRENT_USER.

#include "foundation/win32/reg_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/localizer.h"
#include "testkit/param_name.h"

namespace {

// Tests registry reading and writing on a real key, created anew for each test and deleted
// afterwards. Values go in through writer_, often as raw bytes of a chosen type so that malformed
// ones can be stored, and come out through a second CJyxRegKey opened for reading. The
// parameterized tests run one body over many value sizes or string layouts. Output variables are
// often preset to odd values, so that a call that fails without resetting them is noticed.
class RegKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's key.
    path_ = L"Software\\QorFoundationTest\\" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(writer_.Create(HKEY_CURRENT_USER, path_.c_str()));
  }
  void TearDown() override {
    // Closed first, because a deleted key lives on until its last handle is closed. The delete
    // then takes subkeys made by a test along.
    writer_.Close();
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }

  void PutRaw(const wchar_t* name, DWORD type, const std::vector<BYTE>& bytes) {
    // Type and size are stored as given, so a REG_DWORD of two bytes is possible. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(writer_.SetBinary(name, bytes.data(), DWORD(bytes.size()), type));
  }

  static std::vector<BYTE> Pattern(size_t n) {
    std::vector<BYTE> bytes(n);
    // Gives 3, 10, 17 and so on, cut to a byte. Neighbouring bytes differ, so a shifted or
    // repeated block does not pass as equal.
    for (size_t i = 0; i < n; ++i) bytes[i] = BYTE(i * 7 + 3);
    return bytes;
  }

  std::wstring path_;
  CJyxRegKey writer_{true};
};

// The largest first buffer size tried; the value sizes below are chosen around it.
constexpr DWORD kGuess = 64;

class ReadBinaryTest : public RegKeyTest, public ::testing::WithParamInterface<size_t> {};

// The guess is the buffer size for the first read. Whatever it is, the result must be the whole
// value with its exact size: 65 bytes with a guess of 64 needs a second, larger read, while 63
// must not be reported as 64.
TEST_P(ReadBinaryTest, ReadsWholeValueWithEveryGuess) {
  const size_t n = GetParam();
  const std::vector<BYTE> bytes = Pattern(n);
  PutRaw(L"Data", REG_BINARY, bytes);
  CJyxRegKey reader;
  ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, path_.c_str()));
  for (DWORD guess : {DWORD(0), DWORD(1), kGuess}) {
    SCOPED_TRACE(guess);
    CJyxBinaryBuffer buffer;
    // No type used here, so the check below proves that ReadBinary set it.
    DWORD type = 99;
    ASSERT_TRUE(reader.ReadBinary(L"Data", buffer, type, guess));
    EXPECT_EQ(type, DWORD(REG_BINARY));
    ASSERT_EQ(buffer.size, n);
    // The test for 0 comes first, so an empty value says nothing about the data pointer.
    EXPECT_TRUE(n == 0 || std::equal(bytes.begin(), bytes.end(), buffer.data));
  }
  CJyxBinaryBuffer viaGetBinary;
  DWORD type = 0;
  ASSERT_TRUE(reader.GetBinary(L"Data", viaGetBinary, type));
  EXPECT_EQ(viaGetBinary.size, n);
  EXPECT_EQ(type, DWORD(REG_BINARY));
}

// Empty, one byte, one below, at and one above the guess, and a size far beyond it.
INSTANTIATE_TEST_SUITE_P(Sizes, ReadBinaryTest,
                         ::testing::Values(size_t(0), size_t(1), size_t(kGuess - 1), size_t(kGuess),
                                           size_t(kGuess + 1), size_t(10000)));

// A closed key and a missing value must both fail, with type reset to 0 and the buffer left empty.
TEST_F(RegKeyTest, ReadBinaryFailures) {
  CJyxRegKey closed;
  CJyxBinaryBuffer buffer;
  DWORD type = 5;
  EXPECT_FALSE(closed.ReadBinary(L"Data", buffer, type, 4));
  EXPECT_EQ(type, 0u);
  EXPECT_FALSE(closed.GetBinary(L"Data", buffer, type));
  EXPECT_EQ(buffer.data, nullptr);
  CJyxRegKey reader;
  ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, path_.c_str()));
  EXPECT_FALSE(reader.ReadBinary(L"Missing", buffer, type, 4));
  EXPECT_EQ(buffer.size, 0u);
  EXPECT_FALSE(reader.GetBinary(L"Missing", buffer, type));
}

// One stored value and what reading it gives: ok is the expected result of QueryString, text the
// expected string, empty on failure.
struct SStringCase {
  const char* name;
  DWORD type;
  std::vector<BYTE> bytes;
  bool ok;
  std::u16string text;
};

// Low byte first, as the registry stores UTF-16: "a" becomes 0x61, 0x00. No terminator is added,
// so a case that wants one includes it in its text.
std::vector<BYTE> Units(const std::u16string& text) {
  std::vector<BYTE> bytes;
  for (char16_t c : text) {
    bytes.push_back(BYTE(c & 0xFF));
    bytes.push_back(BYTE(c >> 8));
  }
  return bytes;
}

class QueryStringTest : public RegKeyTest, public ::testing::WithParamInterface<SStringCase> {};

TEST_P(QueryStringTest, ReadsText) {
  const SStringCase& c = GetParam();
  PutRaw(L"Text", c.type, c.bytes);
  CJyxRegKey reader;
  ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, path_.c_str()));
  // Preset so that the WrongType case shows the old text being cleared on failure.
  CString out(u"previous");
  EXPECT_EQ(reader.QueryString(L"Text", out), c.ok);
  EXPECT_EQ(std::u16string(out.GetString()), c.text);
  EXPECT_EQ(std::u16string(reader.GetString(L"Text").GetString()), c.text);
}

// Texts with a NUL inside give their length, as the constructor would otherwise stop at the first
// NUL: "C:\Lang" is 7 units plus the terminator, 8. OddSize holds 5 bytes, two whole units and a
// stray byte that is dropped, leaving "ab". Stored texts need not be terminated, so the reader has
// to end them itself.
const SStringCase kStringCases[] = {
    {"WithNul", REG_SZ, Units(std::u16string(u"C:\\Lang\0", 8)), true, u"C:\\Lang"},
    {"WithoutNul", REG_SZ, Units(u"abc"), true, u"abc"},
    {"OddSize", REG_SZ, {'a', 0, 'b', 0, 'c'}, true, u"ab"},
    {"Empty", REG_SZ, {}, true, u""},
    {"OneByte", REG_SZ, {'x'}, true, u""},
    {"ExpandStaysUnexpanded", REG_EXPAND_SZ, Units(std::u16string(u"%TEMP%\\x\0", 9)), true, u"%TEMP%\\x"},
    {"MultiGivesFirst", REG_MULTI_SZ, Units(std::u16string(u"one\0two\0\0", 9)), true, u"one"},
    {"WrongType", REG_BINARY, Units(u"abc"), false, u""},
    {"Long", REG_SZ, Units(std::u16string(5000, u'q')), true, std::u16string(5000, u'q')},
};

INSTANTIATE_TEST_SUITE_P(Values, QueryStringTest, ::testing::ValuesIn(kStringCases),
                         testkit::SParamName());

// Numbers are accepted only with the right type and exact size: two bytes of REG_DWORD and four
// bytes of REG_BINARY both fail as a DWORD, and a file time takes exactly eight bytes of
// REG_BINARY.
TEST_F(RegKeyTest, DwordAndFileTime) {
  ASSERT_TRUE(writer_.SetDword(L"Status", 7));
  PutRaw(L"Short", REG_DWORD, {1, 2});
  PutRaw(L"AsBinary", REG_BINARY, {1, 2, 3, 4});
  PutRaw(L"LastSync", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8});
  PutRaw(L"Nine", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  CJyxRegKey reader;
  ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, path_.c_str()));
  DWORD value = 5;
  EXPECT_TRUE(reader.GetDword(L"Status", value));
  EXPECT_EQ(value, 7u);
  EXPECT_FALSE(reader.GetDword(L"Short", value));
  // A failed read sets the value to 0 and does not leave the earlier 7 in it.
  EXPECT_EQ(value, 0u);
  EXPECT_FALSE(reader.GetDword(L"AsBinary", value));
  FILETIME time{};
  ASSERT_TRUE(reader.GetFileTime(L"LastSync", &time));
  // The first four bytes are the low half, lowest byte first: 1, 2, 3, 4 read as 0x04030201.
  EXPECT_EQ(time.dwLowDateTime, 0x04030201u);
  EXPECT_EQ(time.dwHighDateTime, 0x08070605u);
  EXPECT_FALSE(reader.GetFileTime(L"Nine", &time));
  EXPECT_FALSE(reader.GetFileTime(L"Status", &time));
  EXPECT_FALSE(reader.GetFileTime(L"LastSync", nullptr));
}

// Write access comes from the constructor's argument; a key made without it opens but refuses
// SetString.
TEST_F(RegKeyTest, ReadAccessCannotWriteWriteAccessCan) {
  CJyxRegKey reader;
  ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, path_.c_str()));
  EXPECT_FALSE(reader.SetString(L"Name", L"x"));
  CJyxRegKey writer(true);
  ASSERT_TRUE(writer.OpenForWriting(HKEY_CURRENT_USER, path_.c_str()));
  EXPECT_TRUE(writer.SetString(L"Name", L"x"));
  // The reader was opened before the write and still sees the new value, as each read asks the
  // registry again.
  EXPECT_EQ(std::u16string(reader.GetString(L"Name").GetString()), u"x");
  writer.Close();
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_FALSE(writer.SetString(L"Name", L"y"));
  CJyxRegKey missing;
  EXPECT_FALSE(missing.Open(HKEY_CURRENT_USER, (path_ + L"\\Missing").c_str()));
  EXPECT_FALSE(missing.IsOpen());
  CString out;
  EXPECT_FALSE(missing.QueryString(L"Name", out));
}

// Each failure keeps the system's reason, for telling the user; a success
// clears it.
TEST_F(RegKeyTest, LastResultSaysWhyAnOpenOrWriteFailed) {
  CJyxRegKey reader;
  ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, path_.c_str()));
  EXPECT_FALSE(reader.SetDword(L"Status", 4));
  // The open itself succeeded, so this reason comes from the write.
  EXPECT_EQ(reader.GetLastResult(), LONG(ERROR_ACCESS_DENIED));
  // A key that lives only in memory takes no key that is kept.
  HKEY volatileKey = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (path_ + L"\\Volatile").c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &volatileKey, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(volatileKey);
  CJyxRegKey writer(true);
  // Create makes a lasting key by default, which Windows refuses below a volatile one.
  EXPECT_FALSE(writer.Create(HKEY_CURRENT_USER, (path_ + L"\\Volatile\\Kept").c_str()));
  EXPECT_EQ(writer.GetLastResult(), LONG(ERROR_CHILD_MUST_BE_VOLATILE));
  // The failed Create left the object closed, so the write and the flush report an invalid handle.
  EXPECT_FALSE(writer.SetString(L"Name", L"x"));
  EXPECT_FALSE(writer.Flush());
  EXPECT_EQ(writer.GetLastResult(), LONG(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(writer.Open(HKEY_CURRENT_USER, (path_ + L"\\Missing").c_str()));
  EXPECT_EQ(writer.GetLastResult(), LONG(ERROR_FILE_NOT_FOUND));
  // The same object can be used again after its failures.
  ASSERT_TRUE(writer.Create(HKEY_CURRENT_USER, path_.c_str()));
  EXPECT_TRUE(writer.SetString(L"Name", L"x"));
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(writer.GetLastResult(), LONG(ERROR_SUCCESS));
}

// A guess of 4 characters cannot hold the 200-character name, so EnumSubKey has to enlarge its
// buffer until it fits. With 260 the first try is enough, and the length must be that of the name,
// not of the buffer. Index 1 is past the only subkey, which fails and empties the name.
TEST_F(RegKeyTest, EnumSubKeyGrowsFromSmallGuess) {
  const std::wstring longName(200, L'k');
  CJyxRegKey child;
  ASSERT_TRUE(child.Create(HKEY_CURRENT_USER, (path_ + L"\\" + longName).c_str()));
  CJyxRegKey reader;
  ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, path_.c_str()));
  CString name;
  ASSERT_TRUE(reader.EnumSubKey(0, name, 4));
  EXPECT_EQ(std::u16string(name.GetString()), std::u16string(longName.begin(), longName.end()));
  ASSERT_TRUE(reader.EnumSubKey(0, name, 260));
  EXPECT_EQ(name.GetLength(), 200);
  EXPECT_FALSE(reader.EnumSubKey(1, name, 260));
  EXPECT_TRUE(name.IsEmpty());
}

// Follows the choice of folder and language for the translation file. LocalizationPath wins over
// InstallDir, and the program folder passed in is used when neither is set.
TEST_F(RegKeyTest, LocalizerSettingsFromKey) {
  ASSERT_TRUE(writer_.SetString(L"InstallDir", L"C:\\Program Files\\Qor"));
  SLocalizerSettings settings = ReadLocalizerSettings(HKEY_CURRENT_USER, path_.c_str());
  EXPECT_EQ(std::u16string(settings.installDir.GetString()), u"C:\\Program Files\\Qor");
  EXPECT_TRUE(settings.language.IsEmpty());
  const CString system = GetSystemLanguageCode();
  // No language is stored yet, so the file name takes the system's language code.
  EXPECT_EQ(std::u16string(GetLocalizationFilePath(settings, u"D:\\Prog").GetString()),
            u"C:\\Program Files\\Qor\\QORBackupDesktop_" + std::u16string(system.GetString()) + u".txt");

  // Not a language code but a path, so it must not get into the file name; the system's code is
  // used again.
  ASSERT_TRUE(writer_.SetString(L"Language", L"..\\..\\evil"));
  // Ends in a backslash, and the expected path shows that no second one is added.
  ASSERT_TRUE(writer_.SetString(L"LocalizationPath", L"E:\\Lang\\"));
  settings = ReadLocalizerSettings(HKEY_CURRENT_USER, path_.c_str());
  EXPECT_EQ(std::u16string(GetLocalizationFilePath(settings, u"D:\\Prog").GetString()),
            u"E:\\Lang\\QORBackupDesktop_" + std::u16string(system.GetString()) + u".txt");

  ASSERT_TRUE(writer_.SetString(L"Language", L"pt-BR"));
  settings = ReadLocalizerSettings(HKEY_CURRENT_USER, path_.c_str());
  EXPECT_EQ(std::u16string(GetLocalizationFilePath(settings, u"D:\\Prog").GetString()),
            u"E:\\Lang\\QORBackupDesktop_pt-BR.txt");

  // A missing key gives empty settings, which lead to the program folder and the system language.
  const SLocalizerSettings none = ReadLocalizerSettings(HKEY_CURRENT_USER, (path_ + L"\\Missing").c_str());
  EXPECT_EQ(std::u16string(GetLocalizationFilePath(none, u"D:\\Prog").GetString()),
            u"D:\\Prog\\QORBackupDesktop_" + std::u16string(system.GetString()) + u".txt");
}

}  // namespace
