// What the document tells of a failed extraction: the items that are missing
// by name, below the failure's headline.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "foundation/sys/localized_string.h"
#include "resources/viewer/strings.h"
#include "testkit/pim_fixture.h"
#include "testkit/sample_backup.h"
#include "viewer/document_core.h"
#include "viewer/failure_text.h"
#include "viewer/reader_refill.h"
#include "viewer/tests/viewer_test_util.h"

namespace {

using testkit::BuildSampleBackup;
using testkit::SSampleBackupOptions;
using viewer_test::CTempFolder;
using viewer_test::WriteFileBytes;

std::u16string Text(uint32_t id) { return std::u16string(LoadLocalizedString(id).GetString()); }

std::u16string Formatted(uint32_t id, unsigned n) {
  CString text;
  text.Format(LoadLocalizedString(id).GetString(), n);
  return std::u16string(text.GetString());
}

class DocumentFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    viewer_test::UseViewerStrings();
    ASSERT_TRUE(folder.ok());
  }
  void TearDown() override {
    doc.Close();
    viewer_test::ForgetViewerStrings();
  }
  // Opens and loads a sample backup made with options.
  void Load(const SSampleBackupOptions& options) {
    const std::u16string path = folder.Sub(u"backup.qorbkp");
    ASSERT_TRUE(WriteFileBytes(path, BuildSampleBackup(options)));
    ASSERT_TRUE(doc.OpenArchive(CString(path.c_str()), nullptr).ok);
    ASSERT_TRUE(doc.RunJob(CFileInfoCore::MakeLoadJob()));
  }
  bool Extract(const char16_t* source, const std::u16string& target) {
    CUnpacker::SExtractFileInfo order;
    order.source = source;
    order.target = target.c_str();
    CUnpacker::CExtractOrders orders;
    EXPECT_GE(orders.Add(order), 0);
    return doc.RunJob(CFileInfoCore::MakeExtractJob(orders));
  }

  CTempFolder folder;
  CFileInfoCore doc;
};

TEST_F(DocumentFailureTest, FilesThatAreNotInTheBackupAreNamedAndTheRestIsExtracted) {
  SSampleBackupOptions options;
  options.absentWindowsFiles = {u"gone.dll", u"lost.txt"};
  Load(options);
  const std::u16string out = folder.Sub(u"out");
  EXPECT_FALSE(Extract(u"\\", out));
  EXPECT_EQ(doc.GetErrorTextId(), uint32_t(IDS_EXTRACT_ERRORS));
  const std::u16string detail =
      Formatted(IDS_EXTRACT_NOT_IN_BACKUP, 2) + u"\n\\Windows\\gone.dll\n\\Windows\\lost.txt";
  EXPECT_EQ(std::u16string(doc.GetErrorDetail().GetString()), detail);
  EXPECT_EQ(std::u16string(doc.GetErrorText().GetString()), Text(IDS_EXTRACT_ERRORS) + u"\n\n" + detail);
  EXPECT_TRUE(JyxFileExists((out + u"\\Windows\\startup.ini").c_str()));
  EXPECT_TRUE(JyxFileExists((out + u"\\My Documents\\notes.txt").c_str()));
  EXPECT_FALSE(JyxFileExists((out + u"\\Windows\\gone.dll").c_str()));

  // One of them alone, as a double-click views it: no file, and told.
  const std::u16string view = folder.Sub(u"view.txt");
  EXPECT_FALSE(Extract(u"\\Windows\\lost.txt", view));
  EXPECT_EQ(std::u16string(doc.GetErrorDetail().GetString()),
            Formatted(IDS_EXTRACT_NOT_IN_BACKUP, 1) + u"\n\\Windows\\lost.txt");
  EXPECT_FALSE(JyxFileExists(view.c_str()));

  // The next job that succeeds leaves no text behind.
  EXPECT_TRUE(Extract(u"\\Windows\\startup.ini", folder.Sub(u"startup.ini")));
  EXPECT_EQ(doc.GetErrorTextId(), 0u);
  EXPECT_TRUE(doc.GetErrorDetail().IsEmpty());
  EXPECT_TRUE(doc.GetErrorText().IsEmpty());
}

