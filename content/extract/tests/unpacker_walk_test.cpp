// Extraction by walking volume records held in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "content/extract/unpacker.h"
#include "content/tests/content_test_util.h"
#include "content/volume_records.h"
#include "testkit/memory_stream.h"
#include "testkit/volume_writer.h"
#include "testkit/param_name.h"

namespace {

using content_test::CTempFolder;
using content_test::Narrow;
using content_test::ReadWholeFile;
using testkit::CVolumeWriter;
using testkit::SFindData;

// Takes the characters without a terminating zero, so Bytes("AB") is exactly the two bytes 0x41
// 0x42 and can be compared directly with what ReadWholeFile returns.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Find data that turns a file entry into the entry of a subdirectory. Callers pair it with empty
// content.
SFindData DirFind() {
  SFindData find;
  find.attributes = kFindAttrDirectory;
  return find;
}

// Relative paths of all that lies below root, folders ending in a backslash. The sort is by
// character code, so expected lists must be written in that order: "Win\\" comes before
// "Windows\\" because the backslash (0x5C) is less than 'd' (0x64), and capitals come before small
// letters, which puts "cemail.vol" after both. A root that was never made gives an empty list.
std::vector<std::string> Listing(const std::u16string& root) {
  std::vector<std::string> out;
  content_test::ListTree(root, u"", out);
  std::sort(out.begin(), out.end());
  return out;
}

// The ASSERT leaves only this helper when Add fails: the test is marked as failed but its body
// runs on. Callers pass temporaries such as root + u"\\" + target, so the text must not be needed
// at its old address once Add has returned.
void AddOrder(CUnpacker::CExtractOrders& orders, const std::u16string& source, const std::u16string& target) {
  CUnpacker::SExtractFileInfo order;
  order.source = source.c_str();
  order.target = target.c_str();
  ASSERT_GE(orders.Add(order), 0);
}

// A small device: \Windows with a.txt, ab.txt and the directory sub, \Windows\sub
// with c.txt, \Win with w.txt, root.txt at the top and the volume \cemail.vol.
std::vector<uint8_t> SampleVolume() {
  CVolumeWriter w;
  w.BeginDirectory(u"\\Windows");
  w.FileEntry({}, u"a.txt", Bytes("A"));
  w.FileEntry({}, u"ab.txt", Bytes("AB"));
  // Only the entry for sub stands here; its files follow in a directory record of their own. An
  // order for \Windows\sub therefore has to catch both records.
  w.FileEntry(DirFind(), u"sub", {});
  w.EndDirectory();
  w.BeginDirectory(u"\\Windows\\sub");
  // The note stands before the file entry, so the walk has to step over it to reach c.txt. It
  // appears in no listing.
  w.DirectoryNote(u"note");
  w.FileEntry({}, u"c.txt", Bytes("C"));
  w.EndDirectory();
  // \Win is a plain string prefix of \Windows. The PrefixWithoutBackslash case needs this folder
  // to show that an order matches whole path components.
  w.BeginDirectory(u"\\Win");
  w.FileEntry({}, u"w.txt", Bytes("W"));
  w.EndDirectory();
  w.SingleFile(u"\\", {}, u"root.txt", Bytes("ROOT"));
  w.VolumeFile(u"\\cemail.vol", Bytes("MAIL"));
  // Needed even for a clean walk: a stream that stops without its end record counts as a stream
  // failure, as NoEndRecord in kBadStreamCases shows.
  w.End();
  return w.Bytes();
}

// Walks stream with orders, expecting neither a stream nor a write failure.
void ExpectCleanWalk(CJyxStream& stream, const CUnpacker::CExtractOrders& orders) {
  CUnpacker unpacker;
  // Both flags start as true, so the checks below pass only if the call itself clears them.
  bool streamFailed = true;
  bool writeFailed = true;
  EXPECT_TRUE(unpacker.ExtractVolumeStream(&stream, orders, &streamFailed, &writeFailed));
  EXPECT_FALSE(streamFailed);
  EXPECT_FALSE(writeFailed);
}

// One row of orders and the exact tree they must produce, so a surplus file fails the case just as
// a lacking one does.
struct SOrderCase {
  const char* name;
  // Kept in the sequence in which they are added, which matters where two orders cover the same
  // path. An empty target stands for T itself.
  std::vector<std::pair<std::u16string, std::u16string>> orders;  // source, target below T
  std::vector<std::string> listing;
};

const SOrderCase kOrderCases[] = {
    {"All",
     {{u"\\", u""}},
     {"Win\\", "Win\\w.txt", "Windows\\", "Windows\\a.txt", "Windows\\ab.txt", "Windows\\sub\\", "Windows\\sub\\c.txt",
      "cemail.vol", "root.txt"}},
    {"Folder", {{u"\\Windows", u"out"}}, {"out\\", "out\\a.txt", "out\\ab.txt", "out\\sub\\", "out\\sub\\c.txt"}},
    {"FolderWithBackslash", {{u"\\windows\\", u"out"}}, {"out\\", "out\\a.txt", "out\\ab.txt", "out\\sub\\", "out\\sub\\c.txt"}},
    {"File", {{u"\\Windows\\A.TXT", u"single.bin"}}, {"single.bin"}},
    {"PrefixWithoutBackslash", {{u"\\Win", u"w"}}, {"w\\", "w\\w.txt"}},
    {"VolumeFile", {{u"\\cemail.vol", u"mail.vol"}}, {"mail.vol"}},
    {"OverlappingEarlierWins",
     {{u"\\Windows\\sub", u"first"}, {u"\\Windows", u"second"}},
     {"first\\", "first\\c.txt", "second\\", "second\\a.txt", "second\\ab.txt"}},
    {"NothingMatches", {{u"\\Nowhere", u"x"}}, {}},
};

class UnpackerOrderTest : public testing::TestWithParam<SOrderCase> {};

TEST_P(UnpackerOrderTest, ExtractsWhatTheOrdersContain) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // Only the path is formed here; T does not exist yet. The walk has to make it when the first
  // target needs it, and NothingMatches leaves it unmade.
  const std::u16string root = temp.Sub(u"T");
  CUnpacker::CExtractOrders orders;
  for (const auto& [source, target] : GetParam().orders)
    AddOrder(orders, source, target.empty() ? root : root + u"\\" + target);
  testkit::CMemoryStream stream(SampleVolume());
  ExpectCleanWalk(stream, orders);
  EXPECT_EQ(Listing(root), GetParam().listing);
}

