// Device path splitting, the host-name rule and wildcard patterns.

#include "platform/rapi/sim/sim_names.h"

#include <gtest/gtest.h>

#include "foundation/sys/codepage.h"
#include "platform/rapi/sim/sim_types.h"

namespace {

// Each row is split once, and the parts are compared only on success, the error only on failure.
// The rows fix the rules: a path must begin with a backslash, repeated and trailing backslashes
// make no empty parts, and the root alone splits into no parts.
TEST(SimNamesTest, DevicePathsSplitIntoComponents) {
  struct Case {
    const char16_t* path;
    bool ok;
    uint32_t error;
    std::vector<std::u16string> parts;
  } cases[] = {
      {u"\\", true, 0, {}},
      {u"\\Temp\\QorBackup.lock", true, 0, {u"Temp", u"QorBackup.lock"}},
      {u"\\Temp\\\\QorBackup.lock", true, 0, {u"Temp", u"QorBackup.lock"}},
      {u"\\Storage Card\\Backup\\", true, 0, {u"Storage Card", u"Backup"}},
      {u"\\..\\x.exe", true, 0, {u"..", u"x.exe"}},  // ".." is a name, never the parent
      {u"Temp\\x", false, kSimErrPathNotFound, {}},
      {u"", false, kSimErrPathNotFound, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> parts;
    uint32_t error = 0;
    EXPECT_EQ(SplitDevicePath(c.path, parts, &error), c.ok) << JyxUtf16ToUtf8(c.path);
    if (c.ok) {
      EXPECT_EQ(parts, c.parts) << JyxUtf16ToUtf8(c.path);
    } else {
      EXPECT_EQ(error, c.error) << JyxUtf16ToUtf8(c.path);
    }
  }
  std::vector<std::u16string> parts;
  uint32_t error = 0;
  // The limit counts the leading backslash: 1 + 258 = 259 characters still pass, while 1 + 259 =
  // 260 are refused as too long.
  EXPECT_TRUE(SplitDevicePath(u"\\" + std::u16string(258, u'a'), parts, &error));
  EXPECT_FALSE(SplitDevicePath(u"\\" + std::u16string(259, u'a'), parts, &error));
  EXPECT_EQ(error, kSimErrFilenameTooLong);
}

// Two separate rules are asked about the same name: whether the device takes it for a new entry,
// and whether the host can store it unchanged. Reserved host names count in either case and with
// an extension, so "con" and "CON.exe" are both unsafe, yet "COM0" is not reserved. The two rows
// of repeated letters show that the host limit counts UTF-8 bytes, not characters.
TEST(SimNamesTest, OnlyPlainNamesAreStoredUnderThemselves) {
  struct Case {
    std::u16string name;
    bool newOnDevice;
    bool hostSafe;
  } cases[] = {
      {u"Backup_20090101.exe", true, true},
      {u"Storage Card", true, true},
      {u"..\\x.exe", false, false},
      {u"a:b.exe", false, false},
      {u"CON.exe", true, false},
      {u"con", true, false},
      {u"LPT\u00B2.txt", true, false},
      {u"COM0", true, true},
      {u"x.exe.", true, false},
      {u"x.exe ", true, false},
      {u"~1", true, false},
      {u".", false, false},
      {u"..", false, false},
      {u"a*b", false, false},
      {u"tab\there", false, false},
      {u"bad\xD800half", true, false},
      {std::u16string(100, u'\u00E9'), true, true},   // 200 bytes in UTF-8
      {std::u16string(101, u'\u00E9'), true, false},  // 202 bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidNewDeviceName(c.name), c.newOnDevice) << JyxUtf16ToUtf8(c.name);
    EXPECT_EQ(IsHostSafeName(c.name), c.hostSafe) << JyxUtf16ToUtf8(c.name);
  }
}

// A pattern has to cover the whole name, ignoring case, so "*.exe" takes "A.EXE" but not
// "a.exe.bak". A question mark stands for exactly one character, which is why "Backup_?.exe"
// refuses the two digits of "Backup_12.exe". "*.*" also takes names without a dot.
TEST(SimNamesTest, PatternsMatchLikeTheDevice) {
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    bool matches;
  } cases[] = {
      {u"*.*", u"README", true},
      {u"*.*", u"a.b", true},
      {u"*", u"..\\x.exe", true},
      {u"*.exe", u"A.EXE", true},
      {u"*.exe", u"a.exe.bak", false},
      {u"Backup_????????.exe", u"Backup_20090101.exe", true},
      {u"Backup_?.exe", u"Backup_12.exe", false},
      {u"*a*b", u"xxaxxb", true},
      {u"a", u"b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDevicePattern(c.pattern, c.name), c.matches)
        << JyxUtf16ToUtf8(c.pattern) << " " << JyxUtf16ToUtf8(c.name);
  }
  // Equality ignores case across the whole path, but a trailing space still makes a different
  // name.
  EXPECT_TRUE(DeviceNamesEqual(u"\\Storage Card\\BACKUP", u"\\storage card\\backup"));
  EXPECT_FALSE(DeviceNamesEqual(u"\\a", u"\\a "));
}

}  // namespace