TEST_F(DocumentFailureTest, ManyMissingFilesNameTheFirstAndCountTheRest) {
  SSampleBackupOptions options;
  for (int i = 0; i < CExtractReport::kKeptNames + 3; ++i)
    options.absentWindowsFiles.push_back(u"f" + std::u16string(1, char16_t(u'a' + i)));
  Load(options);
  EXPECT_FALSE(Extract(u"\\Windows", folder.Sub(u"out")));
  const std::u16string detail(doc.GetErrorDetail().GetString());
  EXPECT_EQ(detail.rfind(Formatted(IDS_EXTRACT_NOT_IN_BACKUP, CExtractReport::kKeptNames + 3), 0), 0u);
  EXPECT_NE(detail.find(u"\n\\Windows\\fj\n"), std::u16string::npos);
  EXPECT_EQ(detail.find(u"\\Windows\\fk"), std::u16string::npos);
  const std::u16string more = Formatted(IDS_EXTRACT_MORE_ITEMS, 3);
  ASSERT_GE(detail.size(), more.size());
  EXPECT_EQ(detail.substr(detail.size() - more.size()), more);
}

TEST_F(DocumentFailureTest, TargetsThatCouldNotBeWrittenAreNamedBesideTheMissingOnes) {
  SSampleBackupOptions options;
  options.absentWindowsFiles = {u"gone.dll"};
  Load(options);
  const std::u16string out = folder.Sub(u"out");
  // A folder stands where a file of the backup should go.
  ASSERT_TRUE(JyxCreateFolderPath((out + u"\\Windows\\startup.ini").c_str()));
  EXPECT_FALSE(Extract(u"\\", out));
  EXPECT_EQ(std::u16string(doc.GetErrorDetail().GetString()),
            Formatted(IDS_EXTRACT_NOT_IN_BACKUP, 1) + u"\n\\Windows\\gone.dll\n\n" +
                Formatted(IDS_EXTRACT_NOT_WRITTEN, 1) + u"\n\\Windows\\startup.ini");
  EXPECT_TRUE(JyxFileExists((out + u"\\My Documents\\notes.txt").c_str()));
}

// Leaping to the index's positions, an entry whose record cannot be read is
// named, and the entries after it, here every file of the next stream, are
// extracted all the same.
TEST_F(DocumentFailureTest, AnEntryThatCannotBeReadIsNamedAndTheRestIsExtracted) {
  SSampleBackupOptions options;
  testkit::UseStandardPimAndMessages(options);
  options.unreadableVolumeStream = 2;
  Load(options);
  ASSERT_TRUE(doc.items.ArePositionsKnown());
  const std::u16string out = folder.Sub(u"out");
  EXPECT_FALSE(Extract(u"\\", out));
  EXPECT_EQ(doc.GetErrorTextId(), uint32_t(IDS_EXTRACT_ERRORS));
  EXPECT_EQ(std::u16string(doc.GetErrorDetail().GetString()),
            Formatted(IDS_EXTRACT_NOT_READ, 1) + u"\n\\cemail.vol");
  EXPECT_TRUE(JyxFileExists((out + u"\\pim.vol").c_str()));
  EXPECT_TRUE(JyxFileExists((out + u"\\Windows\\startup.ini").c_str()));
  EXPECT_TRUE(JyxFileExists((out + u"\\My Documents\\Photos\\trip.jpg").c_str()));
  EXPECT_FALSE(JyxFileExists((out + u"\\cemail.vol").c_str()));
}