// The last argument makes the test names. gtest accepts only letters, digits and underscores there
// and no duplicates, so a new row needs a name that keeps to this.
INSTANTIATE_TEST_SUITE_P(Table, UnpackerOrderTest, testing::ValuesIn(kOrderCases),
                         testkit::SParamName());

// The table above compares names only; this checks that each file received its own bytes, from
// file entries, a single file and a volume file alike.
TEST(UnpackerWalkTest, ContentAndCreatedFolders) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string root = temp.Sub(u"T");
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  testkit::CMemoryStream stream(SampleVolume());
  CUnpacker unpacker;
  ASSERT_TRUE(unpacker.ExtractVolumeStream(&stream, orders));
  EXPECT_EQ(ReadWholeFile(root + u"\\Windows\\ab.txt"), Bytes("AB"));
  EXPECT_EQ(ReadWholeFile(root + u"\\Windows\\sub\\c.txt"), Bytes("C"));
  EXPECT_EQ(ReadWholeFile(root + u"\\root.txt"), Bytes("ROOT"));
  EXPECT_EQ(ReadWholeFile(root + u"\\cemail.vol"), Bytes("MAIL"));
}

// Records whose path must not become a target: each comes before a good
// file, which is still extracted, and the call reports the failure.
struct STraversalCase {
  const char* name;
  // Appends the bad record alone. The test adds the good file and the end record afterwards, so a
  // case must close any directory it opens and must not call End.
  std::function<void(CVolumeWriter&)> bad;
};

// Folder and name go into the record separately and unaltered, so a case can plant a separator or
// a dot component in either. The content differs from the KEEP of the file beside T, so an
// overwrite would show.
void BadFile(CVolumeWriter& w, const std::u16string& folder, const std::u16string& name) {
  w.SingleFile(folder, {}, name, Bytes("EVIL"));
}

