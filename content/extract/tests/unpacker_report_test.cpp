// What an extraction did not put on disk: entries that are not in the backup,
// targets that failed and streams that could not be read, named in the
// unpacker's report instead of passing for success.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "archive/storage_stream.h"
#include "content/extract/tests/extract_test_util.h"
#include "content/extract/unpacker.h"
#include "content/index/items_list.h"
#include "content/stream_ids.h"
#include "content/tests/content_test_util.h"
#include "content/volume_records.h"
#include "testkit/archive_writer.h"
#include "testkit/backup_builder.h"
#include "testkit/memory_stream.h"
#include "testkit/param_name.h"
#include "testkit/volume_writer.h"

namespace {

using content_test::CTempFolder;
using content_test::Narrow;
using extract_test::AddOrder;
using extract_test::Bytes;
using extract_test::Listing;
using extract_test::LoadMainIndexes;
using testkit::CVolumeWriter;
using testkit::SFindData;
using EKind = CExtractReport::EKind;

SFindData DirFind() {
  SFindData find;
  find.attributes = kFindAttrDirectory;
  return find;
}

std::vector<std::string> Names(const CExtractReport& report, EKind kind) {
  std::vector<std::string> out;
  for (int i = 0; i < report.GetNameCount(kind); ++i) out.push_back(Narrow(report.GetName(kind, i)));
  return out;
}

// A volume with \D (a.txt present), \Temp\x.txt and \pim.vol, plus the one
// record of the case that is not in the backup.
struct SMissingCase {
  const char* name;
  void (*addMissing)(CVolumeWriter& w);
  std::u16string source;  // the order's source ("\": everything)
  std::vector<std::string> notInBackup;
  std::vector<std::string> listing;
};

void AbsentFileInFolder(CVolumeWriter& w) {
  w.BeginDirectory(u"\\D");
  w.FileEntry({}, u"gone.txt", Bytes("never read"), false);
  w.EndDirectory();
}
void AbsentDirectoryEntry(CVolumeWriter& w) {
  w.BeginDirectory(u"\\D");
  w.FileEntry(DirFind(), u"sub", {}, false);
  w.EndDirectory();
}
void AbsentSingleFile(CVolumeWriter& w) { w.SingleFile(u"\\Temp", {}, u"y.txt", Bytes("Y"), false); }
void IncompleteVolumeFile(CVolumeWriter& w) { w.VolumeFile(u"\\cemail.vol", Bytes("HALF"), 0); }

const std::vector<std::string> kPresent = {"D\\", "D\\a.txt", "Temp\\", "Temp\\x.txt", "pim.vol"};

const SMissingCase kMissingCases[] = {
    {"AbsentFileInFolder", AbsentFileInFolder, u"\\", {"\\D\\gone.txt"}, kPresent},
    {"AbsentDirectoryEntry", AbsentDirectoryEntry, u"\\", {"\\D\\sub"}, kPresent},
    {"AbsentSingleFile", AbsentSingleFile, u"\\", {"\\Temp\\y.txt"}, kPresent},
    {"IncompleteVolumeFile", IncompleteVolumeFile, u"\\", {"\\cemail.vol"}, kPresent},
    {"AbsentFileAsTheOrder", AbsentFileInFolder, u"\\D\\gone.txt", {"\\D\\gone.txt"}, {}},
    {"IncompleteVolumeAsTheOrder", IncompleteVolumeFile, u"\\cemail.vol", {"\\cemail.vol"}, {}},
    // What the orders do not want is no concern of the extraction.
    {"AbsentButNotWanted", AbsentFileInFolder, u"\\Temp", {}, {"Temp\\", "Temp\\x.txt"}},
};

std::vector<uint8_t> VolumeWith(void (*addMissing)(CVolumeWriter&)) {
  CVolumeWriter w;
  w.BeginDirectory(u"\\D");
  w.FileEntry({}, u"a.txt", Bytes("A"));
  w.EndDirectory();
  addMissing(w);
  w.SingleFile(u"\\Temp", {}, u"x.txt", Bytes("X"));
  w.VolumeFile(u"\\pim.vol", Bytes("PIM"));
  w.End();
  return w.Bytes();
}

class UnpackerMissingTest : public testing::TestWithParam<SMissingCase> {};

TEST_P(UnpackerMissingTest, EntryNotInTheBackupIsNamedAndFailsTheCall) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string root = temp.Sub(u"T");
  const SMissingCase& c = GetParam();
  CUnpacker::CExtractOrders orders;
  // A whole-tree order targets the folder itself; a one-entry order a name
  // of its own inside it.
  AddOrder(orders, c.source, c.source == u"\\" ? root : root + u"\\" + (c.source == u"\\Temp" ? u"Temp" : u"one"));
  testkit::CMemoryStream stream(VolumeWith(c.addMissing));
  CUnpacker unpacker;
  bool streamFailed = true;
  bool writeFailed = false;
  const bool ok = unpacker.ExtractVolumeStream(&stream, orders, &streamFailed, &writeFailed);
  EXPECT_EQ(ok, c.notInBackup.empty());
  EXPECT_FALSE(streamFailed);
  EXPECT_EQ(writeFailed, !c.notInBackup.empty());
  const CExtractReport& report = unpacker.GetReport();
  EXPECT_EQ(Names(report, EKind::NotInBackup), c.notInBackup);
  EXPECT_EQ(report.GetCount(EKind::NotInBackup), c.notInBackup.size());
  EXPECT_EQ(report.GetCount(EKind::NotWritten), 0u);
  EXPECT_FALSE(report.IsStreamUnreadable());
  // The rest is extracted as ever, and nothing stands for the missing entry.
  EXPECT_EQ(Listing(root), c.listing);
}

