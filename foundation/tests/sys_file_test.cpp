// Files and folders through foundation/sys, in a fresh temporary folder.

#include "foundation/sys/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/sys/temp.h"

namespace {

class SysFileTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE stops SetUp on failure, and a fatal failure here also keeps the test body from
  // running, so no test builds paths from an unset folder_.
  void SetUp() override { ASSERT_TRUE(JyxCreateTempFolder(folder_)); }
  // Runs after a failed test body too. The removal is itself an expectation, so a tree that cannot
  // be deleted fails the test instead of being left behind silently.
  void TearDown() override { EXPECT_TRUE(JyxRemoveTree(folder_.c_str())); }

  // A path below the test folder, joined the way the programs join paths.
  std::u16string In(const std::u16string& relative) const { return folder_ + u"\\" + relative; }

  // Returns void because the ASSERT macros need that. A failed ASSERT leaves only this helper: the
  // failure is recorded, but the calling test goes on with its next line.
  void WriteFile(const std::u16string& path, const std::string& content) {
    CJyxFile file;
    ASSERT_TRUE(file.Create(path.c_str()));
    ASSERT_TRUE(file.Write(content.data(), uint32_t(content.size())));
    ASSERT_TRUE(file.Close());
  }

  // Cannot use ASSERT because it returns a value, so a failure comes back as a marker text that
  // equals no expected content and shows up in the assertion output. A single Read of at most 4096
  // bytes is made, so longer files would come back cut; the contents compared here are a few bytes
  // long.
  std::string ReadFile(const std::u16string& path) {
    CJyxFile file;
    if (!file.OpenRead(path.c_str())) return "<cannot open>";
    std::string content(4096, '\0');
    uint32_t done = 0;
    if (!file.Read(content.data(), uint32_t(content.size()), &done)) return "<cannot read>";
    // Cuts the buffer to the bytes really read; without it "new" would compare as 3 bytes followed
    // by 4093 zeros.
    content.resize(done);
    return content;
  }

  // Set by SetUp. Tests also pass it directly where they need the path of a folder that exists.
  std::u16string folder_;
};

TEST_F(SysFileTest, WrittenBytesReadBack) {
  // The explicit length 11 keeps the zero byte and what follows it; built from the bare literal,
  // the string would end after "hello". The test thus shows that Write and Read go by count and
  // not by a terminator.
  WriteFile(In(u"a.bin"), std::string("hello\0world", 11));
  EXPECT_EQ(ReadFile(In(u"a.bin")), std::string("hello\0world", 11));
}

TEST_F(SysFileTest, ReadStopsShortAtEndOfFile) {
  WriteFile(In(u"a.bin"), "abcdef");
  CJyxFile file;
  ASSERT_TRUE(file.OpenRead(In(u"a.bin").c_str()));
  char buffer[16];
  // The start value 99 makes a Read that never sets the count visible. Of the 6 bytes the first
  // call takes 4, the second asks for 16 and gets the remaining 2, and the third is at the end:
  // that is success with a count of 0, not an error.
  uint32_t done = 99;
  ASSERT_TRUE(file.Read(buffer, 4, &done));
  EXPECT_EQ(done, 4u);
  ASSERT_TRUE(file.Read(buffer, 16, &done));
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  ASSERT_TRUE(file.Read(buffer, 16, &done));
  EXPECT_EQ(done, 0u);
}

TEST_F(SysFileTest, PositionedReadsTakeTheirOwnOffsetAndStopAtTheEnd) {
  WriteFile(In(u"a.bin"), "0123456789");
  CJyxFile file;
  ASSERT_TRUE(file.OpenRead(In(u"a.bin").c_str()));
  char buffer[16];
  uint32_t done = 0;
  ASSERT_TRUE(file.ReadAt(6, buffer, 3, &done));
  EXPECT_EQ(std::string(buffer, done), "678");
  // Goes back from offset 6 to 2 without a Seek in between, so the result depends on the offset
  // given and not on where the previous read ended.
  ASSERT_TRUE(file.ReadAt(2, buffer, 2, &done));
  EXPECT_EQ(std::string(buffer, done), "23");
  // Only bytes 8 and 9 remain, so a request for 16 succeeds with a count of 2.
  ASSERT_TRUE(file.ReadAt(8, buffer, 16, &done));
  EXPECT_EQ(std::string(buffer, done), "89");
  // Offset 10 is exactly the end and 1u << 20 lies far beyond it. Both count as success with
  // nothing read, as with Read at the end of the file.
  ASSERT_TRUE(file.ReadAt(10, buffer, 4, &done));
  EXPECT_EQ(done, 0u);
  ASSERT_TRUE(file.ReadAt(1u << 20, buffer, 4, &done));
  EXPECT_EQ(done, 0u);
  CJyxFile closed;
  // Set to a nonzero value first, so that the check below proves that a failing ReadAt clears the
  // count.
  done = 5;
  EXPECT_FALSE(closed.ReadAt(0, buffer, 1, &done));
  EXPECT_EQ(done, 0u);
}

