// The session's file calls against the simulated file system: opening
// dispositions and their last errors, reading, writing, positions, sizes,
// times, listing, folders, moves, deletes and the sharing rule.

#include <cstring>

#include "platform/rapi/sim/tests/sim_test_util.h"

namespace {

// Checks the session's file calls one group at a time, mostly by making a call, comparing its
// result and then reading the last error before another call can change it. Files come from
// Fixture lines or from the session itself, and results are often checked a second time through
// the device, past the session's handles. Handles matter throughout: an open one blocks deletes,
// moves and conflicting opens, so tests close them before the steps that need the file free. The
// short names here only keep the access columns of the tables readable.
constexpr uint32_t kRead = kSimGenericRead;
constexpr uint32_t kWrite = kSimGenericWrite;
constexpr uint32_t kBoth = kSimGenericRead | kSimGenericWrite;

using SimFilesTest = SimTest;

TEST_F(SimFilesTest, DispositionsOpenCreateAndReportWhatTheyFound) {
  Fixture("file \\Docs\\old.txt text=old\n");
  auto s = Session();
  // The rows run in order on one device, so a row sees what the earlier ones left. The row that
  // empties old.txt therefore comes last.
  struct Case {
    const char16_t* path;
    uint32_t disposition;
    bool opens;
    // Checked for successful opens too: kSimOpenAlways and kSimCreateAlways succeed on an existing
    // file but leave kSimErrAlreadyExists, and 0 when they made a new one. This is how a caller
    // tells the two apart.
    uint32_t lastError;
    const char* contentAfter;  // null: no such file afterwards
  } cases[] = {
      {u"\\Docs\\old.txt", kSimOpenExisting, true, 0, "old"},
      {u"\\Docs\\old.txt", kSimOpenAlways, true, kSimErrAlreadyExists, "old"},
      {u"\\Docs\\new1.txt", kSimOpenAlways, true, 0, ""},
      {u"\\Docs\\old.txt", kSimCreateNew, false, kSimErrFileExists, "old"},
      {u"\\Docs\\new2.txt", kSimCreateNew, true, 0, ""},
      {u"\\Docs\\missing.txt", kSimOpenExisting, false, kSimErrFileNotFound, nullptr},
      {u"\\Docs\\missing.txt", kSimTruncateExisting, false, kSimErrFileNotFound, nullptr},
      {u"\\Nowhere\\x.txt", kSimOpenAlways, false, kSimErrPathNotFound, nullptr},
      {u"\\Docs", kSimOpenExisting, false, kSimErrAccessDenied, nullptr},
      {u"\\Docs\\a:b.txt", kSimCreateAlways, false, kSimErrInvalidName, nullptr},
      {u"\\Docs\\old.txt", 9, false, kSimErrInvalidParameter, "old"},
      {u"\\Docs\\old.txt", kSimCreateAlways, true, kSimErrAlreadyExists, ""},  // truncated
  };
  for (const Case& c : cases) {
    const uint32_t handle = s->CeCreateFile(c.path, kBoth, 0, c.disposition, kSimAttrNormal);
    EXPECT_EQ(handle != kSimInvalidValue, c.opens) << JyxUtf16ToUtf8(c.path) << " " << c.disposition;
    // Read before the close below, which is a session call of its own and could change the last
    // error.
    EXPECT_EQ(s->CeGetLastError(), c.lastError) << JyxUtf16ToUtf8(c.path) << " " << c.disposition;
    if (c.opens) {
      EXPECT_TRUE(s->CeCloseHandle(handle));
    }
    std::string content;
    const bool exists = m_device->ReadFileContent(c.path, &content) == kSimOk;
    EXPECT_EQ(exists, c.contentAfter != nullptr) << JyxUtf16ToUtf8(c.path);
    // A mismatch in existence is already reported above; the second condition keeps a null pointer
    // out of the string comparison.
    if (exists && c.contentAfter) {
      EXPECT_EQ(content, c.contentAfter) << JyxUtf16ToUtf8(c.path);
    }
  }
}

TEST_F(SimFilesTest, WrittenBytesReadBackAtEveryPosition) {
  auto s = Session();
  const uint32_t h = s->CeCreateFile(u"\\data.bin", kBoth, 0, kSimCreateAlways, kSimAttrNormal);
  ASSERT_NE(h, kSimInvalidValue);
  uint32_t done = 0;
  ASSERT_TRUE(s->CeWriteFile(h, "0123456789", 10, &done));
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(s->CeSetFilePointer(h, 4, nullptr, kSimFileBegin), 4u);
  EXPECT_EQ(s->CeGetLastError(), 0u);
  char buffer[16] = {};
  ASSERT_TRUE(s->CeReadFile(h, buffer, 3, &done));
  EXPECT_EQ(std::string(buffer, done), "456");
  // Two back from the end of 10 bytes is position 8, so the next read finds only \"89\" although
  // it asks for 16.
  EXPECT_EQ(s->CeSetFilePointer(h, -2, nullptr, kSimFileEnd), 8u);
  ASSERT_TRUE(s->CeReadFile(h, buffer, 16, &done));  // a read at the end gets what is there
  EXPECT_EQ(std::string(buffer, done), "89");
  ASSERT_TRUE(s->CeReadFile(h, buffer, 16, &done));
  // The end of the file is a successful read of 0 bytes, not a failure.
  EXPECT_EQ(done, 0u);
  // Writing past the end fills the gap with zeros.
  EXPECT_EQ(s->CeSetFilePointer(h, 12, nullptr, kSimFileBegin), 12u);
  // The file has 10 bytes and the position is 12, so bytes 10 and 11 become zeros, X lands at 12
  // and the size becomes 13.
  ASSERT_TRUE(s->CeWriteFile(h, "X", 1, &done));
  // Starts at 7 to show that the call writes the high part even when it is 0.
  uint32_t high = 7;
  EXPECT_EQ(s->CeGetFileSize(h, &high), 13u);
  EXPECT_EQ(high, 0u);
  // The length is given because the text holds zero bytes; without it the string would end after
  // the 9.
  EXPECT_EQ(Content(u"\\data.bin"), std::string("0123456789\0\0X", 13));
  // SetEndOfFile cuts and extends at the position.
  EXPECT_EQ(s->CeSetFilePointer(h, 3, nullptr, kSimFileBegin), 3u);
  ASSERT_TRUE(s->CeSetEndOfFile(h));
  EXPECT_EQ(Content(u"\\data.bin"), "012");
  EXPECT_EQ(s->CeSetFilePointer(h, 5, nullptr, kSimFileBegin), 5u);
  ASSERT_TRUE(s->CeSetEndOfFile(h));
  // The bytes cut off before do not come back: the file grows from 3 to 5 bytes with zeros, not
  // with the old 3 and 4.
  EXPECT_EQ(Content(u"\\data.bin"), std::string("012\0\0", 5));
  EXPECT_TRUE(s->CeCloseHandle(h));
  EXPECT_FALSE(s->CeCloseHandle(h));
  EXPECT_EQ(s->CeGetLastError(), kSimErrInvalidHandle);
}

TEST_F(SimFilesTest, SetFilePointerFailsWithAllOnesAndALastError) {
  Fixture("file \\f.bin size=100\n");
  auto s = Session();
  const uint32_t h = s->CeCreateFile(u"\\f.bin", kRead, kSimShareRead, kSimOpenExisting, 0);
  ASSERT_NE(h, kSimInvalidValue);
  // 100 - 101 is -1, before the start of the file, so the move is refused.
  EXPECT_EQ(s->CeSetFilePointer(h, -101, nullptr, kSimFileEnd), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrNegativeSeek);
  // A move by 0 from the current position changes nothing and returns where the handle stands.
  EXPECT_EQ(s->CeSetFilePointer(h, 0, nullptr, kSimFileCurrent), 0u);  // the position stayed
  EXPECT_EQ(s->CeSetFilePointer(h, 0, nullptr, 7), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrInvalidParameter);
  // h + 4 is a number this session has not handed out.
  EXPECT_EQ(s->CeSetFilePointer(h + 4, 0, nullptr, kSimFileBegin), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrInvalidHandle);
  // A low part of all ones is a position, told apart by a last error of 0.
  int32_t high = -1;
  // With a high part the two halves form one signed 64-bit distance. All ones in both is -1, so
  // this is a negative position and a true failure.
  EXPECT_EQ(s->CeSetFilePointer(h, -1, &high, kSimFileBegin), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrNegativeSeek);
  high = 0;
  EXPECT_EQ(s->CeSetFilePointer(h, static_cast<int32_t>(0xFFFFFFFF), &high, kSimFileBegin), kSimInvalidValue);
  // The previous call left kSimErrNegativeSeek, so the 0 shows that a successful move clears the
  // last error. Without that, position 4294967295 could not be told from a failure.
  EXPECT_EQ(s->CeGetLastError(), 0u);
  EXPECT_EQ(high, 0);
  high = 1;
  // High part 1 and low part 5 make position 4294967301. It lies far past the 100 bytes of the
  // file, which is allowed for a position.
  EXPECT_EQ(s->CeSetFilePointer(h, 5, &high, kSimFileBegin), 5u);
  EXPECT_EQ(high, 1);
  // Without a high part the new position must fit in 32 bits.
  EXPECT_EQ(s->CeSetFilePointer(h, 0, nullptr, kSimFileCurrent), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrInvalidParameter);
}

TEST_F(SimFilesTest, TimesAreTheDevicesOwnAndCanBeSet) {
  Fixture(
      "file \\a.exe size=40 created=2009-01-01T10:00:00 accessed=2009-01-02T10:00:00 "
      "written=2009-01-03T10:00:00.500\n");
  uint64_t expected = 0;
  ASSERT_TRUE(ParseSimTime("2009-01-01T10:00:00", &expected));
  // Times count units of 100 ns from the start of 1601. The fixed number pins the parser down, so
  // the later checks do not merely compare it with itself.
  EXPECT_EQ(expected, 128752776000000000ull);
  auto s = Session();
  // The path differs from the fixture's in letter case; names are looked up without regard to it.
  const uint32_t h = s->CeCreateFile(u"\\A.EXE", kBoth, 0, kSimOpenExisting, 0);
  ASSERT_NE(h, kSimInvalidValue);
  uint64_t c = 0, a = 0, w = 0;
  ASSERT_TRUE(s->CeGetFileTime(h, &c, &a, &w));
  EXPECT_EQ(c, 128752776000000000ull);
  // One day is 86400 seconds, or 864000000000 units of 100 ns.
  EXPECT_EQ(a, 128752776000000000ull + 864000000000ull);
  // Two days later, and the .500 adds half a second, 5000000 units.
  EXPECT_EQ(w, 128752776000000000ull + 2 * 864000000000ull + 5000000);
  const uint64_t newCreation = 128000000000000000ull;
  // A null pointer leaves that time as it is; the access time is compared with its old value
  // below.
  ASSERT_TRUE(s->CeSetFileTime(h, &newCreation, nullptr, nullptr));
  ASSERT_TRUE(s->CeGetFileTime(h, &c, nullptr, nullptr));
  EXPECT_EQ(c, newCreation);
  EXPECT_TRUE(s->CeCloseHandle(h));
  SSimFindData entry;
  ASSERT_EQ(m_device->Stat(u"\\a.exe", &entry), kSimOk);
  EXPECT_EQ(entry.creationTime, newCreation);
  EXPECT_EQ(entry.lastAccessTime, a);
  EXPECT_EQ(entry.size, 40u);
  // A handle without write access cannot set times.
  const uint32_t r = s->CeCreateFile(u"\\a.exe", kRead, kSimShareRead, kSimOpenExisting, 0);
  EXPECT_FALSE(s->CeSetFileTime(r, &newCreation, nullptr, nullptr));
  EXPECT_EQ(s->CeGetLastError(), kSimErrAccessDenied);
}

TEST_F(SimFilesTest, FindListsEntriesInTheOrderTheyWereMade) {
  Fixture(
      "file \\Backups\\Backup_20090101.exe size=70000 times=2009-01-01T00:00:00 attributes=0x21\n"
      "file \\Backups\\notes.txt text=hello\n"
      "folder \\Backups\\x.exe\n"
      "file \\Backups\\Backup_20090102.qorbkp size=5\n");
  auto s = Session();
  EXPECT_EQ(List(*s, u"\\Backups\\*.*"), (std::vector<std::string>{"Backup_20090101.exe", "notes.txt",
                                                                   "x.exe", "Backup_20090102.qorbkp"}));
  // The pattern looks at names only, so the folder x.exe is listed among the files.
  EXPECT_EQ(List(*s, u"\\Backups\\*.exe"), (std::vector<std::string>{"Backup_20090101.exe", "x.exe"}));
  // Temp is there before the fixture adds anything, so it comes first in the root.
  EXPECT_EQ(List(*s, u"\\*"), (std::vector<std::string>{"Temp", "Backups"}));
  // A path without a wildcard finds the entry itself, not its contents, and gives the name as it
  // is stored, not as it was asked for.
  EXPECT_EQ(List(*s, u"\\backups"), (std::vector<std::string>{"Backups"}));
  SSimFindData entry;
  const uint32_t h = s->CeFindFirstFile(u"\\Backups\\Backup_2009*", &entry);
  ASSERT_NE(h, kSimInvalidValue);
  EXPECT_EQ(entry.attributes, 0x21u);
  EXPECT_EQ(entry.size, 70000u);
  // Midnight is 10 hours, or 360000000000 units, before the creation time used in the test above.
  EXPECT_EQ(entry.creationTime, 128752416000000000ull);
  EXPECT_EQ(entry.lastWriteTime, entry.creationTime);
  EXPECT_NE(entry.oid, 0u);
  ASSERT_TRUE(s->CeFindNextFile(h, &entry));
  EXPECT_EQ(entry.size, 5u);
  // The end of a listing is a failed call with kSimErrNoMoreFiles. The find handle stays open
  // after it and still has to be closed.
  EXPECT_FALSE(s->CeFindNextFile(h, &entry));
  EXPECT_EQ(s->CeGetLastError(), kSimErrNoMoreFiles);
  EXPECT_TRUE(s->CeFindClose(h));
  EXPECT_FALSE(s->CeFindClose(h));
  EXPECT_EQ(s->CeFindFirstFile(u"\\Backups\\*.zip", &entry), kSimInvalidValue);
  // An existing folder without a match gives file not found, while a missing folder gives path not
  // found, as the next call shows.
  EXPECT_EQ(s->CeGetLastError(), kSimErrFileNotFound);
  EXPECT_EQ(s->CeFindFirstFile(u"\\Nothing\\*.*", &entry), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrPathNotFound);
}

TEST_F(SimFilesTest, AttributesTempPathAndFolders) {
  auto s = Session();
  EXPECT_EQ(s->CeGetFileAttributes(u"\\"), kSimAttrDirectory);
  EXPECT_EQ(s->CeGetFileAttributes(u"\\Temp"), kSimAttrDirectory);
  EXPECT_EQ(s->CeGetFileAttributes(u"\\Temp\\QorBackup.lock"), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrFileNotFound);
  // Here the folder itself is missing, which gives a different last error than a missing name in
  // an existing folder.
  EXPECT_EQ(s->CeGetFileAttributes(u"\\No\\QorBackup.lock"), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrPathNotFound);
  char16_t temp[260];
  // On success the length leaves out the terminator: \"\\Temp\" is 5 characters. A buffer of 5 is
  // one short, and the answer 6 then includes the terminator.
  EXPECT_EQ(s->CeGetTempPath(260, temp), 5u);
  EXPECT_EQ(std::u16string(temp), u"\\Temp");
  EXPECT_EQ(s->CeGetTempPath(5, temp), 6u);  // no room for the terminator: the length needed
  EXPECT_TRUE(s->CeCreateDirectory(u"\\Storage Card"));
  EXPECT_TRUE(s->CeCreateDirectory(u"\\Storage Card\\Backup"));
  EXPECT_FALSE(s->CeCreateDirectory(u"\\storage card"));
  EXPECT_EQ(s->CeGetLastError(), kSimErrAlreadyExists);
  // Only the last folder of a path is made; \\A does not exist, so \\A\\B fails.
  EXPECT_FALSE(s->CeCreateDirectory(u"\\A\\B"));
  EXPECT_EQ(s->CeGetLastError(), kSimErrPathNotFound);
  EXPECT_FALSE(s->CeCreateDirectory(u"\\New?"));
  EXPECT_EQ(s->CeGetLastError(), kSimErrInvalidName);
  // The read-only attribute does not stop the handle that creates the file. It takes effect on
  // later opens for writing and on deletes, both tried below.
  const uint32_t h = s->CeCreateFile(u"\\r.txt", kWrite, 0, kSimCreateNew, kSimAttrReadOnly | kSimAttrNormal);
  s->CeCloseHandle(h);
  // kSimAttrNormal is dropped because other attributes are set, and the new file gets the archive
  // attribute on top.
  EXPECT_EQ(s->CeGetFileAttributes(u"\\r.txt"), kSimAttrReadOnly | kSimAttrArchive);
  EXPECT_EQ(s->CeCreateFile(u"\\r.txt", kWrite, 0, kSimOpenExisting, 0), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrAccessDenied);
  EXPECT_FALSE(s->CeDeleteFile(u"\\r.txt"));
  EXPECT_EQ(s->CeGetLastError(), kSimErrAccessDenied);
  EXPECT_FALSE(s->CeDeleteFile(u"\\Storage Card"));
  EXPECT_EQ(s->CeGetLastError(), kSimErrAccessDenied);
  EXPECT_FALSE(s->CeDeleteFile(u"\\gone.txt"));
  EXPECT_EQ(s->CeGetLastError(), kSimErrFileNotFound);
}

TEST_F(SimFilesTest, MovesRenameAndRelocateEntries) {
  Fixture(
      "file \\Backup\\a.exe text=A\n"
      "file \\Backup\\b.exe text=B\n"
      "folder \\Other\n");
  auto s = Session();
  EXPECT_TRUE(s->CeMoveFile(u"\\Backup", u"\\backup"));  // letter case only
  // The renamed folder keeps its place in the listing between Temp and Other; a rename does not
  // move it to the end.
  EXPECT_EQ(List(*s, u"\\*"), (std::vector<std::string>{"Temp", "backup", "Other"}));
  // The target matches b.exe apart from letter case, so it counts as taken. The rename above
  // passes because there the match is the entry itself.
  EXPECT_FALSE(s->CeMoveFile(u"\\backup\\a.exe", u"\\backup\\B.EXE"));
  EXPECT_EQ(s->CeGetLastError(), kSimErrAlreadyExists);
  EXPECT_TRUE(s->CeMoveFile(u"\\backup\\a.exe", u"\\Other\\c.exe"));
  EXPECT_EQ(Content(u"\\Other\\c.exe"), "A");
  // A folder cannot move into itself, as its new parent would be part of what moves.
  EXPECT_FALSE(s->CeMoveFile(u"\\backup", u"\\backup\\inner"));
  EXPECT_EQ(s->CeGetLastError(), kSimErrAccessDenied);
  EXPECT_FALSE(s->CeMoveFile(u"\\nothing", u"\\x"));
  EXPECT_EQ(s->CeGetLastError(), kSimErrFileNotFound);
  // An open file, or a folder with one inside, stays where it is.
  const uint32_t h = s->CeCreateFile(u"\\backup\\b.exe", kRead, kSimShareRead, kSimOpenExisting, 0);
  EXPECT_FALSE(s->CeMoveFile(u"\\backup\\b.exe", u"\\b.exe"));
  EXPECT_EQ(s->CeGetLastError(), kSimErrSharingViolation);
  EXPECT_FALSE(s->CeMoveFile(u"\\backup", u"\\Moved"));
  EXPECT_EQ(s->CeGetLastError(), kSimErrSharingViolation);
  s->CeCloseHandle(h);
  // With the handle closed the same folder moves, and its contents go with it.
  EXPECT_TRUE(s->CeMoveFile(u"\\backup", u"\\Other\\Moved"));
  EXPECT_EQ(Content(u"\\Other\\Moved\\b.exe"), "B");
}

TEST_F(SimFilesTest, SharingFollowsAccessAndShareModes) {
  Fixture("file \\f.bin size=10\n");
  struct Case {
    // An open passes only if each side's share mode covers the other side's access. The first open
    // may thus be refused later company, and the second may be refused for what it does not share
    // itself.
    uint32_t firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  } cases[] = {
      {kRead, kSimShareRead, kRead, kSimShareRead, true},
      {kRead, kSimShareRead, kWrite, kSimShareRead, false},  // the first does not share writing
      {kRead, kSimShareRead | kSimShareWrite, kWrite, kSimShareRead, true},
      {kWrite, kSimShareRead, kRead, kSimShareRead, false},  // the second does not share writing
      {kWrite, kSimShareRead, kRead, kSimShareRead | kSimShareWrite, true},
      {kBoth, 0, kRead, kSimShareRead | kSimShareWrite, false},
      {0, 0, kRead, kSimShareRead, true},  // a handle without access needs nothing shared
  };
  auto s = Session();
  for (const Case& c : cases) {
    const uint32_t first = s->CeCreateFile(u"\\f.bin", c.firstAccess, c.firstShare, kSimOpenExisting, 0);
    ASSERT_NE(first, kSimInvalidValue);
    const uint32_t second = s->CeCreateFile(u"\\f.bin", c.secondAccess, c.secondShare, kSimOpenExisting, 0);
    EXPECT_EQ(second != kSimInvalidValue, c.secondOpens)
        << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
    if (second == kSimInvalidValue) {
      EXPECT_EQ(s->CeGetLastError(), kSimErrSharingViolation);
    }
    // An open file, by any handle, cannot be deleted.
    EXPECT_FALSE(s->CeDeleteFile(u"\\f.bin"));
    EXPECT_EQ(s->CeGetLastError(), kSimErrSharingViolation);
    // Both handles must go before the next row, whose first open would otherwise meet them. The
    // delete after the loop also needs the file free.
    s->CeCloseHandle(first);
    if (second != kSimInvalidValue) s->CeCloseHandle(second);
  }
  EXPECT_TRUE(s->CeDeleteFile(u"\\f.bin"));
  EXPECT_EQ(s->CeGetFileAttributes(u"\\f.bin"), kSimInvalidValue);
}

TEST_F(SimFilesTest, ReadsAndWritesNeedTheirAccess) {
  Fixture("file \\f.bin text=abc\n");
  auto s = Session();
  char buffer[4];
  // Starts at 9 so that the 0 below must come from the failed read.
  uint32_t done = 9;
  const uint32_t w = s->CeCreateFile(u"\\f.bin", kWrite, 0, kSimOpenExisting, 0);
  EXPECT_FALSE(s->CeReadFile(w, buffer, 3, &done));
  EXPECT_EQ(s->CeGetLastError(), kSimErrAccessDenied);
  EXPECT_EQ(done, 0u);
  // The handle was opened with share mode 0, so the open for reading would fail while it exists.
  s->CeCloseHandle(w);
  const uint32_t r = s->CeCreateFile(u"\\f.bin", kRead, 0, kSimOpenExisting, 0);
  EXPECT_FALSE(s->CeWriteFile(r, "x", 1, &done));
  EXPECT_EQ(s->CeGetLastError(), kSimErrAccessDenied);
  // The handle may read, so this failure is about the null buffer and has a last error of its own.
  EXPECT_FALSE(s->CeReadFile(r, nullptr, 3, &done));
  EXPECT_EQ(s->CeGetLastError(), kSimErrInvalidParameter);
  EXPECT_FALSE(s->CeSetEndOfFile(r));
  EXPECT_EQ(s->CeGetLastError(), kSimErrAccessDenied);
  EXPECT_EQ(Content(u"\\f.bin"), "abc");
}

// A file held open by another program on the device meets the sharing rule
// like any handle; an append goes past the sharing (its writer holds the
// file already), and the handles keep their positions.
TEST_F(SimFilesTest, HeldFilesAndAppends) {
  Fixture("file \\f.bin text=abc\n");
  auto s = Session();
  uint32_t hold = 0;
  // The device's own calls return the error code directly instead of leaving it as a last error.
  EXPECT_EQ(m_device->HoldFile(u"\\missing.bin", kRead, 0, &hold), kSimErrFileNotFound);
  ASSERT_EQ(m_device->HoldFile(u"\\f.bin", kRead, 0, &hold), kSimOk);
  // The holder shares nothing, so even an open that only reads is refused.
  EXPECT_EQ(s->CeCreateFile(u"\\f.bin", kRead, kSimShareRead, kSimOpenExisting, 0), kSimInvalidValue);
  EXPECT_EQ(s->CeGetLastError(), kSimErrSharingViolation);
  EXPECT_FALSE(s->CeDeleteFile(u"\\f.bin"));
  EXPECT_TRUE(m_device->ReleaseFile(hold));
  EXPECT_FALSE(m_device->ReleaseFile(hold));
  // The tray program's own read handle; a writer appends meanwhile.
  const uint32_t reader = s->CeCreateFile(u"\\f.bin", kRead, kSimShareRead, kSimOpenExisting, 0);
  ASSERT_NE(reader, kSimInvalidValue);
  char buffer[8] = {};
  uint32_t done = 0;
  ASSERT_TRUE(s->CeReadFile(reader, buffer, 2, &done));
  Fixture("append \\f.bin text=defg\n");
  ASSERT_TRUE(s->CeReadFile(reader, buffer + 2, 6, &done));
  // The reader stands at 2 and the append has made the file 7 bytes long, so 5 of the 6 bytes
  // asked for arrive, the old \"c\" and the new \"defg\".
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(std::string(buffer, 7), "abcdefg");
  uint32_t high = 0;
  EXPECT_EQ(s->CeGetFileSize(reader, &high), 7u);
  s->CeCloseHandle(reader);
  Fixture("append \\f.bin size=100 marker=yes\n");
  const std::string content = Content(u"\\f.bin");
  // 7 + 100 = 107: the marker takes the last 36 of the 100 appended bytes and does not come on top
  // of them.
  EXPECT_EQ(content.size(), 107u);
  EXPECT_EQ(content.compare(content.size() - 36, 36, kSimCompletionMarker), 0);
  std::string error;
  // An append needs something to add and an existing file to add it to: the three lines lack
  // content, name a missing file and name the root.
  EXPECT_FALSE(RunSimScript(*m_device, "append \\f.bin\n", &error));
  EXPECT_FALSE(RunSimScript(*m_device, "append \\missing.bin text=x\n", &error));
  EXPECT_FALSE(RunSimScript(*m_device, "append \\ text=x\n", &error));
}

}  // namespace