// An index without positions: the streams are walked, and a file the index
// lists that the walk does not meet is named, not left out without a word.
TEST_F(DocumentFailureTest, FilesTheIndexListsButTheStreamsLackAreNamed) {
  SSampleBackupOptions options;
  options.indexWithoutPositions = true;
  options.indexedOnlyWindowsFiles = {u"ghost.dll"};
  Load(options);
  ASSERT_FALSE(doc.items.ArePositionsKnown());
  const std::u16string out = folder.Sub(u"out");
  EXPECT_FALSE(Extract(u"\\", out));
  EXPECT_EQ(doc.GetErrorTextId(), uint32_t(IDS_EXTRACT_ERRORS));
  EXPECT_EQ(std::u16string(doc.GetErrorDetail().GetString()),
            Formatted(IDS_EXTRACT_NOT_READ, 1) + u"\n\\Windows\\ghost.dll");
  EXPECT_TRUE(JyxFileExists((out + u"\\Windows\\startup.ini").c_str()));
  EXPECT_TRUE(JyxFileExists((out + u"\\My Documents\\notes.txt").c_str()));
}

TEST(FailureText, ExtractAllNamesWhatTheFilesLeftOutAndTheHivesNotWritten) {
  viewer_test::UseViewerStrings();
  CExtractReport report;
  report.Note(CExtractReport::EKind::NotWritten, CString(u"\\a.txt"));
  report.NoteStreamUnreadable();
  const CString files = DescribeExtractReport(report);
  EXPECT_EQ(std::u16string(files.GetString()),
            Formatted(IDS_EXTRACT_NOT_WRITTEN, 1) + u"\n\\a.txt\n\n" + Text(IDS_EXTRACT_STREAM_DAMAGED));
  CString hives;
  hives.Format(LoadLocalizedString(IDS_EXTRACT_HIVES_FAILED).GetString(), u"hkcu.reg, hku.reg");
  EXPECT_EQ(std::u16string(DescribeExtractAllFailures(files, CString(u"hkcu.reg, hku.reg")).GetString()),
            Text(IDS_EXTRACT_ALL_ERRORS) + u"\n\n" + std::u16string(files.GetString()) + u"\n\n" +
                std::u16string(hives.GetString()));
  // Entries the index did not place right have a section of their own.
  CExtractReport unread;
  unread.Note(CExtractReport::EKind::NotRead, CString(u"\\lost.vol"));
  EXPECT_EQ(std::u16string(DescribeExtractReport(unread).GetString()),
            Formatted(IDS_EXTRACT_NOT_READ, 1) + u"\n\\lost.vol");
  // The files step is named whenever it failed: by what its report names,
  // or as not all done when the report names nothing, or as not done when
  // its job did not run (whatever an earlier job left).
  EXPECT_EQ(std::u16string(DescribeFilesStepFailure(true, files).GetString()), std::u16string(files.GetString()));
  EXPECT_EQ(std::u16string(DescribeFilesStepFailure(true, CString()).GetString()), Text(IDS_EXTRACT_FILES_FAILED));
  EXPECT_EQ(std::u16string(DescribeFilesStepFailure(false, files).GetString()), Text(IDS_EXTRACT_FILES_NOT_RUN));
  // Nothing to name: the headline alone, as before.
  EXPECT_EQ(std::u16string(DescribeExtractAllFailures(CString(), CString()).GetString()),
            Text(IDS_EXTRACT_ALL_ERRORS));
  viewer_test::ForgetViewerStrings();
}

// What an open tells of its database volumes: the backup opens, and a
// volume that is damaged, not in the backup, or has records that could not
// be read, is told with the count.
struct SParagraph {
  uint32_t id;
  unsigned count;       // for the "%u" texts; 0: the text alone
  uint32_t alsoId = 0;  // a text that follows it in the same paragraph
};

struct SVolumeCase {
  const char* name;
  void (*setUp)(SSampleBackupOptions& options);
  EVolumeLoad messages;
  EVolumeLoad pim;
  std::vector<SParagraph> paragraphs;
};