INSTANTIATE_TEST_SUITE_P(Table, UnpackerMissingTest, testing::ValuesIn(kMissingCases), testkit::SParamName());

TEST(UnpackerReportTest, ManyMissingEntriesAreAllCountedButOnlyTheFirstNamed) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CVolumeWriter w;
  w.BeginDirectory(u"\\D");
  const int missing = CExtractReport::kKeptNames + 5;
  for (int i = 0; i < missing; ++i) w.FileEntry({}, u"f" + content_test::Wide(std::to_string(i)), Bytes("x"), false);
  w.EndDirectory();
  w.End();
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", temp.Sub(u"T"));
  testkit::CMemoryStream stream(w.Bytes());
  CUnpacker unpacker;
  EXPECT_FALSE(unpacker.ExtractVolumeStream(&stream, orders));
  const CExtractReport& report = unpacker.GetReport();
  EXPECT_EQ(report.GetCount(EKind::NotInBackup), uint32_t(missing));
  ASSERT_EQ(report.GetNameCount(EKind::NotInBackup), CExtractReport::kKeptNames);
  EXPECT_EQ(Narrow(report.GetName(EKind::NotInBackup, 0)), "\\D\\f0");
  EXPECT_EQ(Narrow(report.GetName(EKind::NotInBackup, CExtractReport::kKeptNames - 1)), "\\D\\f9");
  // The next call starts a report of its own.
  testkit::CMemoryStream again(w.Bytes());
  CUnpacker::CExtractOrders none;
  EXPECT_TRUE(unpacker.ExtractVolumeStream(&again, none));
  EXPECT_TRUE(unpacker.GetReport().IsEmpty());
}

