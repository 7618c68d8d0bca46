// The tree and list models for a backup made by testkit, the Extract and
// context-menu decision table, and the texts of the list's cells.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/index_records.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "testkit/archive_writer.h"
#include "testkit/backup_builder.h"
#include "testkit/sample_backup.h"
#include "viewer/actions.h"
#include "viewer/cell_text.h"
#include "viewer/document_core.h"
#include "viewer/list_model.h"
#include "viewer/tests/viewer_test_util.h"
#include "viewer/time_text.h"
#include "viewer/tree_model.h"

namespace {

using viewer_test::CTempFolder;

// Makes a copy that gtest can compare by content.
std::u16string S(const CString& text) { return std::u16string(text.GetString()); }
// Looks the text up by its resource id, so expectations follow the string table and don't repeat
// its wording.
std::u16string Text(uint32_t id) { return S(LoadLocalizedString(id)); }

// Gives the first column of the list, top to bottom, which is enough to check the sort order.
std::vector<std::u16string> RowTexts(const SListContent& content) {
  std::vector<std::u16string> texts;
  for (const SListRow& row : content.rows) texts.push_back(S(row.text));
  return texts;
}

// Gives the columns after the first: the first is held in the row's text, so a file row with three
// columns has two cells, size and date.
std::vector<std::u16string> Cells(const SListRow& row) {
  std::vector<std::u16string> cells;
  for (const CString& cell : row.cells) cells.push_back(S(cell));
  return cells;
}

// A backup opened and loaded as the viewer does, with both readers filled.
class TreeListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    viewer_test::UseViewerStrings();
    ASSERT_TRUE(folder.ok());
  }
  void TearDown() override { viewer_test::ForgetViewerStrings(); }

  // Takes the bytes of a whole backup, writes them to a file and fills the document and both
  // readers from it. Messages are read from one volume, cedbVolume, and the PIM records from the
  // other, edbVolume, so the load job has to run before either reader.
  void Open(const std::vector<uint8_t>& bytes) {
    const std::u16string path = folder.Sub(u"model.qorbkp");
    // Closes a document left from an earlier call before its file is written again under the same
    // name.
    doc.Close();
    ASSERT_TRUE(viewer_test::WriteFileBytes(path, bytes));
    ASSERT_TRUE(doc.OpenArchive(CString(path.c_str()), nullptr).ok);
    ASSERT_TRUE(doc.RunJob(CFileInfoCore::MakeLoadJob()));
    // Set before the folders are loaded and linked; the message folder test expects a folder under
    // this very name.
    sms.SetRepairedItemsName(LoadLocalizedString(IDS_REPAIRED_ITEMS));
    const uint32_t account = sms.FindSmsFolderId(doc.cedbVolume);
    // An id of 0 means that no message account was found; the message reader then stays empty and
    // the PIM records are still loaded.
    if (account != 0) {
      sms.LoadFolders(doc.cedbVolume, account);
      sms.LinkFolders();
      sms.LoadMessages(doc.cedbVolume, account);
    }
    pim.LoadSpeedDial(doc.edbVolume);
    pim.LoadContacts(doc.edbVolume);
    pim.LoadTasks(doc.edbVolume);
    pim.LoadCallLog(doc.edbVolume);
    pim.LoadAppointments(doc.edbVolume);
  }
  // Opens the sample on which most tests of this fixture rely. Their expected names, counts and
  // icons depend on its content, so a change to the sample shows up in several of them.
  void OpenFullSample() {
    testkit::SSampleBackupOptions options;
    testkit::UseStandardPimAndMessages(options);
    Open(testkit::BuildSampleBackup(options));
  }
  // Tries the path among the files first and then in the registry, so one helper serves both kinds
  // of list. The check is an EXPECT because the function returns a value.
  SListContent ListOf(const char16_t* path) {
    const CItemsList::CTreeItem* folder = doc.items.FindFilesFolder(path);
    if (!folder) folder = doc.items.FindRegistryFolder(path);
    EXPECT_NE(folder, nullptr) << std::string(path, path + std::char_traits<char16_t>::length(path));
    return BuildFolderList(folder, doc.registryTree);
  }

  // Declared before the document and therefore destroyed after it, so the temporary folder
  // outlives the document opened from it.
  CTempFolder folder;
  CFileInfoCore doc;
  CSmsReader sms;
  CPimReader pim;
};