// Paths are refused for their form, not only for where they lead. With target T, \a\..\.. plus
// victim.txt would resolve to the victim.txt beside T, but y\z.txt below \x would stay inside T
// and is refused as well. Reserved device names count in either case, with an extension (nul.txt)
// and as a folder (aux.d). A trailing dot or space is refused because Win32 strips it, so the file
// would land under another name.
const STraversalCase kTraversalCases[] = {
    {"DotDotInFolder", [](CVolumeWriter& w) { BadFile(w, u"\\a\\..\\..", u"victim.txt"); }},
    {"DotDotFolderOnly", [](CVolumeWriter& w) { BadFile(w, u"\\..", u"victim.txt"); }},
    {"SlashDotDotInFolder", [](CVolumeWriter& w) { BadFile(w, u"\\x/../..", u"victim.txt"); }},
    {"BackslashInName", [](CVolumeWriter& w) { BadFile(w, u"\\", u"..\\victim.txt"); }},
    {"SlashInName", [](CVolumeWriter& w) { BadFile(w, u"\\", u"../victim.txt"); }},
    {"SeparatorInNameBelowFolder", [](CVolumeWriter& w) { BadFile(w, u"\\x", u"y\\z.txt"); }},
    {"DotDotName", [](CVolumeWriter& w) { BadFile(w, u"\\x", u".."); }},
    {"EmptyName", [](CVolumeWriter& w) { BadFile(w, u"\\", u""); }},
    {"DotName", [](CVolumeWriter& w) { BadFile(w, u"\\x", u"."); }},
    {"DriveInName", [](CVolumeWriter& w) { BadFile(w, u"\\", u"C:victim.txt"); }},
    {"DriveComponent", [](CVolumeWriter& w) { BadFile(w, u"\\C:", u"victim.txt"); }},
    {"UncLikeFolder", [](CVolumeWriter& w) { BadFile(w, u"\\\\server\\share", u"victim.txt"); }},
    {"DoubledSeparator", [](CVolumeWriter& w) { BadFile(w, u"\\a\\\\b", u"victim.txt"); }},
    {"ReservedCon", [](CVolumeWriter& w) { BadFile(w, u"\\", u"CON"); }},
    {"ReservedNulWithExtension", [](CVolumeWriter& w) { BadFile(w, u"\\", u"nul.txt"); }},
    {"ReservedCom1", [](CVolumeWriter& w) { BadFile(w, u"\\", u"com1"); }},
    {"ReservedLpt9Folder", [](CVolumeWriter& w) { BadFile(w, u"\\LPT9", u"x.txt"); }},
    {"ReservedAuxFolder", [](CVolumeWriter& w) { BadFile(w, u"\\aux.d", u"x.txt"); }},
    {"TrailingDot", [](CVolumeWriter& w) { BadFile(w, u"\\", u"victim.txt."); }},
    {"TrailingSpace", [](CVolumeWriter& w) { BadFile(w, u"\\", u"victim.txt "); }},
    {"TrailingDotFolder", [](CVolumeWriter& w) { BadFile(w, u"\\dir.", u"x"); }},
    {"ControlCharacter", [](CVolumeWriter& w) { BadFile(w, u"\\", u"bell\x07"); }},
    {"VolumeFileDotDot", [](CVolumeWriter& w) { w.VolumeFile(u"\\..\\victim.txt", Bytes("EVIL")); }},
    {"VolumeFileInnerDotDot", [](CVolumeWriter& w) { w.VolumeFile(u"\\x\\..\\..\\victim.txt", Bytes("EVIL")); }},
    {"VolumeFileReservedName", [](CVolumeWriter& w) { w.VolumeFile(u"\\prn.vol", Bytes("EVIL")); }},
    {"DirectoryEntryDotDot",
     [](CVolumeWriter& w) {
       w.BeginDirectory(u"\\x");
       // The bad name belongs to a folder entry without data. The expected tree has no T\x either,
       // so opening the directory record must not by itself create the folder.
       w.FileEntry(DirFind(), u"..", {});
       w.EndDirectory();
     }},
    {"DirectoryFolderDotDot",
     [](CVolumeWriter& w) {
       // Here the entry's name is harmless and the folder of the record is not. The entry still
       // has to be read past, or good.txt after it would not be found.
       w.BeginDirectory(u"\\..\\..");
       w.FileEntry({}, u"victim.txt", Bytes("EVIL"));
       w.EndDirectory();
     }},
};

class UnpackerTraversalTest : public testing::TestWithParam<STraversalCase> {};

