// The setup's resources: FILE resources into memory and out to files, the
// marks of text files, and string-table texts through the localizer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wizard/module.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/win32/setup_resources.h"

namespace {

// The resources of profile as the module's for the object's life.
class CUseProfile {
 public:
  // SetResourceInstance returns the instance it replaces, which is kept for the destructor. A
  // library that did not load still replaces it, with null, so a test asserts Loaded() before it
  // reads a resource.
  explicit CUseProfile(const wchar_t* profile) : m_resources(profile) {
    m_previous = wizard::GetModule().SetResourceInstance(m_resources.Get());
  }
  // The body runs before m_resources is destroyed, so the module no longer points at the profile
  // by then. Nested objects must end in reverse order, since each puts back what it found.
  ~CUseProfile() { wizard::GetModule().SetResourceInstance(m_previous); }
  bool Loaded() const { return m_resources.Get() != nullptr; }

 private:
  setup_test::CProfileResources m_resources;
  HINSTANCE m_previous = nullptr;
};

// Reads at most 65536 bytes with one ReadFile; a longer file comes back cut. A file that cannot be
// opened or read gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(1 << 16);
  DWORD read = 0;
  ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
  bytes.resize(read);
  CloseHandle(file);
  return bytes;
}

TEST(SetupResources, TextResourcesLoseTheirMarkUnlessAskedToKeepIt) {
  CUseProfile use(L"ask");
  ASSERT_TRUE(use.Loaded());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(LoadFileResource(768, bytes, false));  // "Willkommen zum Test."
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 'W');
  EXPECT_EQ(bytes[1], 0);
  // 20 UTF-16 characters of two bytes each; with the mark it would be 42.
  EXPECT_EQ(bytes.size(), 40u);
  ASSERT_TRUE(LoadFileResource(768, bytes, true));
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  // The record is binary and has no mark to lose.
  ASSERT_TRUE(LoadFileResource(111, bytes, false));
  EXPECT_EQ(bytes.size(), 5732u);
  EXPECT_EQ(bytes[0], 'Q');
  // The vector still holds the record here, so a failed load has to empty it.
  EXPECT_FALSE(LoadFileResource(999, bytes, false));
  EXPECT_TRUE(bytes.empty());
  // The low 16 bits of this id are 768, which exists: an id cut to a word would wrongly be found.
  EXPECT_FALSE(LoadFileResource(0x10000 + 768, bytes, false));
}

TEST(SetupResources, AnsiTextsKeepTheirFirstBytes) {
  CUseProfile use(L"single");
  ASSERT_TRUE(use.Loaded());
  std::vector<uint8_t> bytes;
  // The mark is to be dropped here too, but this text has none, so its first two bytes must
  // survive.
  ASSERT_TRUE(LoadFileResource(113, bytes, false));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "Dieser");
  // A popup needs no parent, and without WS_VISIBLE it never shows.
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_MULTILINE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                              nullptr);
  SetTextFromFileResource(113, edit);
  wchar_t text[64] = {};
  GetWindowTextW(edit, text, 64);
  EXPECT_EQ(std::wstring(text).substr(0, 23), L"Dieser Assistent instal");
  // A missing resource leaves the window's text alone.
  SetWindowTextW(edit, L"kept");
  SetTextFromFileResource(768, edit);
  GetWindowTextW(edit, text, 64);
  EXPECT_EQ(std::wstring(text), L"kept");
  DestroyWindow(edit);
}

TEST(SetupResources, ExtractWritesTheWholeResourceOrNothing) {
  CUseProfile use(L"multi");
  ASSERT_TRUE(use.Loaded());
  setup_test::CScopedTempFolder temp;
  const std::wstring cab = temp.Path() + L"\\QORBackup.cab";
  ASSERT_TRUE(ExtractFileResource(103, cab, nullptr));
  std::vector<uint8_t> resource;
  // Loaded with any mark kept, so that the comparison is with the bytes as stored.
  ASSERT_TRUE(LoadFileResource(103, resource, true));
  EXPECT_EQ(ReadWholeFile(cab), resource);
  EXPECT_EQ(std::string(resource.begin(), resource.begin() + 4), "MSCF");

  // The fix-up sees the copy, not the resource.
  const std::wstring fixed = temp.Path() + L"\\fixed.cab";
  ASSERT_TRUE(ExtractFileResource(103, fixed, [](uint8_t* bytes, size_t size) {
    if (size > 8) bytes[8] = 0x42;
  }));
  const std::vector<uint8_t> written = ReadWholeFile(fixed);
  // The fix-up changes bytes in place and cannot change the length.
  ASSERT_EQ(written.size(), resource.size());
  EXPECT_EQ(written[8], 0x42);
  // Loaded afresh, because the earlier vector would not show a change made to the module's own
  // bytes.
  ASSERT_TRUE(LoadFileResource(103, resource, true));
  EXPECT_NE(resource[8], 0x42);

  const std::wstring missing = temp.Path() + L"\\missing.bin";
  EXPECT_FALSE(ExtractFileResource(999, missing, nullptr));
  EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(ExtractFileResource(103, temp.Path() + L"\\no such folder\\x.cab", nullptr));
  // Only QORBackup.cab and fixed.cab: neither failed call left a file or created the folder.
  EXPECT_EQ(temp.Entries().size(), 2u);
}

TEST(SetupResources, TheTemporaryFolderEndsInABackslashOrIsTheCurrentOne) {
  {
    // The block ends the scoped folder before the variables are changed by hand below.
    setup_test::CScopedTempFolder temp;
    EXPECT_EQ(GetSetupTempFolder(), temp.Path() + L"\\");
  }
  wchar_t old[MAX_PATH + 1] = {};
  GetEnvironmentVariableW(L"TMP", old, MAX_PATH);
  // Both variables name a missing folder, so that neither can stand in for the other.
  SetEnvironmentVariableW(L"TMP", L"C:\\no\\such\\temp");
  SetEnvironmentVariableW(L"TEMP", L"C:\\no\\such\\temp");
  EXPECT_EQ(GetSetupTempFolder(), L".\\");
  SetEnvironmentVariableW(L"TMP", old);
  SetEnvironmentVariableW(L"TEMP", old);
}

TEST(SetupResources, StringsAreTranslatedByTheLoadedLanguage) {
  CUseProfile use(L"ask");
  ASSERT_TRUE(use.Loaded());
  // The localizer is shared by the whole process; a language left loaded would hide the string
  // table's own text.
  GetSetupLocalizer().Clear();
  EXPECT_EQ(LoadSetupString(6), u"Please select %s language:");
  EXPECT_EQ(LoadSetupString(4), u"");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(LoadFileResource(1280, bytes, true));
  size_t length = 0;
  char16_t* text = DecodeLanguageFileBytes(bytes.data(), bytes.size(), &length);
  ASSERT_TRUE(GetSetupLocalizer().LoadText(text, length));
  // The same id now gives the German text, so the translation is looked up at each call; %s is
  // left for the caller to fill.
  EXPECT_EQ(LoadSetupString(6), u"Sprache von %s:");
  GetSetupLocalizer().Clear();
}

}  // namespace