// The sample has content of all four kinds, so every root is present and the order can be checked
// by index.
TEST_F(TreeListModelTest, RootsComeInTheirOrderWithTheirTextsAndImages) {
  OpenFullSample();
  const std::vector<STreeRoot> roots = BuildTreeRoots(doc.items, false, sms, pim);
  const struct {
    ETreeRootKind kind;
    uint32_t text;
    int image;
  } expected[] = {{ETreeRootKind::Files, IDS_TREE_FILES, kTreeImageFiles},
                  {ETreeRootKind::Registry, IDS_TREE_REGISTRY, kTreeImageRegistry},
                  {ETreeRootKind::Messages, IDS_TREE_MESSAGES, kTreeImageMessages},
                  {ETreeRootKind::Pim, IDS_TREE_PIM, kTreeImagePim}};
  // Stops the test on a wrong count, since the loop indexes the expected table by the number of
  // roots found.
  ASSERT_EQ(roots.size(), std::size(expected));
  for (size_t i = 0; i < roots.size(); ++i) {
    EXPECT_EQ(roots[i].kind, expected[i].kind) << i;
    EXPECT_EQ(S(roots[i].text), Text(expected[i].text)) << i;
    EXPECT_EQ(roots[i].image, expected[i].image) << i;
    EXPECT_TRUE(roots[i].expand) << i;
  }
  // One level of folders, each waiting for its expansion when it has more.
  ASSERT_EQ(roots[0].nodes.size(), 2u);
  EXPECT_EQ(S(roots[0].nodes[0].text), u"My Documents");
  // My Documents has the subfolder Photos and so gets a placeholder; Windows has no subfolder and
  // gets none.
  EXPECT_TRUE(roots[0].nodes[0].placeholder);
  EXPECT_EQ(S(roots[0].nodes[1].text), u"Windows");
  EXPECT_FALSE(roots[0].nodes[1].placeholder);
  std::vector<std::u16string> categories;
  for (const STreeNode& node : roots[3].nodes) categories.push_back(S(node.text));
  EXPECT_EQ(categories, (std::vector<std::u16string>{u"Contacts", u"Tasks", u"Appointments", u"Call Log",
                                                     u"Speed Dial"}));
  // The parameter of a PIM node is its category, the same value that BuildListFor takes to choose
  // the list.
  EXPECT_EQ(roots[3].nodes[0].param, PIM_CATEGORY_CONTACTS);
  EXPECT_EQ(roots[3].nodes[4].param, PIM_CATEGORY_SPEED_DIAL);
}

// An empty item list and readers that loaded nothing leave no root to show, so a single one of
// kind None carries the text instead. Selecting it must lead to a list without a mode.
TEST_F(TreeListModelTest, StandaloneVolumeWithoutContentShowsOnlyNoItems) {
  CItemsList items;
  const std::vector<STreeRoot> roots = BuildTreeRoots(items, true, sms, pim);
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0].kind, ETreeRootKind::None);
  EXPECT_EQ(S(roots[0].text), Text(IDS_TREE_NO_ITEMS));
  EXPECT_TRUE(roots[0].nodes.empty());
  EXPECT_EQ(BuildListFor({ETreeRootKind::None, true, 0}, items, doc.registryTree, pim).mode, LIST_MODE_NONE);
}

TEST_F(TreeListModelTest, LazyFolderGivesItsChildrenOneLevelDeep) {
  OpenFullSample();
  // Takes the first child and walks along its siblings, so the caller passes the child and not the
  // folder being expanded.
  const std::vector<STreeNode> nodes =
      BuildFolderNodes(doc.items.FindFilesFolder(u"\\My Documents")->GetFirstChild());
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(S(nodes[0].text), u"Photos");
  EXPECT_FALSE(nodes[0].placeholder);
  // The parameter is the address of the folder in the item list. Nodes are therefore usable only
  // as long as that list exists.
  EXPECT_EQ(nodes[0].param, reinterpret_cast<intptr_t>(doc.items.FindFilesFolder(u"\\My Documents\\Photos")));
}

// Folders that can't be reached from the root, such as the one that is its own parent, the two
// that form a cycle and the orphan, must still be shown, each at the top level and once.
TEST_F(TreeListModelTest, MessageFoldersReplaceTheRootAndShowUnreachedFoldersAtTheTop) {
  OpenFullSample();
  const std::vector<STreeNode> nodes = BuildSmsFolderNodes(sms);
  std::vector<std::u16string> shown;
  // The parent is an index into the same vector, negative at the top. Each name is prefixed with
  // its direct parent, which makes the nesting visible in a flat list: Archive under Inbox reads
  // Inbox/Archive.
  for (const STreeNode& node : nodes)
    shown.push_back((node.parent < 0 ? u"" : S(nodes[size_t(node.parent)].text) + u"/") + S(node.text));
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"Inbox", u"Inbox/Archive", u"Outbox", u"Sent Items",
                                                u"Deleted Items", u"Drafts", Text(IDS_REPAIRED_ITEMS), u"Self",
                                                u"Cycle A", u"Cycle B", u"Orphan"}));
}