TEST_P(UnpackerTraversalTest, NothingIsWrittenOutsideTheTarget) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string root = temp.Sub(u"T");
  // Placed beside T, exactly where the cases that climb one level would write.
  ASSERT_TRUE(content_test::WriteWholeFile(temp.Sub(u"victim.txt"), Bytes("KEEP")));
  CVolumeWriter w;
  GetParam().bad(w);
  // Comes after the bad record, so it is extracted only if the walk passed over that record to its
  // exact end.
  w.SingleFile(u"\\", {}, u"good.txt", Bytes("GOOD"));
  w.End();
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  testkit::CMemoryStream stream(w.Bytes());
  CUnpacker unpacker;
  // Each flag starts at the opposite of what is expected, so leaving either untouched fails the
  // test. A refused path is a write failure; the stream itself remains readable.
  bool streamFailed = true;
  bool writeFailed = false;
  EXPECT_FALSE(unpacker.ExtractVolumeStream(&stream, orders, &streamFailed, &writeFailed));
  EXPECT_FALSE(streamFailed);
  EXPECT_TRUE(writeFailed);
  // Lists the whole temporary folder and not just T, so that a file written next to T is seen.
  EXPECT_EQ(Listing(temp.path()), (std::vector<std::string>{"T\\", "T\\good.txt", "victim.txt"}));
  // An overwritten file would keep its name and pass the listing, so its content is checked too.
  EXPECT_EQ(ReadWholeFile(temp.Sub(u"victim.txt")), Bytes("KEEP"));
  EXPECT_EQ(ReadWholeFile(root + u"\\good.txt"), Bytes("GOOD"));
}

INSTANTIATE_TEST_SUITE_P(Table, UnpackerTraversalTest, testing::ValuesIn(kTraversalCases),
                         testkit::SParamName());

TEST(UnpackerWalkTest, CompleteFlagZeroLeavesTargetUntouched) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string target = temp.Sub(u"mail.vol");
  ASSERT_TRUE(content_test::WriteWholeFile(target, Bytes("OLD")));
  CVolumeWriter w;
  // The last argument is the complete flag. At 0 the record's data must not reach the target, even
  // though the order names exactly this file.
  w.VolumeFile(u"\\cemail.vol", Bytes("NEW-BUT-INCOMPLETE"), 0);
  w.End();
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\cemail.vol", target);
  testkit::CMemoryStream stream(w.Bytes());
  CUnpacker unpacker;
  // The volume file is not in the backup: not extracted, and told.
  EXPECT_FALSE(unpacker.ExtractVolumeStream(&stream, orders));
  EXPECT_EQ(unpacker.GetReport().GetCount(CExtractReport::EKind::NotInBackup), 1u);
  EXPECT_EQ(ReadWholeFile(target), Bytes("OLD"));
  // No second file may remain beside the target, such as one begun for the new content.
  EXPECT_EQ(Listing(temp.path()), (std::vector<std::string>{"mail.vol"}));
}

TEST(UnpackerWalkTest, CompleteVolumeFileReplacesTargetAndLeavesNoTemporaryFile) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string target = temp.Sub(u"mail.vol");
  ASSERT_TRUE(content_test::WriteWholeFile(target, Bytes("OLD")));
  CVolumeWriter w;
  // Same order and same existing target as in the test before, but with the complete flag at 1:
  // now the old content has to give way.
  w.VolumeFile(u"\\cemail.vol", Bytes("NEW"), 1);
  w.End();
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\cemail.vol", target);
  testkit::CMemoryStream stream(w.Bytes());
  CUnpacker unpacker;
  EXPECT_TRUE(unpacker.ExtractVolumeStream(&stream, orders));
  EXPECT_EQ(ReadWholeFile(target), Bytes("NEW"));
  EXPECT_EQ(Listing(temp.path()), (std::vector<std::string>{"mail.vol"}));
}