TEST(UnpackerReportTest, FailedTargetsAreNamedAndAStreamCutShortIsTold) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string root = temp.Sub(u"T");
  // A folder where the file should go, and a name that is refused.
  ASSERT_TRUE(JyxCreateFolderPath((root + u"\\D\\blocked.txt").c_str()));
  CVolumeWriter w;
  w.BeginDirectory(u"\\D");
  w.FileEntry({}, u"blocked.txt", Bytes("B"));
  w.FileEntry({}, u"fine.txt", Bytes("F"));
  w.FileEntry({}, u"..", Bytes("up"));
  w.EndDirectory();
  std::vector<uint8_t> bytes = w.Bytes();
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  {
    w.End();
    testkit::CMemoryStream stream(w.Bytes());
    CUnpacker unpacker;
    bool streamFailed = true;
    EXPECT_FALSE(unpacker.ExtractVolumeStream(&stream, orders, &streamFailed));
    EXPECT_FALSE(streamFailed);
    const CExtractReport& report = unpacker.GetReport();
    EXPECT_EQ(Names(report, EKind::NotWritten), (std::vector<std::string>{"\\D\\blocked.txt", "\\D\\.."}));
    EXPECT_EQ(report.GetCount(EKind::NotInBackup), 0u);
    EXPECT_FALSE(report.IsStreamUnreadable());
  }
  // Without its end record the stream cannot be read to its end.
  testkit::CMemoryStream cut(bytes);
  CUnpacker unpacker;
  bool streamFailed = false;
  EXPECT_FALSE(unpacker.ExtractVolumeStream(&cut, orders, &streamFailed));
  EXPECT_TRUE(streamFailed);
  EXPECT_TRUE(unpacker.GetReport().IsStreamUnreadable());
}

TEST(UnpackerReportTest, CancelIsNotToldAsDamage) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CVolumeWriter w;
  w.BeginDirectory(u"\\D");
  w.FileEntry({}, u"big.bin", std::vector<uint8_t>(1024 * 1024, 7));
  w.EndDirectory();
  w.End();
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", temp.Sub(u"T"));
  testkit::CMemoryStream stream(w.Bytes());
  extract_test::CCancelAt unpacker(300 * 1024);
  EXPECT_FALSE(unpacker.ExtractVolumeStream(&stream, orders));
  EXPECT_TRUE(unpacker.GetReport().IsEmpty());
}

// A backup whose streams hold entries that are not in it, indexed with and
// without positions: both ways of extracting name them.
class UnpackerMissingArchiveTest : public testing::TestWithParam<testkit::EIndexMode> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    testkit::CBackupBuilder b;
    b.SetIndexMode(2, GetParam());
    b.BeginDirectory(2, u"\\Windows");
    b.AddFile(2, u"here.txt", Bytes("HERE"));
    b.AddFile(2, u"gone.txt", Bytes("GONE"), false);
    b.EndDirectory(2);
    b.AddVolumeFile(2, u"\\cemail.vol", Bytes("HALF"), 0);
    testkit::CArchiveWriter writer;
    b.AddTo(writer);
    const std::u16string path = temp_.Sub(u"backup.qbk");
    ASSERT_TRUE(content_test::WriteWholeFile(path, writer.Build().bytes));
    ASSERT_TRUE(opened_.Open(path) && LoadMainIndexes(opened_.archive, list_, {STREAM_ID_VOLUME_2}));
  }

  CTempFolder temp_;
  extract_test::SOpenedArchive opened_;
  CItemsList list_;
};

