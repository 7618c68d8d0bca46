// The backup name rule, the completion marker on desktop and device files,
// the device names that may become desktop file names, MoveFileAside and the
// GUID text form.

#include <gtest/gtest.h>

#include <string>

#include "foundation/sys/codepage.h"
#include "sync/backup_files.h"
#include "sync/device_info.h"
#include "sync/move_aside.h"
#include "sync/tests/sim_link.h"

namespace {

// The marker is 36 characters long, and the cases below depend on that length: substr(1) leaves 35
// bytes, one too few, and substr(0, 35) drops just the final 2.
constexpr char kMarker[] = "E25890B3-443B-4277-815B-F25FBBB86242";

// Only the text after the last dot of the last path element counts, in either letter case. So
// D:\x.exe\backup is no backup, since its dot belongs to the folder, and a trailing space makes
// another extension. An empty or null path gives false.
TEST(BackupNameTest, ExtensionOfTheLastPathElementDecides) {
  struct SCase {
    const char16_t* path;
    bool backup;
  } cases[] = {
      {u"D:\\B\\Backup_20090101.exe", true}, {u"D:\\B\\x.EXE", true},        {u"\\b.QorBkp", true},
      {u"x.qorbkp", true},                   {u"D:\\B\\notes.txt", false},   {u"D:\\B\\backup", false},
      {u"D:\\x.exe\\backup", false},         {u"D:\\B\\x.exe.txt", false},   {u"D:\\B\\x.exe ", false},
      {u"D:\\B\\x.ex", false},               {u"", false},                   {nullptr, false},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(IsBackupFileName(c.path), c.backup) << (c.path ? JyxUtf16ToUtf8(c.path) : "null");
  }
}

struct SMarkerCase {
  const char* name;
  std::string bytes;
  bool finished;
};

// Both marker tests run over this one table, so the desktop and device checks must agree. The
// marker has to be the very last bytes: one byte after it, or its final 2 turned into 3, makes the
// file unfinished, while a file of nothing but the marker is finished.
std::vector<SMarkerCase> MarkerCases() {
  const std::string marker = kMarker;
  return {
      {"ThirtyFiveBytes", marker.substr(1), false},
      {"TheMarkerAlone", marker, true},
      {"OneByteAfterTheMarker", marker + "x", false},
      {"DataThenMarker", std::string(70000, 'a') + marker, true},
      {"OneMarkerByteChanged", std::string(100, 'a') + marker.substr(0, 35) + "3", false},
      {"Empty", "", false},
  };
}

TEST(CompletionMarkerTest, DesktopFileEndsWithTheMarker) {
  for (const SMarkerCase& c : MarkerCases()) {
    CFakeDesktopFiles files;
    files.PutFile(u"D:\\x.exe", c.bytes, 1);
    std::unique_ptr<IDesktopFile> file = files.OpenRead(u"D:\\x.exe");
    ASSERT_TRUE(file);
    EXPECT_EQ(HasCompletionMarker(*file), c.finished) << c.name;
  }
}

class RemoteMarkerTest : public SimLinkTest {};

TEST_F(RemoteMarkerTest, DeviceFileEndsWithTheMarker) {
  std::unique_ptr<IDeviceRef> device;
  bool connected = false;
  device = m_source.TakeDeviceRef(&connected);
  std::unique_ptr<IDeviceSession> session = device->OpenSession();
  ASSERT_TRUE(session);
  for (const SMarkerCase& c : MarkerCases()) {
    // Each case writes the same device path again, so the handle is opened anew for each and
    // closed before the next.
    PutDeviceFile(u"\\Backups", u"x.exe", c.bytes, 1);
    const DeviceHandle file =
        session->CeCreateFile(u"\\Backups\\x.exe", kDeviceGenericRead, kDeviceShareRead, kDeviceOpenExisting, 0);
    ASSERT_NE(file, kDeviceInvalidHandle);
    EXPECT_EQ(RemoteHasCompletionMarker(session.get(), file), c.finished) << c.name;
    session->CeCloseHandle(file);
    // Without a session the answer is false, whatever the handle.
    EXPECT_FALSE(RemoteHasCompletionMarker(nullptr, file));
  }
}

// Refused are names that would leave the folder or name a drive, wildcards and control characters,
// a trailing dot or space, and reserved names such as CON, even with an extension.
TEST(SafeDeviceNameTest, OnlyPlainNamesBecomeDesktopNames) {
  const char16_t* refused[] = {
      u"..",         u".",          u"..\\x.exe",  u"a\\b.exe",   u"a/b.exe",   u"C:x.exe",     u"x.exe.",
      u"x.exe ",     u"CON.exe",    u"nul",        u"COM1.exe",   u"a*b.exe",   u"a?.exe",      u"a\"b.exe",
      u"a<b.exe",    u"a>b.exe",    u"a|b.exe",    u"a\tb.exe",   u"a\x01.exe", u"",
  };
  for (const char16_t* name : refused) EXPECT_FALSE(IsSafeDeviceFileName(name)) << JyxUtf16ToUtf8(name);
  const char16_t* accepted[] = {u"Backup_20090101.exe", u"a b.exe", u"x..exe", u".hidden.exe", u"\u00E4.exe"};
  for (const char16_t* name : accepted) EXPECT_TRUE(IsSafeDeviceFileName(name)) << JyxUtf16ToUtf8(name);
  // The limit is 255 characters with the extension: 251 + 4 passes, 252 + 4 = 256 does not.
  EXPECT_TRUE(IsSafeDeviceFileName(CString((std::u16string(251, u'a') + u".exe").c_str())));
  EXPECT_FALSE(IsSafeDeviceFileName(CString((std::u16string(252, u'a') + u".exe").c_str())));
}

TEST(MoveFileAsideTest, TakesTheFirstFreeNumber) {
  CFakeDesktopFiles files;
  files.PutFile(u"D:\\B\\Backup.exe", "b", 1);
  for (const char16_t* taken : {u"D:\\B\\Backup_1.exe", u"D:\\B\\Backup_2.exe", u"D:\\B\\Backup_3.exe"}) {
    files.PutFile(taken, "taken", 1);
  }
  files.PutFile(u"D:\\B\\Backup", "no dot", 1);
  files.PutFile(u"D:\\B.d\\Backup", "dot in folder", 1);

  // Numbers 1 to 3 are taken, so the file becomes Backup_4.exe.
  EXPECT_TRUE(MoveFileAside(files, u"D:\\B\\Backup.exe"));
  EXPECT_EQ(files.Content(u"D:\\B\\Backup_4.exe"), "b");
  EXPECT_FALSE(files.Has(u"D:\\B\\Backup.exe"));
  EXPECT_TRUE(MoveFileAside(files, u"D:\\B\\Backup"));
  EXPECT_EQ(files.Content(u"D:\\B\\Backup_1"), "no dot");
  // The dot in B.d belongs to the folder, so the number goes at the end of the path.
  EXPECT_TRUE(MoveFileAside(files, u"D:\\B.d\\Backup"));
  EXPECT_EQ(files.Content(u"D:\\B.d\\Backup_1"), "dot in folder");

  EXPECT_FALSE(MoveFileAside(files, u"D:\\B\\none.exe"));
  files.PutFile(u"D:\\B\\Backup.exe", "again", 1);
  // Backup_5.exe would be free, so the false result comes from the failed move, and the file must
  // keep its name and content.
  files.failMoves = true;
  EXPECT_FALSE(MoveFileAside(files, u"D:\\B\\Backup.exe"));
  EXPECT_EQ(files.Content(u"D:\\B\\Backup.exe"), "again");
}

TEST(GuidTextTest, RegistryFormWithUpperCaseDigits) {
  // The first two of the eight trailing bytes form the fourth group, 800A, and the other six the
  // last one. Leading zeros stay, as in 0E0F.
  const SJyxGuid guid{0xA1B2C3D4, 0x0E0F, 0x4000, {0x80, 0x0a, 0xbc, 0xde, 0xf0, 0x12, 0x34, 0x56}};
  EXPECT_EQ(GuidToString(guid), CString(u"{A1B2C3D4-0E0F-4000-800A-BCDEF0123456}"));
  EXPECT_EQ(GuidToString(SJyxGuid()), CString(u"{00000000-0000-0000-0000-000000000000}"));
}

}  // namespace