TEST_F(TreeListModelTest, FolderRowsComeFirstWithTheirIcons) {
  OpenFullSample();
  const SListContent list = ListOf(u"\\My Documents");
  EXPECT_EQ(list.mode, LIST_MODE_FILES);
  EXPECT_EQ(RowTexts(list), (std::vector<std::u16string>{u"Photos", u"notes.txt", u"report.doc"}));
  EXPECT_EQ(list.rows[0].param, reinterpret_cast<intptr_t>(doc.items.FindFilesFolder(u"\\My Documents\\Photos")));
  // A folder row has no file name to take an icon from, so it uses "." with the directory
  // attribute; a file row uses its extension, dot included.
  EXPECT_EQ(S(list.rows[0].iconName), u".");
  EXPECT_EQ(list.rows[0].iconAttributes, kFileAttributeDirectory);
  EXPECT_TRUE(list.rows[0].cells.empty());
  EXPECT_EQ(S(list.rows[1].iconName), u".txt");
  EXPECT_EQ(Cells(list.rows[2])[0], u"2.93 KB");
}

// The testkit's default last-write time, 2015-10-06 06:26:57 UTC, in the
// tests' time zone (Europe/Berlin, summer time) and the English formats.
constexpr const char16_t* kDefaultLastWriteText = u"10/6/2015 8:26:57 AM";

// Builds rows straight from entries, without a backup, to reach values that the sample doesn't
// have.
TEST(EntryRowTest, DirectoriesHaveNoSizeAndBigFilesTheirWholeSize) {
  viewer_test::UseViewerStrings();
  testkit::SFindData directory;
  directory.attributes = kFileAttributeDirectory;
  // A size is stored on purpose: the row must leave the size cell empty because of the attribute,
  // not because the size is 0.
  directory.size = 5000;
  testkit::SFindData big;
  // Five times 2^30. The low 32 bits alone are 0x40000000 and would show 1.00 GB, so the text
  // proves that the high half is used.
  big.size = 0x140000000ull;
  big.lastWrite = 0;
  const CRegTree registry;
  const struct {
    testkit::SFindData find;
    std::vector<std::u16string> cells;
  } cases[] = {{directory, {u"", kDefaultLastWriteText}}, {big, {u"5.00 GB", u""}}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = testkit::FindDataBytes(c.find);
    const CItemsList::CDirectoryEntryItem entry(u"name", 4, bytes.data());
    const SListRow row = BuildEntryRow(&entry, LIST_MODE_FILES, registry);
    EXPECT_EQ(Cells(row), c.cells);
    EXPECT_EQ(row.iconAttributes, c.find.attributes);
    EXPECT_EQ(S(row.iconName), u"");
  }
  // A volume entry has a size but no date, so its second cell is empty. It also has no attributes
  // of its own and gets the normal ones for its icon.
  const CItemsList::CVolumeEntryItem volume(u"pim.vol", 7, 2048);
  const SListRow row = BuildEntryRow(&volume, LIST_MODE_FILES, registry);
  EXPECT_EQ(Cells(row), (std::vector<std::u16string>{u"2.00 KB", u""}));
  EXPECT_EQ(row.iconAttributes, kFileAttributeNormal);
  EXPECT_EQ(S(row.iconName), u".vol");
  viewer_test::ForgetViewerStrings();
}

TEST_F(TreeListModelTest, NamesSortWithoutCaseAndTimeZeroShowsNoDate) {
  testkit::CBackupBuilder b;
  b.BeginDirectory(3, u"\\Mix");
  b.AddFile(3, u"c", {1});
  b.AddFile(3, u"B", {1, 2});
  testkit::SFindData undated;
  undated.lastWrite = 0;
  // The file goes into the volume first, because the index entry needs the position returned here.
  // AddFile is not used, since this file needs its own find data with a last-write time of 0.
  const uint32_t position = b.Volume(3).FileEntry(undated, u"a", {});
  b.Index(3).File(u"a", testkit::FindDataBytes(undated), position);
  // Gives the directory an entry for Zed in addition to the folder made below; the list must still
  // show Zed once, as a folder.
  b.AddSubdirectory(3, u"Zed");
  b.EndDirectory(3);
  // Created in an order that is not the sorted one, so the expected order can't come from the
  // order of the index.
  for (const char16_t* name : {u"\\Mix\\Zed", u"\\Mix\\alpha", u"\\Mix\\Beta"}) {
    b.BeginDirectory(3, name);
    b.EndDirectory(3);
  }
  testkit::CArchiveWriter writer;
  testkit::SMetainformation meta;
  b.AddTo(writer, meta);
  Open(writer.Build().bytes);
  const SListContent list = ListOf(u"\\Mix");
  // Folders and files are sorted separately, folders first, both without regard to case. A plain
  // comparison of character codes would put Zed before alpha and B before a.
  EXPECT_EQ(RowTexts(list), (std::vector<std::u16string>{u"alpha", u"Beta", u"Zed", u"a", u"B", u"c"}));
  EXPECT_EQ(Cells(list.rows[3]), (std::vector<std::u16string>{u"0 bytes", u""}));
  const testkit::SFindData dated;
  EXPECT_EQ(Cells(list.rows[4]), (std::vector<std::u16string>{u"2 bytes", kDefaultLastWriteText}));
  std::vector<std::u16string> tree;
  // The tree must sort its folders the same way as the list does.
  for (const STreeNode& node : BuildFolderNodes(doc.items.FindFilesFolder(u"\\Mix")->GetFirstChild()))
    tree.push_back(S(node.text));
  EXPECT_EQ(tree, (std::vector<std::u16string>{u"alpha", u"Beta", u"Zed"}));
}