void Standard(SSampleBackupOptions& o) { testkit::UseStandardPimAndMessages(o); }
void CleanPim(SSampleBackupOptions& o) {
  testkit::SPimTable tasks{u"Tasks Database", 0, {{0x0020001F, testkit::kEdbText}}, {}, {}};
  tasks.records = {{{0x0020001F, testkit::PimText(u"fine")}}};
  o.pimVolume = testkit::BuildPimVolume({tasks});
}
void GarbagePim(SSampleBackupOptions& o) { o.pimVolume.assign(8192, 0x55); }
void Incomplete(SSampleBackupOptions& o) {
  testkit::UseStandardPimAndMessages(o);
  o.volumesIncomplete = true;
}
void OldDevice(SSampleBackupOptions& o) {
  testkit::UseStandardPimAndMessages(o);
  o.osMajor = 4;
}
void MessageStreamDamaged(SSampleBackupOptions& o) {
  testkit::UseStandardPimAndMessages(o);
  o.unreadableVolumeStream = 2;
}
void PimStreamDamaged(SSampleBackupOptions& o) {
  testkit::UseStandardPimAndMessages(o);
  o.unreadableVolumeStream = 3;
}
void RegistryValueWithoutPosition(SSampleBackupOptions& o) {
  o.registryValueWithoutPosition = true;
}
void NoIndexAndADamagedRecord(SSampleBackupOptions& o) {
  MessageStreamDamaged(o);
  o.itemIndex = false;
}
// The standard tables are speed dials, contacts, tasks, call log and
// appointments; the tasks' damaged record lies on the tasks' one page.
constexpr int kContactsTable = 1;
constexpr int kTasksTable = 2;
void TasksPageDamaged(SSampleBackupOptions& o) {
  testkit::UseStandardPimAndMessages(o);
  o.pimVolume = testkit::BuildPimVolumeWithDamagedPage(testkit::StandardPimTables(), kTasksTable);
}
void ContactsPageDamaged(SSampleBackupOptions& o) {
  testkit::UseStandardPimAndMessages(o);
  o.pimVolume = testkit::BuildPimVolumeWithDamagedPage(testkit::StandardPimTables(), kContactsTable);
}
void CatalogPageDamaged(SSampleBackupOptions& o) {
  testkit::UseStandardPimAndMessages(o);
  o.pimVolume = testkit::BuildPimVolumeWithDamagedPage(testkit::StandardPimTables(), -1);
}

const SVolumeCase kVolumeCases[] = {
    // The standard volumes hold damaged records on purpose: three of the
    // messages' records and one task.
    {"StandardVolumes",
     Standard,
     EVolumeLoad::Loaded,
     EVolumeLoad::Loaded,
     {{IDS_SMS_RECORDS_UNREADABLE, 3}, {IDS_PIM_RECORDS_UNREADABLE, 1}}},
    {"CleanPimWithoutMessages", CleanPim, EVolumeLoad::None, EVolumeLoad::Loaded, {}},
    {"PimVolumeThatDoesNotOpen",
     GarbagePim,
     EVolumeLoad::None,
     EVolumeLoad::Unreadable,
     {{IDS_PIM_VOLUME_UNREADABLE, 0}}},
    {"VolumesTheDeviceCouldNotRead",
     Incomplete,
     EVolumeLoad::Incomplete,
     EVolumeLoad::Incomplete,
     {{IDS_SMS_VOLUME_INCOMPLETE, 0}, {IDS_PIM_VOLUME_INCOMPLETE, 0}}},
    // Such devices keep their messages and PIM data elsewhere: nothing to tell.
    {"DeviceBeforeOs5", OldDevice, EVolumeLoad::None, EVolumeLoad::None, {}},
    // A page the volume cannot read takes its records with it, uncounted:
    // the loss is told without a number.
    {"TablePageThatCannotBeRead",
     TasksPageDamaged,
     EVolumeLoad::Loaded,
     EVolumeLoad::Loaded,
     {{IDS_SMS_RECORDS_UNREADABLE, 3}, {IDS_PIM_PART_UNREADABLE, 0}}},
    {"TablePageBesideARecordThatCannotBeRead",
     ContactsPageDamaged,
     EVolumeLoad::Loaded,
     EVolumeLoad::Loaded,
     {{IDS_SMS_RECORDS_UNREADABLE, 3}, {IDS_PIM_RECORDS_UNREADABLE, 1, IDS_PIM_PART_ALSO_UNREADABLE}}},
    // The volume whose record cannot be read is lost, not the other one.
    {"MessageVolumeRecordThatCannotBeRead",
     MessageStreamDamaged,
     EVolumeLoad::Unreadable,
     EVolumeLoad::Loaded,
     {{IDS_SMS_VOLUME_UNREADABLE, 0}, {IDS_PIM_RECORDS_UNREADABLE, 1}}},
    {"PimVolumeRecordThatCannotBeRead",
     PimStreamDamaged,
     EVolumeLoad::Loaded,
     EVolumeLoad::Unreadable,
     {{IDS_SMS_RECORDS_UNREADABLE, 3}, {IDS_PIM_VOLUME_UNREADABLE, 0}}},
    {"CatalogPageThatCannotBeRead",
     CatalogPageDamaged,
     EVolumeLoad::Loaded,
     EVolumeLoad::Loaded,
     {{IDS_SMS_RECORDS_UNREADABLE, 3}, {IDS_PIM_PART_UNREADABLE, 0}}},
    // A registry value the item index places nowhere is told, not passed over.
    {"RegistryValueTheIndexPlacesNowhere",
     RegistryValueWithoutPosition,
     EVolumeLoad::None,
     EVolumeLoad::None,
     {{IDS_REGISTRY_VALUES_UNREAD, 1}}},
    // Walking the streams for the registry, a damaged record costs what its
    // stream holds from there on, told, not the whole backup.
    {"NoIndexAndADamagedRecord",
     NoIndexAndADamagedRecord,
     EVolumeLoad::Unreadable,
     EVolumeLoad::Loaded,
     {{IDS_SMS_VOLUME_UNREADABLE, 0}, {IDS_PIM_RECORDS_UNREADABLE, 1}, {IDS_BACKUP_PART_UNREADABLE, 0}}},
};