TEST_P(UnpackerMissingArchiveTest, ByStreamsAndByItemsTheMissingEntriesAreNamed) {
  for (int byItems = 0; byItems < 2; ++byItems) {
    SCOPED_TRACE(byItems ? "by items" : "by streams");
    const std::u16string root = temp_.Sub(byItems ? u"items" : u"streams");
    CUnpacker::CExtractOrders orders;
    AddOrder(orders, u"\\", root);
    CUnpacker unpacker;
    EXPECT_FALSE(byItems ? unpacker.ExtractItems(opened_.archive, list_, orders)
                         : unpacker.ExtractAllVolumes(opened_.archive, opened_.meta, orders));
    EXPECT_EQ(Names(unpacker.GetReport(), EKind::NotInBackup),
              (std::vector<std::string>{"\\Windows\\gone.txt", "\\cemail.vol"}));
    EXPECT_FALSE(unpacker.GetReport().IsStreamUnreadable());
    EXPECT_EQ(Listing(root), (std::vector<std::string>{"Windows\\", "Windows\\here.txt"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, UnpackerMissingArchiveTest,
                         testing::Values(testkit::EIndexMode::Positions, testkit::EIndexMode::NoPositionsLiBG));

// Leaping to the records at the index's positions: an entry the index gives
// no position, and one whose position holds another entry's record, are
// named as not read instead of being left out unnoticed or written with
// another entry's data (here into the wrong folder).
TEST(UnpackerReportTest, EntriesTheIndexDoesNotPlaceRightAreNamedAsNotRead) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  testkit::CBackupBuilder b;
  b.BeginDirectory(2, u"\\Temp");
  const uint32_t x = b.AddFile(2, u"x.txt", Bytes("X"));
  b.EndDirectory(2);
  b.BeginDirectory(2, u"\\Windows");
  b.AddFile(2, u"here.txt", Bytes("HERE"));
  b.Index(2).File(u"elsewhere.txt", testkit::FindDataBytes(SFindData{}), x);
  b.Index(2).File(u"nowhere.txt", testkit::FindDataBytes(SFindData{}), 0);
  b.EndDirectory(2);
  const uint32_t pim = b.AddVolumeFile(2, u"\\pim.vol", Bytes("PIM"));
  b.Index(2).Volume(u"\\lost.vol", 3, pim);
  testkit::CArchiveWriter writer;
  b.AddTo(writer);
  const std::u16string path = temp.Sub(u"backup.qbk");
  ASSERT_TRUE(content_test::WriteWholeFile(path, writer.Build().bytes));
  extract_test::SOpenedArchive opened;
  CStorageFile& archive = opened.archive;
  CItemsList list;
  ASSERT_TRUE(opened.Open(path) && LoadMainIndexes(archive, list, {STREAM_ID_VOLUME_2}));
  ASSERT_TRUE(list.ArePositionsKnown(STREAM_ID_VOLUME_2));

  const std::u16string root = temp.Sub(u"T");
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  CUnpacker unpacker;
  EXPECT_FALSE(unpacker.ExtractItems(archive, list, orders));
  const CExtractReport& report = unpacker.GetReport();
  EXPECT_EQ(Names(report, EKind::NotRead),
            (std::vector<std::string>{"\\Windows\\elsewhere.txt", "\\Windows\\nowhere.txt", "\\lost.vol"}));
  EXPECT_EQ(report.GetCount(EKind::NotInBackup), 0u);
  EXPECT_EQ(report.GetCount(EKind::NotWritten), 0u);
  EXPECT_FALSE(report.IsStreamUnreadable());
  // Everything the index places right is extracted, and nothing else.
  EXPECT_EQ(Listing(root), (std::vector<std::string>{"Temp\\", "Temp\\x.txt", "Windows\\", "Windows\\here.txt",
                                                     "pim.vol"}));
  EXPECT_EQ(content_test::ReadWholeFile(root + u"\\Windows\\here.txt"), Bytes("HERE"));
}

// Walking a stream whose index carried no positions: what the index lists
// there and the walk never meets is named as not read, not left out without
// a word. Stream 2 (with positions) holds \Windows; stream 3 (without) holds
// \Docs\c.txt, what the case writes, then \Docs\d.txt and \Temp\x.txt.
struct SUnmetCase {
  const char* name;
  void (*write)(testkit::CBackupBuilder& b);
  std::u16string source;  // of the one order
  std::vector<std::string> notRead;
  bool streamUnreadable;
  std::vector<std::string> listing;
};

const std::vector<std::string> kAllUnmet = {"Docs\\",      "Docs\\c.txt", "Docs\\d.txt",    "Temp\\",
                                            "Temp\\x.txt", "Windows\\",   "Windows\\a.txt", "Windows\\b.txt"};
const std::vector<std::string> kUpToTheDamage = {"Docs\\", "Docs\\c.txt", "Windows\\", "Windows\\a.txt",
                                                 "Windows\\b.txt"};

void Nothing(testkit::CBackupBuilder&) {}
void FileTheStreamLacks(testkit::CBackupBuilder& b) {
  b.Index(3).File(u"ghost.txt", testkit::FindDataBytes(SFindData{}), 0);
}
void VolumeFileTheStreamLacks(testkit::CBackupBuilder& b) {
  b.Index(3).Volume(u"\\ghost.vol", 4, 0);
  // The folder again for the index's next file record.
  b.Index(3).Folder(u"\\Docs");
}
void FileLongerThanTheStream(testkit::CBackupBuilder& b) {
  b.Volume(3).FileEntryWithSize({}, u"bad.txt", 0x7FFFFFF0u, Bytes("B"));
  b.Index(3).File(u"bad.txt", testkit::FindDataBytes(SFindData{}), 0);
}
void ForeignTagInTheDirectory(testkit::CBackupBuilder& b) {
  b.Volume(3).U32(99);
}

const SUnmetCase kUnmetCases[] = {
    {"AsWritten", Nothing, u"\\", {}, false, kAllUnmet},
    {"FileTheStreamLacks", FileTheStreamLacks, u"\\", {"\\Docs\\ghost.txt"}, false, kAllUnmet},
    {"VolumeFileTheStreamLacks", VolumeFileTheStreamLacks, u"\\", {"\\ghost.vol"}, false, kAllUnmet},
    // The damaged record's own file, and every later one, is named.
    {"FileLongerThanTheStream",
     FileLongerThanTheStream,
     u"\\",
     {"\\Docs\\bad.txt", "\\Docs\\d.txt", "\\Temp\\x.txt"},
     true,
     kUpToTheDamage},
    {"ForeignTagInTheDirectory",
     ForeignTagInTheDirectory,
     u"\\",
     {"\\Docs\\d.txt", "\\Temp\\x.txt"},
     true,
     kUpToTheDamage},
    // What the orders do not want (here \Docs\d.txt) is not named.
    {"OnlyTheWantedOfTheDamagedStream", ForeignTagInTheDirectory, u"\\Temp", {"\\Temp\\x.txt"}, true, {}},
};

void PrintTo(const SUnmetCase& c, std::ostream* os) {
  *os << c.name;
}

class UnpackerUnmetTest : public testing::TestWithParam<SUnmetCase> {};

TEST_P(UnpackerUnmetTest, EntriesTheIndexListsAndTheWalkDoesNotMeetAreNamed) {
  const SUnmetCase& c = GetParam();
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  testkit::CBackupBuilder b;
  b.SetIndexMode(3, testkit::EIndexMode::NoPositionsLiBG);
  b.BeginDirectory(2, u"\\Windows");
  b.AddFile(2, u"a.txt", Bytes("A"));
  b.AddFile(2, u"b.txt", Bytes("B"));
  b.EndDirectory(2);
  b.BeginDirectory(3, u"\\Docs");
  b.AddFile(3, u"c.txt", Bytes("C"));
  c.write(b);
  b.AddFile(3, u"d.txt", Bytes("D"));
  b.EndDirectory(3);
  b.AddSingleFile(3, u"\\Temp", u"x.txt", Bytes("X"));
  testkit::CArchiveWriter writer;
  b.AddTo(writer);
  const std::u16string path = temp.Sub(u"backup.qbk");
  ASSERT_TRUE(content_test::WriteWholeFile(path, writer.Build().bytes));
  extract_test::SOpenedArchive opened;
  CStorageFile& archive = opened.archive;
  CItemsList list;
  ASSERT_TRUE(opened.Open(path) && LoadMainIndexes(archive, list, {STREAM_ID_VOLUME_2, STREAM_ID_VOLUME_3}));
  ASSERT_TRUE(list.ArePositionsKnown(STREAM_ID_VOLUME_2));
  ASSERT_FALSE(list.ArePositionsKnown(STREAM_ID_VOLUME_3));

  // By items (stream 3 walked) and by walking every stream with the index.
  for (int byItems = 0; byItems < 2; ++byItems) {
    SCOPED_TRACE(byItems ? "by items" : "by streams");
    const std::u16string root = temp.Sub(byItems ? u"items" : u"streams");
    CUnpacker::CExtractOrders orders;
    AddOrder(orders, c.source, c.source == u"\\" ? root : root + c.source);
    CUnpacker unpacker;
    const bool ok = byItems ? unpacker.ExtractItems(archive, list, orders)
                            : unpacker.ExtractAllVolumes(archive, opened.meta, orders, &list);
    const CExtractReport& report = unpacker.GetReport();
    EXPECT_EQ(ok, c.notRead.empty() && !c.streamUnreadable);
    EXPECT_EQ(Names(report, EKind::NotRead), c.notRead);
    EXPECT_EQ(report.GetCount(EKind::NotRead), c.notRead.size());
    EXPECT_EQ(report.IsStreamUnreadable(), c.streamUnreadable);
    EXPECT_EQ(report.GetCount(EKind::NotInBackup) + report.GetCount(EKind::NotWritten), 0u);
    EXPECT_EQ(Listing(root), c.listing);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UnpackerUnmetTest, testing::ValuesIn(kUnmetCases), testkit::SParamName());

// Walking by the content flags, a stream that is missing or cannot be read
// to its end costs what it holds, not the streams after it.
struct SLaterStreamsCase {
  const char* name;
  bool damagedRecord;  // stream 2 holds a foreign tag after \A\a.txt
  bool missingStream;  // the content flags name a stream 4 the archive lacks
  std::vector<std::string> listing;
};

const SLaterStreamsCase kLaterStreamsCases[] = {
    {"DamagedRecord", true, false, {"A\\", "A\\a.txt", "B\\", "B\\b.txt"}},
    {"MissingStream", false, true, {"A\\", "A\\a.txt", "B\\", "B\\b.txt"}},
};

void PrintTo(const SLaterStreamsCase& c, std::ostream* os) {
  *os << c.name;
}

class UnpackerLaterStreamsTest : public testing::TestWithParam<SLaterStreamsCase> {};

TEST_P(UnpackerLaterStreamsTest, TheStreamsAfterOneThatCannotBeReadAreWalked) {
  const SLaterStreamsCase& c = GetParam();
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  testkit::CBackupBuilder b;
  b.SetIndexMode(2, testkit::EIndexMode::None);
  b.SetIndexMode(5, testkit::EIndexMode::None);
  b.BeginDirectory(2, u"\\A");
  b.AddFile(2, u"a.txt", Bytes("A"));
  b.EndDirectory(2);
  if (c.damagedRecord) b.Volume(2).U32(99);
  b.BeginDirectory(5, u"\\B");
  b.AddFile(5, u"b.txt", Bytes("B"));
  b.EndDirectory(5);
  testkit::CArchiveWriter writer;
  testkit::SMetainformation meta;
  meta.contentFlags[2] = c.missingStream;
  b.AddTo(writer, meta);
  const std::u16string path = temp.Sub(u"backup.qbk");
  ASSERT_TRUE(content_test::WriteWholeFile(path, writer.Build().bytes));
  extract_test::SOpenedArchive opened;
  ASSERT_TRUE(opened.Open(path));
  CStorageFile& archive = opened.archive;
  const CStorageFileMetainformation& read = opened.meta;
  const std::u16string root = temp.Sub(u"T");
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  CUnpacker unpacker;
  EXPECT_FALSE(unpacker.ExtractAllVolumes(archive, read, orders));
  EXPECT_TRUE(unpacker.GetReport().IsStreamUnreadable());
  EXPECT_FALSE(unpacker.GetReport().IsOutOfMemory());
  EXPECT_EQ(Listing(root), c.listing);
}

INSTANTIATE_TEST_SUITE_P(Table, UnpackerLaterStreamsTest, testing::ValuesIn(kLaterStreamsCases),
                         testkit::SParamName());

}  // namespace