// Counter is the name of both a subkey and a value here. The first row is the subkey as a folder,
// with no cells; the second is the value with its type and data.
TEST_F(TreeListModelTest, OnlyValueRowsShowRegistryData) {
  OpenFullSample();
  const SListContent list = ListOf(u"\\REG:\\HKEY_LOCAL_MACHINE\\Software\\Velmora");
  EXPECT_EQ(list.mode, LIST_MODE_REGISTRY);
  ASSERT_EQ(RowTexts(list), (std::vector<std::u16string>{u"Counter", u"Counter", u"Language"}));
  EXPECT_EQ(list.rows[0].image, kListImageRegFolder);
  EXPECT_TRUE(list.rows[0].cells.empty());
  EXPECT_EQ(Cells(list.rows[1]), (std::vector<std::u16string>{u"REG_DWORD", u"0x00000007 (7)"}));
  EXPECT_EQ(Cells(list.rows[2]), (std::vector<std::u16string>{u"REG_SZ", u"en"}));
  EXPECT_EQ(list.rows[2].image, kListImageRegEntry);
  // The subkey "Counter" of the same key is not looked up among the values.
  int keys = 0;
  // Key entries don't appear as rows of their own in the list above, so they are picked out of the
  // item list by type. That check also makes the cast below valid.
  for (int i = 0; i < doc.items.GetItemCount(); ++i) {
    const auto* item = doc.items.GetItem(i);
    if (item->GetType() != ITEM_REG_KEY) continue;
    const auto* key = static_cast<const CItemsList::CTreeEntryItem*>(item);
    ASSERT_EQ(S(key->GetName()), u"Counter");
    ASSERT_NE(key->GetOwner(), nullptr);
    const SListRow row = BuildEntryRow(key, LIST_MODE_REGISTRY, doc.registryTree);
    // Finding the type or data of the value Counter here would mean that the name alone was used
    // for the lookup.
    EXPECT_EQ(Cells(row), (std::vector<std::u16string>{u"", u""}));
    EXPECT_EQ(row.image, kListImageRegEntry);
    ++keys;
  }
  // Makes sure that the loop met its one key; without this the test would also pass if there were
  // none.
  EXPECT_EQ(keys, 1);
}

// The flag marks a top-level node, for which the parameter has no use. Other nodes give a folder
// address or a PIM category in it. A files node that is not at the top and has a parameter of 0
// stands for no folder, and it gives an empty list without a mode.
TEST_F(TreeListModelTest, TopLevelNodesListTheirRootsOrNothing) {
  OpenFullSample();
  const struct {
    STreeItemRef item;
    int mode;
    size_t rows;
  } cases[] = {
      {{ETreeRootKind::Files, true, 0}, LIST_MODE_FILES, 4},
      {{ETreeRootKind::Registry, true, 0}, LIST_MODE_REGISTRY, 2},
      {{ETreeRootKind::Messages, true, 0}, LIST_MODE_SMS, 0},
      {{ETreeRootKind::Pim, true, 0}, LIST_MODE_NONE, 0},
      {{ETreeRootKind::Pim, false, PIM_CATEGORY_CALL_LOG}, LIST_MODE_CALL_LOG, 3},
      {{ETreeRootKind::Files, false, 0}, LIST_MODE_NONE, 0},
  };
  for (const auto& c : cases) {
    const SListContent list = BuildListFor(c.item, doc.items, doc.registryTree, pim);
    EXPECT_EQ(list.mode, c.mode) << int(c.item.root);
    EXPECT_EQ(list.rows.size(), c.rows) << int(c.item.root);
  }
  const SListContent files = BuildListFor({ETreeRootKind::Files, true, 0}, doc.items, doc.registryTree, pim);
  // Folders first, then the volumes that lie directly in the root: four rows in all.
  EXPECT_EQ(RowTexts(files), (std::vector<std::u16string>{u"My Documents", u"Windows", u"cemail.vol", u"pim.vol"}));
}