TEST(UnpackerWalkTest, FailedTargetsDoNotStopTheWalk) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string root = temp.Sub(u"T");
  // a.txt cannot be created (a folder is in the way), sub cannot be a
  // folder (a file is in the way).
  ASSERT_TRUE(JyxCreateFolderPath((root + u"\\Windows\\a.txt").c_str()));
  // Relies on the line above, which has already made T\Windows on its way to the folder a.txt.
  ASSERT_TRUE(content_test::WriteWholeFile(root + u"\\Windows\\sub", Bytes("FILE")));
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  testkit::CMemoryStream stream(SampleVolume());
  CUnpacker unpacker;
  bool streamFailed = true;
  bool writeFailed = false;
  EXPECT_FALSE(unpacker.ExtractVolumeStream(&stream, orders, &streamFailed, &writeFailed));
  EXPECT_FALSE(streamFailed);
  EXPECT_TRUE(writeFailed);
  // ab.txt lies between the two blocked entries, w.txt and cemail.vol after them, so each failure
  // has to cost only its own target.
  EXPECT_EQ(ReadWholeFile(root + u"\\Windows\\ab.txt"), Bytes("AB"));
  EXPECT_EQ(ReadWholeFile(root + u"\\Win\\w.txt"), Bytes("W"));
  EXPECT_EQ(ReadWholeFile(root + u"\\cemail.vol"), Bytes("MAIL"));
  // The file in the way is neither replaced nor removed to make room for the folder.
  EXPECT_EQ(ReadWholeFile(root + u"\\Windows\\sub"), Bytes("FILE"));
}

// A stream that runs an action once, when a read first reaches a position.
class CActingStream : public testkit::CMemoryStream {
 public:
  // The position is a byte offset into bytes. The action runs inside Read, in the middle of the
  // walk, so it may change the disk under the unpacker.
  CActingStream(const std::vector<uint8_t>& bytes, uint32_t at, std::function<void()> action)
      : CMemoryStream(bytes), m_at(at), m_action(std::move(action)) {}
  bool Read(void* data, uint32_t size, uint32_t* done) override {
    // Compares with >= because reads need not begin exactly at m_at. A read that starts before it
    // and runs across does not trigger the action; the next one does.
    if (m_action && m_rawPos >= m_at) {
      m_action();
      // Emptying the function is what makes the action run once. It is cleared only after the call
      // returns, so an action must not read this same stream, or it would start itself again.
      m_action = nullptr;
    }
    return CMemoryStream::Read(data, size, done);
  }

 private:
  uint32_t m_at;
  std::function<void()> m_action;
};

TEST(UnpackerWalkTest, FolderRemovedBetweenItsFilesIsMadeAgain) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string root = temp.Sub(u"T");
  CVolumeWriter w;
  w.BeginDirectory(u"\\d");
  w.FileEntry({}, u"a.txt", Bytes("A"));
  // Taken before b.txt is written, so it is the offset at which the record of b.txt begins, and
  // the action fires between the two files.
  const uint32_t second = uint32_t(w.Bytes().size());
  w.FileEntry({}, u"b.txt", Bytes("B"));
  w.EndDirectory();
  w.End();
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  // Once a.txt is in place, the folder goes (a.txt with it).
  CActingStream stream(w.Bytes(), second, [&] {
    // The file goes first because a folder must be empty to be removed. The check also proves that
    // a.txt had really been written by then.
    EXPECT_TRUE(JyxDeleteFile((root + u"\\d\\a.txt").c_str()));
    EXPECT_TRUE(JyxRemoveFolder((root + u"\\d").c_str()));
  });
  ExpectCleanWalk(stream, orders);
  // d has to be created a second time, although the walk made it for a.txt. a.txt stays gone, as
  // its record has already been passed.
  EXPECT_EQ(Listing(root), (std::vector<std::string>{"d\\", "d\\b.txt"}));
  EXPECT_EQ(ReadWholeFile(root + u"\\d\\b.txt"), Bytes("B"));
}

// Streams that must end the walk with a stream failure.
struct SBadStreamCase {
  const char* name;
  // Writes the entire stream, unlike the bad member of STraversalCase: the test adds nothing, so a
  // case that wants an end record writes it itself.
  std::function<void(CVolumeWriter&)> build;
};

