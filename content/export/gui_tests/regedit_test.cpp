// A .reg file written by the exporter is imported by the system's regedit
// and read back through the registry API with the same types and bytes.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/export/reg_export.h"
#include "content/extract/unpacker.h"
#include "content/registry/reg_tree.h"
#include "foundation/sys/temp.h"

namespace {

// Sends one table of values on a round trip through a real import into the current user's
// registry. The test builds a tree from Values(), exports it to a file in a temporary folder,
// waits for regedit to end and then goes through the same table again to compare. All its keys lie
// below this one, which is deleted both before the export and after the checks.
const wchar_t kTestKey[] = L"Software\\QorRegeditTest";

// The text as registry string data, low byte first: U+0416 becomes 16 04. No terminator is added,
// so the zeros must be counted in the text passed in.
std::vector<uint8_t> Sz(const std::u16string& text) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

struct SValue {
  const char16_t* key;  // below the test key
  const char16_t* name;
  uint32_t type;
  std::vector<uint8_t> data;
};

// The explicit lengths keep zeros that a plain literal would lose: "a\0b\0" with length 4 gives 8
// bytes, with a zero in the middle and one at the end.
const std::vector<SValue>& Values() {
  static const std::vector<SValue> values = {
      {u"", u"", REG_SZ, Sz(std::u16string(u"default\0", 8))},
      {u"", u"Path", REG_SZ, Sz(std::u16string(u"C:\\Program Files\\\"Qor\" \u00e9\u0416\0", 26))},
      {u"", u"Count", REG_DWORD, {0x2A, 0, 0, 0}},
      {u"", u"Blob", REG_BINARY, std::vector<uint8_t>(60, 0x5A)},
      {u"", u"Name \"with\" \\ quotes", REG_DWORD, {1, 2, 3, 4}},
      {u"Sub\\Deeper", u"List", REG_MULTI_SZ, Sz(std::u16string(u"x\0y\0\0", 5))},
      {u"Sub\\Deeper", u"Wide", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"Sub", u"Injected", REG_SZ, Sz(std::u16string(u"a\r\n[HKEY_CURRENT_USER\\Software\\QorRegeditTest\\Evil]\0", 52))},
      {u"Sub", u"InnerZero", REG_SZ, Sz(std::u16string(u"a\0b\0", 4))},
  };
  return values;
}

// The full path with the hive name, as the tree takes it; an empty sub names the test key itself.
std::u16string KeyPath(const char16_t* sub) {
  std::u16string path = u"HKEY_CURRENT_USER\\Software\\QorRegeditTest";
  if (*sub) path += std::u16string(u"\\") + sub;
  return path;
}

bool RunRegedit(const std::u16string& file) {
  std::wstring command = L"regedit.exe /S \"" + std::wstring(file.begin(), file.end()) + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // literal.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  const bool done = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return done;
}

TEST(RegeditImport, ValuesComeBackWithTheirTypesAndBytes) {
  // A failed ASSERT returns before the delete at the end. Values left by such a run could pass for
  // imported ones, so they go first.
  RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
  CRegTree tree;
  for (const SValue& v : Values()) {
    CRegTree::CNode* key = tree.GetRoot().AddPath(CString(KeyPath(v.key).c_str()), CString());
    ASSERT_NE(key, nullptr);
    ASSERT_NE(key->SetValue(CString(v.name), v.type, v.data.data(), uint32_t(v.data.size())), nullptr);
  }
  // A key without values must be imported too.
  tree.GetRoot().AddPath(CString(KeyPath(u"Empty").c_str()), CString());
  std::u16string folder;
  ASSERT_TRUE(JyxCreateTempFolder(folder));
  const std::u16string file = folder + u"\\import.reg";
  CUnpacker unpacker;
  ASSERT_TRUE(ExportRegFile(unpacker, tree, CString(u"HKEY_CURRENT_USER"), file.c_str()));
  ASSERT_TRUE(RunRegedit(file));
  for (const SValue& v : Values()) {
    // The path below HKEY_CURRENT_USER, without the hive name that KeyPath puts in front.
    const std::u16string sub = std::u16string(u"Software\\QorRegeditTest") + (*v.key ? u"\\" : u"") + v.key;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(sub.c_str()), 0, KEY_READ, &key),
              ERROR_SUCCESS)
        << std::string(sub.begin(), sub.end());
    DWORD type = 0;
    std::vector<uint8_t> data(1024);
    DWORD size = DWORD(data.size());
    const LONG result = RegQueryValueExW(key, reinterpret_cast<const wchar_t*>(v.name), nullptr, &type, data.data(), &size);
    // Closed before the ASSERT, which may leave the test.
    RegCloseKey(key);
    ASSERT_EQ(result, ERROR_SUCCESS) << std::u16string(v.name).size();
    // The query set size to the bytes stored; without the cut the comparison would include the
    // rest of the 1024.
    data.resize(size);
    EXPECT_EQ(type, v.type);
    EXPECT_EQ(data, v.data);
  }
  HKEY empty = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QorRegeditTest\\Empty", 0, KEY_READ, &empty), ERROR_SUCCESS);
  if (empty) RegCloseKey(empty);
  // The line break inside the string data made no key of its own.
  HKEY evil = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QorRegeditTest\\Evil", 0, KEY_READ, &evil), ERROR_SUCCESS);
  if (evil) RegCloseKey(evil);
  RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
  JyxRemoveTree(folder.c_str());
}

}  // namespace