// The weights don't have to add up to 100: the files columns make 90 and the contacts columns 140.
// Mode 99 doesn't exist and must behave like the empty mode.
TEST(ListColumnsTest, EveryModeHasItsColumns) {
  const struct {
    int mode;
    std::vector<uint32_t> headers;
    std::vector<int> weights;
    bool grid;
  } cases[] = {
      {LIST_MODE_NONE, {}, {}, false},
      {LIST_MODE_FILES, {IDS_COL_FILE_NAME, IDS_COL_SIZE, IDS_COL_MODIFIED}, {40, 20, 30}, false},
      {LIST_MODE_REGISTRY, {IDS_COL_REG_NAME, IDS_COL_REG_TYPE, IDS_COL_REG_VALUE}, {40, 20, 30}, false},
      {LIST_MODE_SMS, {IDS_COL_SMS_TEXT, IDS_COL_SMS_ADDRESS}, {50, 40}, false},
      {LIST_MODE_SPEED_DIAL, {IDS_COL_SPEED_DIAL_NAME, IDS_COL_SPEED_DIAL_INDEX, IDS_COL_SPEED_DIAL_NUMBER}, {50, 5, 40},
       true},
      {LIST_MODE_CONTACTS,
       {IDS_COL_CONTACT_NAME, IDS_COL_CONTACT_MOBILE, IDS_COL_CONTACT_BUSINESS, IDS_COL_CONTACT_HOME},
       {50, 30, 30, 30},
       true},
      {LIST_MODE_TASKS, {IDS_COL_TASK_SUBJECT, IDS_COL_TASK_STATUS}, {70, 20}, true},
      {LIST_MODE_CALL_LOG, {IDS_COL_CALL_PHONE, IDS_COL_CALL_NAME, IDS_COL_CALL_START, IDS_COL_CALL_DURATION},
       {30, 20, 25, 15},
       true},
      {LIST_MODE_APPOINTMENTS, {IDS_COL_APPT_SUBJECT, IDS_COL_APPT_LOCATION, IDS_COL_APPT_STARTS, IDS_COL_APPT_ENDS},
       {30, 20, 20, 20},
       true},
      {99, {}, {}, false},
  };
  for (const auto& c : cases) {
    // Starts at -1 so that a call which leaves the count unset for an unknown mode fails the size
    // check, as 0 is expected there.
    int count = -1;
    const SListColumn* columns = GetListColumns(c.mode, &count);
    ASSERT_EQ(size_t(count), c.headers.size()) << c.mode;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(columns[i].headerId, c.headers[size_t(i)]) << c.mode;
      EXPECT_EQ(columns[i].weight, c.weights[size_t(i)]) << c.mode;
      // Right alignment belongs to the size column of the files list; every other column in the
      // table is expected without it.
      EXPECT_EQ(columns[i].alignRight, c.mode == LIST_MODE_FILES && i == 1) << c.mode;
    }
    EXPECT_EQ(ListModeHasGridLines(c.mode), c.grid) << c.mode;
  }
}

// Sort orders and cells of the message and PIM lists, from records made
// here so that every order is visible.
class ListOrderTest : public ::testing::Test {
 protected:
  void SetUp() override { viewer_test::UseViewerStrings(); }
  void TearDown() override { viewer_test::ForgetViewerStrings(); }
  CPimReader pim;
};

TEST_F(ListOrderTest, MessagesAreListedNewestSentFirst) {
  CSmsReader::CSmsMsg old, newest, empty;
  old.m_text = u"old";
  old.m_sent = 100;
  old.m_address = u"+1";
  old.m_flags = 1;
  // The line break must not reach the single-line cell. Carriage return and line feed each become
  // a space, which is why two spaces are expected.
  newest.m_text = u"new\r\nline";
  newest.m_sent = 300;
  empty.m_sent = 200;
  CSmsReader::CSmsFolder folder;
  for (CSmsReader::CSmsMsg* m : {&old, &newest, &empty}) folder.m_messages.Add(m);
  const SListContent list = BuildSmsList(&folder);
  EXPECT_EQ(list.mode, LIST_MODE_SMS);
  // The sent times are 300, 200 and 100, and the messages were added in a different order. The
  // message without text gets the placeholder, and so does its missing address.
  EXPECT_EQ(RowTexts(list), (std::vector<std::u16string>{u"new  line", Text(IDS_EMPTY_TEXT), u"old"}));
  EXPECT_EQ(Cells(list.rows[1]), std::vector<std::u16string>{Text(IDS_EMPTY_TEXT)});
  EXPECT_EQ(Cells(list.rows[2]), std::vector<std::u16string>{u"+1"});
  // The first flag bit set gives the read image; the newest message has no flags and shows as
  // unread.
  EXPECT_EQ(list.rows[2].image, kListImageSmsRead);
  EXPECT_EQ(list.rows[0].image, kListImageSmsUnread);
  // A null folder is accepted and gives a list without rows.
  EXPECT_TRUE(BuildSmsList(nullptr).rows.empty());
}