// The cases that call End keep the rest of the stream well formed, so the failure can only come
// from the wrong tag or marker. The others break off at the damage.
const SBadStreamCase kBadStreamCases[] = {
    {"NoEndRecord", [](CVolumeWriter& w) { w.Blob(3); }},
    {"TopLevelFileEntry",
     [](CVolumeWriter& w) {
       w.U32(16);
       w.End();
     }},
    {"TopLevelTag4", [](CVolumeWriter& w) { w.U32(4); }},
    {"TopLevelTag0", [](CVolumeWriter& w) { w.U32(0); }},
    {"TopLevelTag20", [](CVolumeWriter& w) { w.U32(20); }},
    {"SingleFileMarkerNot16",
     [](CVolumeWriter& w) {
       w.SingleFile(u"\\", {}, u"x", Bytes("X"), true, 17);
       w.End();
     }},
    {"DataLengthBeyondStream",
     [](CVolumeWriter& w) {
       w.BeginDirectory(u"\\d");
       // The entry claims 100000 bytes and 5 follow. As the test expects an empty temporary
       // folder, the length has to be found wrong before the target or its folder is created.
       w.FileEntryWithSize({}, u"x", 100000, Bytes("short"));
     }},
    {"VolumeLengthBeyondStream",
     [](CVolumeWriter& w) {
       // Written field by field, so that the length can be false: 0x7FFFFFFF, the largest signed
       // 32-bit value, with no data behind it.
       w.U32(7);
       w.String(u"\\v.vol");
       w.U32(0x7FFFFFFF);
     }},
    {"ForeignTagInDirectory",
     [](CVolumeWriter& w) {
       w.BeginDirectory(u"\\d");
       w.U32(14);
     }},
    {"ForeignTagInRegistryKey",
     [](CVolumeWriter& w) {
       w.U32(8);
       w.U32(kRegRootLocalMachine);
       w.String(u"S");
       w.U32(1);
       w.String(u"");
       // The tag of a file entry, which has its place inside a directory record but not inside a
       // registry key.
       w.U32(16);
     }},
    {"ForeignTagInDbVolume",
     [](CVolumeWriter& w) {
       w.U32(2);
       w.Zeros(16);
       w.String(u"v");
       w.U32(4);
     }},
    {"ForeignTagInDatabase",
     [](CVolumeWriter& w) {
       w.U32(3);
       w.U32(0);
       w.String(u"db");
       w.U32(0);
       w.Zeros(120);
       w.U32(6);
     }},
    {"StringCountBeyondStream",
     [](CVolumeWriter& w) {
       w.U32(14);
       // A count of 1073741824 with no characters after it: the read has to fail, not wait for or
       // make up the text.
       w.U32(0x40000000);
     }},
};

class UnpackerBadStreamTest : public testing::TestWithParam<SBadStreamCase> {};

TEST_P(UnpackerBadStreamTest, EndsTheWalk) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CVolumeWriter w;
  GetParam().build(w);
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", temp.Sub(u"T"));
  testkit::CMemoryStream stream(w.Bytes());
  CUnpacker unpacker;
  // Starts as false, so only the call can turn it into the failure that is expected.
  bool streamFailed = false;
  EXPECT_FALSE(unpacker.ExtractVolumeStream(&stream, orders, &streamFailed));
  EXPECT_TRUE(streamFailed);
  // Not even T may appear, so damage met before the first good file leaves no empty folder behind.
  EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, UnpackerBadStreamTest, testing::ValuesIn(kBadStreamCases),
                         testkit::SParamName());