// The second text is shorter on purpose: if Create kept the old bytes, the file would read "newg
// old content".
TEST_F(SysFileTest, CreateTruncatesAnExistingFile) {
  WriteFile(In(u"a.bin"), "long old content");
  WriteFile(In(u"a.bin"), "new");
  EXPECT_EQ(ReadFile(In(u"a.bin")), "new");
}

TEST_F(SysFileTest, OpenReadWriteKeepsContentAndOverwritesInPlace) {
  WriteFile(In(u"a.bin"), "0123456789");
  CJyxFile file;
  ASSERT_TRUE(file.OpenReadWrite(In(u"a.bin").c_str()));
  // From position 3 the two bytes replace "34", and the other eight stay. Create in place of
  // OpenReadWrite would have emptied the file.
  ASSERT_TRUE(file.Seek(3, EJyxSeekOrigin::Begin));
  ASSERT_TRUE(file.Write("xy", 2));
  // Closed before ReadFile opens the same path through a second object.
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(In(u"a.bin")), "012xy56789");
}

// One object is used for all three attempts: a failed open leaves it closed and ready for another
// try, and LastError tells about the latest attempt.
TEST_F(SysFileTest, OpeningAMissingFileFailsWithNotFound) {
  CJyxFile file;
  EXPECT_FALSE(file.OpenRead(In(u"missing.bin").c_str()));
  EXPECT_EQ(file.LastError(), EJyxSysError::NotFound);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.OpenReadWrite(In(u"missing.bin").c_str()));
  EXPECT_EQ(file.LastError(), EJyxSysError::NotFound);
  // Create makes the file but not the folder above it, so a missing parent is reported as NotFound
  // as well.
  EXPECT_FALSE(file.Create(In(u"no folder\\x.bin").c_str()));
  EXPECT_EQ(file.LastError(), EJyxSysError::NotFound);
}

TEST_F(SysFileTest, NullAndEmptyPathsAreRefused) {
  CJyxFile file;
  EXPECT_FALSE(file.OpenRead(nullptr));
  EXPECT_EQ(file.LastError(), EJyxSysError::NotFound);
  EXPECT_FALSE(file.Create(u""));
  EXPECT_EQ(file.LastError(), EJyxSysError::NotFound);
  // Starts as Ok so that the checks below prove the failing calls wrote the error. Null and empty
  // paths are reported like a missing file; the two queries at the end take no error argument and
  // just answer false.
  EJyxSysError error = EJyxSysError::Ok;
  EXPECT_FALSE(JyxDeleteFile(nullptr, &error));
  EXPECT_EQ(error, EJyxSysError::NotFound);
  EXPECT_FALSE(JyxCreateFolderPath(u"", &error));
  EXPECT_EQ(error, EJyxSysError::NotFound);
  EXPECT_FALSE(JyxFileExists(nullptr));
  EXPECT_FALSE(JyxIsFolder(u""));
}

// All three ways to open give AccessDenied and not NotFound, so a caller can tell a folder from a
// missing file. The last check makes sure that the refused Create left the folder in place.
TEST_F(SysFileTest, AFolderCannotBeOpenedAsAFile) {
  CJyxFile file;
  EXPECT_FALSE(file.OpenRead(folder_.c_str()));
  EXPECT_EQ(file.LastError(), EJyxSysError::AccessDenied);
  EXPECT_FALSE(file.OpenReadWrite(folder_.c_str()));
  EXPECT_EQ(file.LastError(), EJyxSysError::AccessDenied);
  EXPECT_FALSE(file.Create(folder_.c_str()));
  EXPECT_EQ(file.LastError(), EJyxSysError::AccessDenied);
  EXPECT_TRUE(JyxIsFolder(folder_.c_str()));
}