TEST_F(ListOrderTest, TasksSortBySubjectAndShowTheirStatus) {
  // A task is completed if its flag is set or if it has a real completion time. D has just the
  // flag and c just the time; A holds the "no date" value, which must not count as a time.
  const struct {
    const char16_t* subject;
    bool complete;
    uint64_t completedOn;
  } tasks[] = {{u"b", false, 0}, {u"", false, 0}, {u"A", false, kNoDateFileTime}, {u"c", false, 133540992000000000ull},
               {u"D", true, 0}};
  for (const auto& t : tasks) {
    auto* task = new CPimReader::CTask();
    task->m_subject = t.subject;
    task->m_complete = t.complete;
    task->m_completedOn = t.completedOn;
    pim.m_tasks.Add(task);
  }
  // A null record must be skipped: six entries give five rows.
  pim.m_tasks.Add(nullptr);
  const SListContent list = BuildPimList(PIM_CATEGORY_TASKS, pim);
  EXPECT_EQ(list.mode, LIST_MODE_TASKS);
  // Subjects are compared without regard to case, so b stands between A and c, and the task
  // without a subject comes first.
  EXPECT_EQ(RowTexts(list), (std::vector<std::u16string>{Text(IDS_UNNAMED), u"A", u"b", u"c", u"D"}));
  std::vector<std::u16string> status;
  for (const SListRow& row : list.rows) status.push_back(Cells(row)[0]);
  const std::u16string active = Text(IDS_TASK_ACTIVE), done = Text(IDS_TASK_COMPLETED);
  EXPECT_EQ(status, (std::vector<std::u16string>{active, active, active, done, done}));
}

TEST_F(ListOrderTest, CallsAndAppointmentsSortByRecordId) {
  // The ids are added out of order and compared as unsigned numbers: 0x40000001, 0x40000003,
  // 0x80000001. A signed comparison would see the last one as negative and put it first.
  for (uint32_t id : {0x40000003u, 0x80000001u, 0x40000001u}) {
    auto* call = new CPimReader::CCallLogItem();
    call->m_recordId = id;
    call->m_flags = id == 0x80000001u ? CPimReader::CCallLogItem::kIncoming : 0;
    if (id == 0x40000001u) call->m_number = u"+4930111";
    pim.m_callLog.Add(call);
    auto* appointment = new CPimReader::CAppointment();
    appointment->m_recordId = id;
    appointment->m_subject = id == 0x40000003u ? u"Third" : u"";
    pim.m_appointments.Add(appointment);
  }
  const SListContent calls = BuildPimList(PIM_CATEGORY_CALL_LOG, pim);
  const std::u16string unknown = Text(IDS_UNKNOWN);
  EXPECT_EQ(RowTexts(calls), (std::vector<std::u16string>{u"+4930111", unknown, unknown}));
  // Row 1 is id 0x40000003 with no flags, which shows as a missed call; row 2 is 0x80000001 with
  // the incoming flag.
  EXPECT_EQ(calls.rows[1].image, kListImageCallMissed);
  EXPECT_EQ(calls.rows[2].image, kListImageCallIncoming);
  EXPECT_EQ(Cells(calls.rows[0])[0], unknown);
  const SListContent appointments = BuildPimList(PIM_CATEGORY_APPOINTMENTS, pim);
  EXPECT_EQ(RowTexts(appointments), (std::vector<std::u16string>{Text(IDS_UNNAMED), u"Third", Text(IDS_UNNAMED)}));
  // The row carries the address of its record. The third row belongs to 0x80000001, which was
  // added second and so sits at index 1.
  EXPECT_EQ(appointments.rows[2].param, reinterpret_cast<intptr_t>(pim.m_appointments.data[1]));
}

TEST_F(ListOrderTest, SpeedDialsKeepTheReaderOrderWithTheirFullIndex) {
  // The second index has all 32 bits set and must be printed as 4294967295; a signed format would
  // give -1.
  for (uint32_t index : {7u, 0xFFFFFFFFu}) {
    auto* dial = new CPimReader::CSpeedDial();
    dial->m_index = index;
    dial->m_number = u"+49";
    if (index == 7) dial->m_name = u"Home";
    pim.m_speedDials.Add(dial);
  }
  const SListContent list = BuildPimList(PIM_CATEGORY_SPEED_DIAL, pim);
  EXPECT_EQ(list.mode, LIST_MODE_SPEED_DIAL);
  EXPECT_TRUE(list.autosizeColumn1);
  EXPECT_EQ(RowTexts(list), (std::vector<std::u16string>{u"Home", Text(IDS_UNNAMED)}));
  EXPECT_EQ(Cells(list.rows[1]), (std::vector<std::u16string>{u"4294967295", u"+49"}));
  EXPECT_EQ(list.rows[0].image, kListImageSpeedDial);
}