// The same bytes are used twice: first walked with three narrow orders, then passed record by
// record through the Skip methods. The writer calls below and the skip calls at the end must stay
// in the same sequence.
TEST(UnpackerWalkTest, SkipsEveryOtherRecordKind) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CVolumeWriter w;
  w.DbVolume(u"\\db.vol", {u"one", u"two"}, 3, 17);
  w.Database(u"alone", 2, 5);
  w.RegKey(kRegRootLocalMachine, u"Software\\X", u"class", {{u"v", 4, {1, 0, 0, 0}}, {u"", 1, {}}}, true);
  w.AbsentRegKey(kRegRootCurrentUser, u"Gone");
  w.Blob(2000);
  w.BeginDirectory(u"\\skip");
  w.DirectoryNote(u"n");
  w.FileEntry({}, u"present-false.txt", Bytes("XX"), false);
  // No directory record follows for emptydir, so the entry alone has to be enough to create the
  // ordered folder.
  w.FileEntry(DirFind(), u"emptydir", {});
  w.EndDirectory();
  w.SingleFile(u"\\", {}, u"after.txt", Bytes("AFTER"));
  w.End();
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\after.txt", temp.Sub(u"after.txt"));
  AddOrder(orders, u"\\skip\\emptydir", temp.Sub(u"dir"));
  // This order is what makes the absent entry a failure; an absent entry that no order wants is
  // not reported.
  AddOrder(orders, u"\\skip\\present-false.txt", temp.Sub(u"absent.txt"));
  testkit::CMemoryStream stream(w.Bytes());
  CUnpacker unpacker;
  // The entry that is not in the backup is the one failure; the records
  // around it are skipped or extracted.
  bool streamFailed = true;
  EXPECT_FALSE(unpacker.ExtractVolumeStream(&stream, orders, &streamFailed));
  EXPECT_FALSE(streamFailed);
  // An ASSERT, because name 0 is read next and exists only if the count is right.
  ASSERT_EQ(unpacker.GetReport().GetNameCount(CExtractReport::EKind::NotInBackup), 1);
  EXPECT_EQ(Narrow(unpacker.GetReport().GetName(CExtractReport::EKind::NotInBackup, 0)), "\\skip\\present-false.txt");
  EXPECT_EQ(Listing(temp.path()), (std::vector<std::string>{"after.txt", "dir\\"}));
  // The same records pass the skip operations one by one.
  testkit::CMemoryStream again(w.Bytes());
  uint32_t tag = 0;
  // The caller reads the tag and the skip starts just behind it. The && chain runs a skip only
  // after the expected tag was found, so the first skip that stops at the wrong place is the one
  // that fails.
  ASSERT_TRUE(again.ReadDWORD(&tag) && tag == VREC_DB_VOLUME && unpacker.SkipDbVolume(&again));
  ASSERT_TRUE(again.ReadDWORD(&tag) && tag == VREC_DATABASE && unpacker.SkipDatabase(&again));
  ASSERT_TRUE(again.ReadDWORD(&tag) && tag == VREC_REG_KEY && unpacker.SkipRegKey(&again));
  // The second key is the absent one. It carries the same tag as a present key, so SkipRegKey has
  // to handle both forms.
  ASSERT_TRUE(again.ReadDWORD(&tag) && tag == VREC_REG_KEY && unpacker.SkipRegKey(&again));
  ASSERT_TRUE(again.ReadDWORD(&tag) && tag == VREC_BLOB && unpacker.SkipBlob(&again));
  ASSERT_TRUE(again.ReadDWORD(&tag) && tag == VREC_DIRECTORY && unpacker.SkipDirectory(&again));
  ASSERT_TRUE(again.ReadDWORD(&tag) && tag == VREC_SINGLE_FILE && unpacker.SkipSingleFile(&again));
  ASSERT_TRUE(again.ReadDWORD(&tag));
  // Arriving exactly at the end record shows that the skips consumed neither too much nor too
  // little.
  EXPECT_EQ(tag, VREC_END);
}

// Sets the cancel event once the copy has passed a given byte count.
class CCancellingUnpacker : public CUnpacker {
 public:
  explicit CCancellingUnpacker(uint32_t cancelAt) : CUnpacker(new CJyxEvent()), m_cancelAt(cancelAt) {}
  // Sets the event from within the copy's own progress call, so the cancel arrives at a known byte
  // count without a second thread. The base is called after that and its answer is passed on
  // unchanged.
  bool OnProgress(uint32_t total, uint32_t before, uint32_t after, bool* flag) override {
    // The IsSet test keeps m_setAt at the first count that reached the limit; later calls would
    // otherwise move it.
    if (after >= m_cancelAt && !GetCancelEvent()->IsSet()) {
      GetCancelEvent()->Set();
      m_setAt = after;
    }
    return CUnpacker::OnProgress(total, before, after, flag);
  }
  uint32_t m_cancelAt;
  // Stays 0 as long as no cancel was set, which the test uses to tell whether the limit was
  // reached at all.
  uint32_t m_setAt = 0;
};