TEST_F(SysFileTest, CallsOnAClosedFileFail) {
  CJyxFile file;
  char buffer[4];
  uint32_t done = 7;
  uint64_t value = 0;
  EXPECT_FALSE(file.Read(buffer, 4, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_FALSE(file.Write("x", 1));
  EXPECT_FALSE(file.Seek(0, EJyxSeekOrigin::Begin));
  EXPECT_FALSE(file.GetSize(&value));
  // Closing a file that was never opened counts as success, so callers need not ask IsOpen first.
  EXPECT_TRUE(file.Close());
}

// One seek from position 4 in a ten-byte file. Targets before the start are refused: -5 from the
// current position and -11 from the end would both land on -1. Targets past the end are allowed.
// The row with offset 2^32 + 3 from the current position must give 2^32 + 7, which an offset cut
// to 32 bits would turn into 7.
struct SSeekCase {
  int64_t offset;
  EJyxSeekOrigin origin;
  bool ok;
  uint64_t position;  // expected position afterwards (unchanged on failure)
};

// The file holds 10 bytes and the position starts at 4.
const SSeekCase kSeekCases[] = {
    {0, EJyxSeekOrigin::Begin, true, 0},
    {7, EJyxSeekOrigin::Begin, true, 7},
    {3, EJyxSeekOrigin::Current, true, 7},
    {-4, EJyxSeekOrigin::Current, true, 0},
    {-5, EJyxSeekOrigin::Current, false, 4},
    {-1, EJyxSeekOrigin::Begin, false, 4},
    {0, EJyxSeekOrigin::End, true, 10},
    {-10, EJyxSeekOrigin::End, true, 0},
    {-11, EJyxSeekOrigin::End, false, 4},
    {int64_t(5) << 32, EJyxSeekOrigin::Begin, true, uint64_t(5) << 32},
    {(int64_t(1) << 32) + 3, EJyxSeekOrigin::Current, true, (uint64_t(1) << 32) + 7},
    {int64_t(3) << 32, EJyxSeekOrigin::End, true, (uint64_t(3) << 32) + 10},
};

// Takes the parameter through WithParamInterface and not TestWithParam, because SysFileTest
// already derives from ::testing::Test and a second such base would be ambiguous.
class SysFileSeekTest : public SysFileTest, public ::testing::WithParamInterface<SSeekCase> {};

TEST_P(SysFileSeekTest, MovesByOriginWith64BitOffsets) {
  const SSeekCase& c = GetParam();
  WriteFile(In(u"ten.bin"), "0123456789");
  CJyxFile file;
  ASSERT_TRUE(file.OpenRead(In(u"ten.bin").c_str()));
  ASSERT_TRUE(file.Seek(4, EJyxSeekOrigin::Begin));
  // No row expects 12345, so a successful Seek that does not report its position fails the check
  // below. After a refused Seek this value is not examined.
  uint64_t position = 12345;
  EXPECT_EQ(file.Seek(c.offset, c.origin, &position), c.ok);
  uint64_t now = 0;
  // A move by 0 from the current position only asks where the file stands. It runs for refused
  // rows too, where the answer must still be 4.
  ASSERT_TRUE(file.Seek(0, EJyxSeekOrigin::Current, &now));
  EXPECT_EQ(now, c.position);
  if (c.ok) {
    EXPECT_EQ(position, c.position);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SysFileSeekTest, ::testing::ValuesIn(kSeekCases));

TEST_F(SysFileTest, WritingPastFourGibibytesExtendsTheFile) {
  // 4 GiB + 17 is 4294967313, which does not fit in 32 bits. Cut to 32 bits it would be 17, and
  // the size below would come out as 20 instead of 4294967316.
  const uint64_t offset = (uint64_t(4) << 30) + 17;
  CJyxFile file;
  ASSERT_TRUE(file.Create(In(u"sparse.bin").c_str()));
  ASSERT_TRUE(file.Seek(int64_t(offset), EJyxSeekOrigin::Begin));
  ASSERT_TRUE(file.Write("END", 3));
  uint64_t size = 0;
  ASSERT_TRUE(file.GetSize(&size));
  EXPECT_EQ(size, offset + 3);
  ASSERT_TRUE(file.Seek(-3, EJyxSeekOrigin::End));
  char back[3] = {};
  uint32_t done = 0;
  ASSERT_TRUE(file.Read(back, 3, &done));
  EXPECT_EQ(std::string(back, done), "END");
  // The byte just before "END" was never written. back[0] still holds 'E' from the previous read,
  // so the zero expected below has to come from the file.
  ASSERT_TRUE(file.Seek(int64_t(offset) - 1, EJyxSeekOrigin::Begin));
  ASSERT_TRUE(file.Read(back, 1, &done));
  EXPECT_EQ(back[0], 0);  // the hole reads as zeros
}

// The error starts as Other, so Ok afterwards shows that success writes it too. The old content is
// longer than the new, so any remainder of it would show in the last check.
TEST_F(SysFileTest, MovedFileTakesThePlaceOfTheTarget) {
  WriteFile(In(u"new.bin"), "new");
  WriteFile(In(u"old.bin"), "old content");
  EJyxSysError error = EJyxSysError::Other;
  ASSERT_TRUE(JyxMoveFileReplace(In(u"new.bin").c_str(), In(u"old.bin").c_str(), &error));
  EXPECT_EQ(error, EJyxSysError::Ok);
  EXPECT_FALSE(JyxFileExists(In(u"new.bin").c_str()));
  EXPECT_EQ(ReadFile(In(u"old.bin")), "new");
}

TEST_F(SysFileTest, MovingAMissingFileFailsWithNotFound) {
  EJyxSysError error = EJyxSysError::Ok;
  EXPECT_FALSE(JyxMoveFileReplace(In(u"none").c_str(), In(u"other").c_str(), &error));
  EXPECT_EQ(error, EJyxSysError::NotFound);
}

// A refused move must leave both sides as they were, so the test looks at the file's content and
// the folder again afterwards.
TEST_F(SysFileTest, AFolderDoesNotReplaceAFile) {
  ASSERT_TRUE(JyxCreateFolder(In(u"dir").c_str()));
  WriteFile(In(u"file"), "x");
  EJyxSysError error = EJyxSysError::Ok;
  EXPECT_FALSE(JyxMoveFileReplace(In(u"dir").c_str(), In(u"file").c_str(), &error));
  EXPECT_EQ(error, EJyxSysError::AccessDenied);
  EXPECT_EQ(ReadFile(In(u"file")), "x");
  EXPECT_TRUE(JyxIsFolder(In(u"dir").c_str()));
}

TEST_F(SysFileTest, AFolderReplacesNoFolderButMovesToAFreeName) {
  ASSERT_TRUE(JyxCreateFolder(In(u"dir").c_str()));
  WriteFile(In(u"dir\\inner"), "x");
  ASSERT_TRUE(JyxCreateFolder(In(u"empty").c_str()));
  EJyxSysError error = EJyxSysError::Ok;
  // The target is an empty folder, which a plain POSIX rename would replace. The contract here is
  // stricter: an existing folder is never taken over, and the source keeps its content.
  EXPECT_FALSE(JyxMoveFileReplace(In(u"dir").c_str(), In(u"empty").c_str(), &error));
  EXPECT_EQ(error, EJyxSysError::AccessDenied);
  EXPECT_TRUE(JyxFileExists(In(u"dir\\inner").c_str()));
  EXPECT_TRUE(JyxIsFolder(In(u"empty").c_str()));
  // With a free target name the folder moves as a whole, so inner is then found below the new
  // name.
  EXPECT_TRUE(JyxMoveFileReplace(In(u"dir").c_str(), In(u"moved").c_str(), &error));
  EXPECT_EQ(error, EJyxSysError::Ok);
  EXPECT_EQ(ReadFile(In(u"moved\\inner")), "x");
  EXPECT_FALSE(JyxIsFolder(In(u"dir").c_str()));
  WriteFile(In(u"a.bin"), "a");
  EXPECT_TRUE(JyxMoveFileReplace(In(u"a.bin").c_str(), In(u"b.bin").c_str(), &error));
  EXPECT_EQ(ReadFile(In(u"b.bin")), "a");
  EXPECT_FALSE(JyxFileExists(In(u"a.bin").c_str()));
}

TEST_F(SysFileTest, DeleteRemovesAFileButNotAFolder) {
  WriteFile(In(u"a.bin"), "x");
  ASSERT_TRUE(JyxCreateFolder(In(u"dir").c_str()));
  EJyxSysError error = EJyxSysError::Other;
  EXPECT_TRUE(JyxDeleteFile(In(u"a.bin").c_str(), &error));
  EXPECT_EQ(error, EJyxSysError::Ok);
  EXPECT_FALSE(JyxFileExists(In(u"a.bin").c_str()));
  // A second delete of the same path is an error, NotFound, and not a silent success.
  EXPECT_FALSE(JyxDeleteFile(In(u"a.bin").c_str(), &error));
  EXPECT_EQ(error, EJyxSysError::NotFound);
  // A folder is refused with AccessDenied even though it is empty; JyxRemoveFolder is the call
  // that removes one.
  EXPECT_FALSE(JyxDeleteFile(In(u"dir").c_str(), &error));
  EXPECT_EQ(error, EJyxSysError::AccessDenied);
  EXPECT_TRUE(JyxIsFolder(In(u"dir").c_str()));
}

TEST_F(SysFileTest, CreateFolderMakesOneLevel) {
  EJyxSysError error = EJyxSysError::Other;
  // The parent a does not exist yet, and this call does not make it, unlike JyxCreateFolderPath.
  EXPECT_FALSE(JyxCreateFolder(In(u"a\\b").c_str(), &error));
  EXPECT_EQ(error, EJyxSysError::NotFound);
  EXPECT_TRUE(JyxCreateFolder(In(u"a").c_str(), &error));
  EXPECT_TRUE(JyxIsFolder(In(u"a").c_str()));
  // JyxFileExists answers for files only: the folder is there, yet the result is false.
  EXPECT_FALSE(JyxFileExists(In(u"a").c_str()));
  // An existing folder is an error here, whereas JyxCreateFolderPath accepts it.
  EXPECT_FALSE(JyxCreateFolder(In(u"a").c_str(), &error));
  EXPECT_EQ(error, EJyxSysError::Exists);
  EXPECT_TRUE(JyxRemoveFolder(In(u"a").c_str(), &error));
  EXPECT_FALSE(JyxIsFolder(In(u"a").c_str()));
}

TEST_F(SysFileTest, CreateFolderPathMakesEveryLevel) {
  EJyxSysError error = EJyxSysError::Other;
  // The doubled and the trailing backslash add no level of their own: the result is the plain
  // chain a, b, c.
  EXPECT_TRUE(JyxCreateFolderPath(In(u"a\\b\\\\c\\").c_str(), &error));
  EXPECT_EQ(error, EJyxSysError::Ok);
  EXPECT_TRUE(JyxIsFolder(In(u"a\\b\\c").c_str()));
  EXPECT_TRUE(JyxCreateFolderPath(In(u"a\\b").c_str(), &error));  // existing is fine
  EXPECT_TRUE(JyxCreateFolderPath(folder_.c_str(), &error));
}

// A file in the place of a parent folder gives Exists, not NotFound, and the file must survive the
// attempt.
TEST_F(SysFileTest, CreateFolderPathStopsAtAFileOnTheWay) {
  WriteFile(In(u"file"), "x");
  EJyxSysError error = EJyxSysError::Ok;
  EXPECT_FALSE(JyxCreateFolderPath(In(u"file\\sub").c_str(), &error));
  EXPECT_EQ(error, EJyxSysError::Exists);
  EXPECT_TRUE(JyxFileExists(In(u"file").c_str()));
}

TEST_F(SysFileTest, AttributesTellFoldersAndReadOnlyFiles) {
  WriteFile(In(u"a.bin"), "x");
  uint32_t attributes = 0;
  ASSERT_TRUE(JyxGetFileAttributes(folder_.c_str(), &attributes));
  EXPECT_TRUE(attributes & kJyxAttrFolder);
  ASSERT_TRUE(JyxGetFileAttributes(In(u"a.bin").c_str(), &attributes));
  // Looks at these two bits only, since a plain file may carry other attributes.
  EXPECT_FALSE(attributes & (kJyxAttrFolder | kJyxAttrReadOnly));
  ASSERT_TRUE(JyxSetFileAttributes(In(u"a.bin").c_str(), kJyxAttrReadOnly));
  ASSERT_TRUE(JyxGetFileAttributes(In(u"a.bin").c_str(), &attributes));
  EXPECT_TRUE(attributes & kJyxAttrReadOnly);
  // Setting the normal attribute takes the read-only mark away again.
  ASSERT_TRUE(JyxSetFileAttributes(In(u"a.bin").c_str(), kJyxAttrNormal));
  ASSERT_TRUE(JyxGetFileAttributes(In(u"a.bin").c_str(), &attributes));
  EXPECT_FALSE(attributes & kJyxAttrReadOnly);
  EJyxSysError error = EJyxSysError::Ok;
  EXPECT_FALSE(JyxGetFileAttributes(In(u"none").c_str(), &attributes, &error));
  EXPECT_EQ(error, EJyxSysError::NotFound);
}

TEST_F(SysFileTest, FileTimesRoundTrip) {
  WriteFile(In(u"a.bin"), "x");
  const uint64_t access = 132000000001234567ull;  // 2019-04-15, with 100 ns digits
  const uint64_t write = 125000000007654321ull;   // 1997-02-11
  // A null pointer leaves that time out of the change. The creation time is therefore only
  // expected to be nonzero, while the other two must match to the last tick: 1234567 ticks of 100
  // ns are 0.1234567 s, which storage in whole seconds or milliseconds would lose.
  ASSERT_TRUE(JyxSetFileTimes(In(u"a.bin").c_str(), nullptr, &access, &write));
  uint64_t creation = 0;
  uint64_t gotAccess = 0;
  uint64_t gotWrite = 0;
  ASSERT_TRUE(JyxGetFileTimes(In(u"a.bin").c_str(), &creation, &gotAccess, &gotWrite));
  EXPECT_EQ(gotAccess, access);
  EXPECT_EQ(gotWrite, write);
  EXPECT_NE(creation, 0u);
}

TEST_F(SysFileTest, SettingOneTimeLeavesTheOther) {
  WriteFile(In(u"a.bin"), "x");
  const uint64_t first = 130000000000000000ull;
  const uint64_t second = 131000000000000000ull;
  ASSERT_TRUE(JyxSetFileTimes(In(u"a.bin").c_str(), nullptr, &first, &first));
  // Only the write time is given, so the access time must keep the value from the call before. The
  // two values lie 100,000,000 seconds apart and cannot be confused.
  ASSERT_TRUE(JyxSetFileTimes(In(u"a.bin").c_str(), nullptr, nullptr, &second));
  uint64_t access = 0;
  uint64_t write = 0;
  ASSERT_TRUE(JyxGetFileTimes(In(u"a.bin").c_str(), nullptr, &access, &write));
  EXPECT_EQ(access, first);
  EXPECT_EQ(write, second);
}

TEST_F(SysFileTest, FolderTimesCanBeSet) {
  ASSERT_TRUE(JyxCreateFolder(In(u"dir").c_str()));
  const uint64_t write = 128000000000000000ull;
  ASSERT_TRUE(JyxSetFileTimes(In(u"dir").c_str(), nullptr, nullptr, &write));
  uint64_t got = 0;
  ASSERT_TRUE(JyxGetFileTimes(In(u"dir").c_str(), nullptr, nullptr, &got));
  EXPECT_EQ(got, write);
}

// The value is one above 0x7FFFFFFFFFFFFFFF, the last valid FILETIME, and is refused with Other
// because the path itself is fine. The second call has no time to set at all, yet a missing path
// is still reported.
TEST_F(SysFileTest, InvalidFileTimesAreRefused) {
  WriteFile(In(u"a.bin"), "x");
  const uint64_t invalid = 0x8000000000000000ull;
  EJyxSysError error = EJyxSysError::Ok;
  EXPECT_FALSE(JyxSetFileTimes(In(u"a.bin").c_str(), nullptr, nullptr, &invalid, &error));
  EXPECT_EQ(error, EJyxSysError::Other);
  EXPECT_FALSE(JyxSetFileTimes(In(u"none").c_str(), nullptr, nullptr, nullptr, &error));
  EXPECT_EQ(error, EJyxSysError::NotFound);
}

TEST_F(SysFileTest, ListingNamesFilesAndFolders) {
  WriteFile(In(u"b.txt"), "x");
  WriteFile(In(u"\u00e4\u20ac.txt"), "x");  // non-ASCII names survive the round trip
  ASSERT_TRUE(JyxCreateFolder(In(u"sub").c_str()));
  std::vector<SJyxFolderEntry> entries;
  ASSERT_TRUE(JyxListFolder(folder_.c_str(), entries));
  // Sorted first, so the test does not rely on the order of the listing. The comparison goes by
  // UTF-16 unit: 'b' (0x62), 's' (0x73), then 0xE4, which fixes the three indexes below.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  // Exactly three entries also means that the folder's own "." and ".." are not listed.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(entries[0].name == u"b.txt" && !entries[0].isFolder);
  EXPECT_TRUE(entries[1].name == u"sub" && entries[1].isFolder);
  EXPECT_TRUE(entries[2].name == u"\u00e4\u20ac.txt" && !entries[2].isFolder);
}

TEST_F(SysFileTest, ListingAMissingFolderFails) {
  // Starts with two entries, so the last check shows that a failed listing empties the vector
  // instead of leaving old entries in it.
  std::vector<SJyxFolderEntry> entries(2);
  EJyxSysError error = EJyxSysError::Ok;
  EXPECT_FALSE(JyxListFolder(In(u"none").c_str(), entries, &error));
  EXPECT_EQ(error, EJyxSysError::NotFound);
  EXPECT_TRUE(entries.empty());
}

TEST_F(SysFileTest, RemoveTreeDeletesNestedContent) {
  ASSERT_TRUE(JyxCreateFolderPath(In(u"t\\u\\v").c_str()));
  WriteFile(In(u"t\\u\\v\\f"), "x");
  WriteFile(In(u"t\\g"), "y");
  // A read-only file inside the tree must not stop the removal.
  ASSERT_TRUE(JyxSetFileAttributes(In(u"t\\g").c_str(), kJyxAttrReadOnly));
  EXPECT_TRUE(JyxRemoveTree(In(u"t").c_str()));
  EXPECT_FALSE(JyxIsFolder(In(u"t").c_str()));
}

TEST_F(SysFileTest, MovedHandleKeepsTheFileOpen) {
  WriteFile(In(u"a.bin"), "abc");
  CJyxFile first;
  ASSERT_TRUE(first.OpenRead(In(u"a.bin").c_str()));
  // The open file passes to the new object and the old one must report itself closed; otherwise
  // two objects would own one handle.
  CJyxFile second(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  char buffer[3];
  uint32_t done = 0;
  ASSERT_TRUE(second.Read(buffer, 3, &done));
  EXPECT_EQ(std::string(buffer, done), "abc");
}

// Not part of the fixture, so it creates and removes its own folder.
TEST(SysFilePathTest, UnpairedSurrogateInAPathIsRefused) {
  std::u16string folder;
  ASSERT_TRUE(JyxCreateTempFolder(folder));
  // 0xD800 is a high surrogate and 'y' is not its low half, so the name has no valid UTF-8 form.
  // Putting a replacement character in its place would create a file under a different name, which
  // the empty listing below rules out.
  const std::u16string bad = folder + u"\\x" + char16_t(0xD800) + u"y";
  CJyxFile file;
  EXPECT_FALSE(file.Create(bad.c_str()));
  EXPECT_NE(file.LastError(), EJyxSysError::Ok);
  std::vector<SJyxFolderEntry> entries;
  EXPECT_TRUE(JyxListFolder(folder.c_str(), entries));
  EXPECT_EQ(entries.size(), 0u);  // nothing was made under another name
  EXPECT_TRUE(JyxRemoveTree(folder.c_str()));
}

}  // namespace