// Two contacts of the sample have no name to sort by. They are kept and not merged, shown with the
// same placeholder, and placed before the named one.
TEST_F(TreeListModelTest, ContactsWithoutFileAsAreUnnamedAndSortFirst) {
  OpenFullSample();
  const SListContent list = BuildPimList(PIM_CATEGORY_CONTACTS, pim);
  EXPECT_EQ(list.mode, LIST_MODE_CONTACTS);
  const std::u16string unnamed = Text(IDS_UNNAMED);
  EXPECT_EQ(RowTexts(list), (std::vector<std::u16string>{unnamed, unnamed, u"Berg, Anna"}));
  EXPECT_EQ(Cells(list.rows[2]), (std::vector<std::u16string>{u"+49171555", u"", u""}));
  EXPECT_EQ(list.rows[2].image, kListImageFlaggedContact);
  EXPECT_EQ(list.rows[0].image, kListImageContact);
}

// The cells follow the same rules as the summary text. The size 0x100000000 has 32 zero bits at
// its low end, so code that kept just those would show 0 bytes.
TEST(CellTextTest, FileSizes) {
  viewer_test::UseViewerStrings();
  const struct {
    uint64_t size;
    const char16_t* text;
  } cases[] = {{0, u"0 bytes"},           {1023, u"1023 bytes"},       {1024, u"1.00 KB"},
               {1048575, u"1024.00 KB"},  {1048576, u"1.00 MB"},       {0xFFFFFFFFull, u"4.00 GB"},
               {0x140000000ull, u"5.00 GB"}, {0x100000000ull, u"4.00 GB"}};
  for (const auto& c : cases) EXPECT_EQ(S(FormatFileSize(c.size)), c.text) << c.size;
  viewer_test::ForgetViewerStrings();
}

// Types without a name are shown in hex, padded to at least four digits with capital letters: 11
// gives 0x000B, and 0x12345 keeps all of its five digits. The names have gaps, as 5 and 6 show.
TEST(CellTextTest, RegistryTypeNames) {
  const struct {
    uint32_t type;
    const char16_t* text;
  } cases[] = {{0, u"REG_NONE"},  {1, u"REG_SZ"},    {2, u"REG_EXPAND_SZ"}, {3, u"REG_BINARY"},
               {4, u"REG_DWORD"}, {5, u"0x0005"},    {6, u"0x0006"},        {7, u"REG_MULTI_SZ"},
               {11, u"0x000B"},   {0x12345, u"0x12345"}};
  for (const auto& c : cases) EXPECT_EQ(S(GetRegistryTypeName(c.type)), c.text) << c.type;
}

TEST(CellTextTest, RegistryValues) {
  std::vector<uint8_t> seventeen;
  // Bytes 0 to 15 run from 00 to FF in steps of 0x11. The last one would be 0x110 and is cut to
  // 0x10; it must not be seen, since the text ends after 16 bytes with dots.
  for (uint8_t i = 0; i < 17; ++i) seventeen.push_back(uint8_t(i * 0x11));
  const struct {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> data;
    const char16_t* text;
  } cases[] = {
      {"dword", 4, {0x10, 0, 0, 0}, u"0x00000010 (16)"},
      {"large dword", 4, {0xFF, 0xFF, 0xFF, 0xFF}, u"0xffffffff (4294967295)"},
      {"short dword", 4, {0x10, 0}, u"10 00"},
      {"long dword", 4, {1, 2, 3, 4, 5}, u"01 02 03 04 05"},
      {"17-byte binary", 3, seventeen,
       u"00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF..."},
      {"16-byte binary", 3, std::vector<uint8_t>(16, 0xAB),
       u"AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB"},
      {"empty binary", 3, {}, u""},
      {"string", 1, {'e', 0, 'n', 0, 0, 0, 'x', 0}, u"en"},
      {"string with odd byte", 2, {'a', 0, 'b', 0, 'c'}, u"ab"},
      {"string without zero", 1, {'a', 0, 'b', 0}, u"ab"},
      {"multi string", 7, {'o', 0, 'n', 0, 'e', 0, 0, 0, 't', 0, 'w', 0, 'o', 0, 0, 0, 0, 0}, u"one..."},
      {"type 5", 5, {1, 2}, u"01 02"},
  };
  for (const auto& c : cases) {
    CJyxBinaryBuffer data;
    // Also run with size 0 for the empty binary, which must succeed and give an empty text.
    ASSERT_TRUE(data.SetSize(c.data.size()));
    for (size_t i = 0; i < c.data.size(); ++i) data.data[i] = c.data[i];
    EXPECT_EQ(S(FormatRegistryValue(data, c.type)), c.text) << c.name;
  }
}