TEST(UnpackerWalkTest, CancelDuringLargeCopyStopsWithinNext256KiB) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  std::vector<uint8_t> big(3 * 1024 * 1024);
  // The shift changes the pattern every 4096 bytes; i * 7 alone would repeat in each such block.
  // Byte 1 is 7, byte 4097 is 8.
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7 + (i >> 12));
  CVolumeWriter w;
  w.SingleFile(u"\\", {}, u"big.bin", big);
  w.SingleFile(u"\\", {}, u"after.txt", Bytes("AFTER"));
  w.End();
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", temp.Sub(u"T"));
  testkit::CMemoryStream stream(w.Bytes());
  // 1048676 is deliberately not a multiple of 256 KiB, so the event is set part of the way through
  // the file and not at its start or end.
  CCancellingUnpacker unpacker(1024 * 1024 + 100);
  bool streamFailed = false;
  EXPECT_FALSE(unpacker.ExtractVolumeStream(&stream, orders, &streamFailed));
  // A cancelled walk also sets the stream flag, though nothing is wrong with the stream. A caller
  // that must tell the two apart cannot do it by this flag.
  EXPECT_TRUE(streamFailed);
  // Without a cancel the bounds below would mean nothing, so the test stops here in that case.
  ASSERT_GT(unpacker.m_setAt, 0u);
  // The copy read no further than the next 256 KiB boundary (the record's
  // head before the data is well under 1 KiB); the cancelled file is not
  // left behind, nor is anything after it written.
  EXPECT_GE(stream.GetPosition(), unpacker.m_setAt);
  // For example, an event set at 1310720 allows a position of up to 1573888, about half of the 3
  // MiB file.
  EXPECT_LE(stream.GetPosition(), unpacker.m_setAt + 256 * 1024 + 1024);
  // T remains because it was made for big.bin before the cancel came.
  EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{"T\\"});
}

TEST(UnpackerWalkTest, CancelSetBeforeTheWalk) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", temp.Sub(u"T"));
  testkit::CMemoryStream stream(SampleVolume());
  // The event is handed over already set, so the walk has to notice it before it creates anything;
  // unlike the cancel during a copy, not even T is left.
  CUnpacker unpacker(new CJyxEvent(true));
  EXPECT_FALSE(unpacker.ExtractVolumeStream(&stream, orders));
  // Calling a skip directly must obey the cancel too, not only the walk.
  EXPECT_FALSE(unpacker.SkipBlob(&stream));
  EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{});
}

// ScanVolumeFiles fills memory buffers instead of files. Each matching record replaces what an
// earlier one left, so the whole stream has to be read before a buffer can be relied on.
TEST(UnpackerWalkTest, VolumeImagesLastRecordWinsAndIncompleteEmpties) {
  CVolumeWriter w;
  w.BeginDirectory(u"\\x");
  w.FileEntry({}, u"f", Bytes("F"));
  w.EndDirectory();
  w.VolumeFile(u"\\cemail.vol", Bytes("MAIL-1"));
  // Differs in case from the ordered \pim.vol and still matches. Its three bytes are in the buffer
  // until the incomplete record further down empties it.
  w.VolumeFile(u"\\PIM.VOL", Bytes("PIM"));
  // No order names this file, so its data must end up in neither buffer.
  w.VolumeFile(u"\\other.vol", Bytes("OTHER"));
  w.VolumeFile(u"\\cemail.vol", Bytes("MAIL-2"));
  w.VolumeFile(u"\\pim.vol", Bytes("PIM-2"), 0);
  w.End();
  CJyxBinaryBuffer mail;
  CJyxBinaryBuffer pim;
  CUnpacker::CVolumeOrders orders;
  CUnpacker::SExtractVolumeInfo order;
  order.path = u"\\cemail.vol";
  order.buffer = &mail;
  orders.Add(order);
  // The struct is reused for the second order, so Add has to keep its values and not its address.
  // The buffers are only pointed to and must outlive the scan.
  order.path = u"\\pim.vol";
  order.buffer = &pim;
  orders.Add(order);
  testkit::CMemoryStream stream(w.Bytes());
  CUnpacker unpacker;
  // Succeeds despite the incomplete \pim.vol, whereas ExtractVolumeStream fails on such a record
  // when it is ordered. Here the caller learns of it only from the empty buffer.
  ASSERT_TRUE(unpacker.ScanVolumeFiles(&stream, orders));
  EXPECT_EQ(std::vector<uint8_t>(mail.data, mail.data + mail.size), Bytes("MAIL-2"));
  EXPECT_EQ(pim.size, 0u);
  // The earlier data has to be let go, not just hidden behind a size of 0.
  EXPECT_EQ(pim.data, nullptr);
}

}  // namespace