void PrintTo(const SVolumeCase& c, std::ostream* os) { *os << c.name; }

class DocumentVolumeTest : public DocumentFailureTest, public testing::WithParamInterface<SVolumeCase> {};

TEST_P(DocumentVolumeTest, OpensAndTellsWhatOfItsVolumesCannotBeShown) {
  const SVolumeCase& c = GetParam();
  SSampleBackupOptions options;
  c.setUp(options);
  Load(options);
  EXPECT_TRUE(doc.IsOpen());
  EXPECT_EQ(doc.cedbLoad, c.messages);
  EXPECT_EQ(doc.edbLoad, c.pim);
  CSmsReader sms;
  CPimReader pim;
  SVolumeProblems problems;
  ASSERT_TRUE(RefillReaders(doc, true, true, sms, pim, problems));
  std::u16string expected;
  for (const SParagraph& p : c.paragraphs) {
    if (!expected.empty()) expected += u"\n\n";
    expected += p.count ? Formatted(p.id, p.count) : Text(p.id);
    if (p.alsoId != 0) expected += u" " + Text(p.alsoId);
  }
  EXPECT_EQ(std::u16string(DescribeVolumeProblems(problems).GetString()), expected);
  // What could be read is shown as ever.
  if (c.pim == EVolumeLoad::Loaded && c.setUp != TasksPageDamaged && c.setUp != CatalogPageDamaged) {
    EXPECT_GT(pim.m_tasks.count, 0);
  }
  if (c.messages == EVolumeLoad::Loaded) {
    EXPECT_GT(sms.m_messages.count, 0);
  }
  // The registry (in its own stream) is whole whatever the other streams hold.
  EXPECT_NE(doc.registryTree.GetRoot().FindPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Velmora\\Counter")),
            nullptr);
  // Close forgets what the load made of the volumes.
  doc.Close();
  EXPECT_EQ(doc.cedbLoad, EVolumeLoad::None);
  EXPECT_EQ(doc.edbLoad, EVolumeLoad::None);
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentVolumeTest, testing::ValuesIn(kVolumeCases),
                         [](const testing::TestParamInfo<SVolumeCase>& info) { return std::string(info.param.name); });

}  // namespace