// One table checks two results that belong together: the command for Extract and the context menu
// of the same item. A 0 means no command or no menu, and one can be missing without the other:
// appointments have a menu but no command.
TEST(FocusActionTest, ExtractAndMenusFollowTheFocusedItem) {
  using F = EActionFocus;
  using R = ETreeRootKind;
  // A parameter of 0 is the top node of its root. For registry and messages any other value means
  // a folder below it, so the table simply uses 1; for PIM it is the category.
  auto tree = [](R root, intptr_t param, bool index = true) {
    SActionContext c;
    c.focus = F::Tree;
    c.treeRoot = root;
    c.treeParam = param;
    c.hasItemIndex = index;
    return c;
  };
  // Leaves the item index at its default, so the results for list rows must not depend on it.
  auto list = [](int mode, bool row, uint32_t type = 0) {
    SActionContext c;
    c.focus = F::List;
    c.listMode = mode;
    c.hasRow = row;
    c.rowItemType = type;
    return c;
  };
  // Without an item index the files and registry nodes keep their menus but lose the command. The
  // "no row" case passes a file type on purpose, to show that a missing row outweighs the type.
  // Registry folders can be exported from the list, but single keys and values can't.
  const struct {
    const char* name;
    SActionContext context;
    uint32_t command;
    uint32_t menu;
  } cases[] = {
      {"files node", tree(R::Files, 0), ID_TREE_EXTRACT, IDR_MENU_TREE_FILES},
      {"files without index", tree(R::Files, 0, false), 0, IDR_MENU_TREE_FILES},
      {"registry without index", tree(R::Registry, 1, false), 0, IDR_MENU_TREE_REGISTRY},
      {"registry folder", tree(R::Registry, 1), ID_TREE_EXPORT, IDR_MENU_TREE_REGISTRY},
      {"messages node", tree(R::Messages, 0), 0, 0},
      {"message folder", tree(R::Messages, 1), ID_EXPORT_SMS_CSV, IDR_MENU_SMS_FOLDER},
      {"PIM node", tree(R::Pim, 0), 0, 0},
      {"contacts", tree(R::Pim, PIM_CATEGORY_CONTACTS), ID_EXPORT_CONTACTS_CSV, IDR_MENU_CONTACTS},
      {"appointments", tree(R::Pim, PIM_CATEGORY_APPOINTMENTS), 0, IDR_MENU_APPOINTMENTS},
      {"tasks", tree(R::Pim, PIM_CATEGORY_TASKS), 0, 0},
      {"speed dial", tree(R::Pim, PIM_CATEGORY_SPEED_DIAL), 0, 0},
      {"call log", tree(R::Pim, PIM_CATEGORY_CALL_LOG), 0, 0},
      {"no items", tree(R::None, 0), 0, 0},
      {"folder row", list(LIST_MODE_FILES, true, ITEM_FOLDER), ID_LIST_EXTRACT, IDR_MENU_LIST_FILES},
      {"file row", list(LIST_MODE_FILES, true, ITEM_FILE), ID_LIST_EXTRACT, IDR_MENU_LIST_FILES},
      {"volume row", list(LIST_MODE_FILES, true, ITEM_VOLUME), ID_LIST_EXTRACT, IDR_MENU_LIST_FILES},
      {"registry folder row", list(LIST_MODE_REGISTRY, true, ITEM_REG_FOLDER), ID_LIST_EXPORT,
       IDR_MENU_LIST_REGISTRY},
      {"registry key row", list(LIST_MODE_REGISTRY, true, ITEM_REG_KEY), 0, 0},
      {"registry value row", list(LIST_MODE_REGISTRY, true, ITEM_REG_VALUE), 0, 0},
      {"no row", list(LIST_MODE_FILES, false, ITEM_FILE), 0, 0},
      {"message row", list(LIST_MODE_SMS, true), ID_EXPORT_SMS_EML, IDR_MENU_SMS},
      {"contact row", list(LIST_MODE_CONTACTS, true), ID_EXPORT_CONTACT_VCARD, IDR_MENU_CONTACT},
      {"appointment row", list(LIST_MODE_APPOINTMENTS, true), 0, IDR_MENU_APPOINTMENT},
      {"task row", list(LIST_MODE_TASKS, true), 0, 0},
      {"speed dial row", list(LIST_MODE_SPEED_DIAL, true), 0, 0},
      {"call row", list(LIST_MODE_CALL_LOG, true), 0, 0},
      {"empty list", list(LIST_MODE_NONE, true), 0, 0},
      {"other focus", SActionContext{}, 0, 0},
  };
  for (const auto& c : cases) {
    // A context left at its defaults has the focus in neither pane and must give neither a command
    // nor a menu.
    const SAction action = GetFocusAction(c.context);
    EXPECT_EQ(action.command, c.command) << c.name;
    EXPECT_EQ(action.menu, c.menu) << c.name;
  }
}

}  // namespace
