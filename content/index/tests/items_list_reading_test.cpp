// How the item index loader reads its records: the pieces it reads at once
// must fail exactly where field-by-field reading failed, with the same
// stream errors; entries placed straight into their record's folder land
// where a lookup by path puts them; whatever a load made is destroyed by
// Clear and by a failed load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/index/items_list.h"
#include "content/index/tests/items_dump.h"
#include "content/stream_ids.h"
#include "content/tests/content_test_util.h"
#include "testkit/backup_builder.h"
#include "testkit/index_writer.h"
#include "testkit/memory_stream.h"
#include "testkit/volume_writer.h"
#include "testkit/param_name.h"

namespace {

using content_test::DumpList;
using content_test::Narrow;
using testkit::CIndexWriter;

std::vector<uint8_t> Find(uint32_t attributes, uint64_t size) {
  testkit::SFindData find;
  find.attributes = attributes;
  find.size = size;
  return testkit::FindDataBytes(find);
}

std::u16string Repeat(char16_t c, size_t n) {
  return std::u16string(n, c);
}

// Every record kind, names below, at and above the length read in one
// piece, and records without payload before other records and the end.
// emptyName adds a file record of an empty name, which fails the load.
std::vector<uint8_t> MixedIndex(bool positions, bool emptyName = false) {
  CIndexWriter w;
  if (positions)
    w.BeginLiB2(true);
  else
    w.BeginLiBG();
  w.EmptyItem(300);
  w.Folder(u"\\Docs", 10);
  w.File(u"a.txt", Find(0x20, 5), 11);
  w.File(Repeat(u'b', 120), Find(0x20, 6), 12);
  w.File(Repeat(u'C', 121), Find(0x10, 0), 13);
  if (emptyName) w.File(u"", Find(0x20, 7), 14);
  w.EmptyItem(301);
  w.ParentPath(u"\\Other");
  w.File(u"p.bin", Find(0x20, 8), 15);
  w.RegFolder(0x80000002u, u"Software\\Vendor", 16);
  w.RegKey(u"Sub", 17);
  w.RegValue(u"Value", 18);
  w.RegValue(Repeat(u'v', 121), 19);
  w.Volume(u"\\pim.vol", 4096, 20);
  w.StringItem(265, u"x");
  w.EmptyItem(302);
  w.End();
  return w.Bytes();
}

class ItemsListReadingTest : public testing::TestWithParam<bool> {};

TEST_P(ItemsListReadingTest, WholeStreamLoadsAndEveryShorterOneFails) {
  const bool positions = GetParam();
  const std::vector<uint8_t> bytes = MixedIndex(positions);
  {
    testkit::CMemoryStream stream(bytes);
    CItemsList list;
    ASSERT_TRUE(list.Load(nullptr, &stream, 3));
    EXPECT_EQ(stream.GetPosition(), bytes.size());
    auto at = [&](int p) { return (positions ? " @" + std::to_string(p) : std::string()) + " v3\n"; };
    const std::string b120(120, 'b');
    const std::string c121(121, 'C');
    const std::string v121(121, 'v');
    const std::string vendor = "\\REG:\\HKEY_LOCAL_MACHINE\\Software\\Vendor";
    // Records without payload make nothing; the directory is a container.
    EXPECT_EQ(DumpList(list),
              "files:\n  D \\ *\n    E264 pim.vol\n    D \\Other *\n      E259 p.bin\n"
              "    D \\Docs\n      E259 " +
                  b120 +
                  "\n      E259 a.txt\n"
                  "registry:\n  D \\REG: *\n    D \\REG:\\HKEY_LOCAL_MACHINE *\n"
                  "      D \\REG:\\HKEY_LOCAL_MACHINE\\Software *\n        D " +
                  vendor + "\n          E263 " + v121 +
                  "\n          E263 Value\n"
                  "items:\n  258 \\Docs" +
                  at(10) + "  259 a.txt in \\Docs" + at(11) + "  259 " + b120 + " in \\Docs" + at(12) +
                  "  259 " + c121 + " in \\Docs" + at(13) + "  259 p.bin in \\Other" + at(15) + "  261 " +
                  vendor + at(16) + "  262 Sub in " + vendor + at(17) + "  263 Value in " + vendor + at(18) +
                  "  263 " + v121 + " in " + vendor + at(19) + "  264 pim.vol in \\" + at(20) +
                  "  257 of 265 x1\n");
    auto* file = static_cast<const CItemsList::CDirectoryEntryItem*>(list.GetItem(1));
    EXPECT_EQ(file->GetFileSize(), 5u);
    EXPECT_EQ(file->GetLastWriteTime(), testkit::SFindData{}.lastWrite);
    auto* dir = static_cast<const CItemsList::CDirectoryEntryItem*>(list.GetItem(3));
    EXPECT_TRUE(dir->IsDirectory());
    EXPECT_EQ(static_cast<const CItemsList::CVolumeEntryItem*>(list.GetItem(9))->GetSize(), 4096u);
  }
  for (size_t n = 0; n < bytes.size(); ++n) {
    testkit::CMemoryStream stream(bytes.data(), uint32_t(n));
    CItemsList list;
    ASSERT_FALSE(list.Load(nullptr, &stream, 3)) << n;
    ASSERT_EQ(list.GetFailure(), EItemsFailure::Unreadable) << n;
    ASSERT_EQ(list.GetItemCount(), 0) << n;
    ASSERT_EQ(list.GetFilesRoot(), nullptr) << n;
    ASSERT_EQ(list.GetRegistryRoot(), nullptr) << n;
  }
}

TEST_P(ItemsListReadingTest, EmptyFileNameFails) {
  testkit::CMemoryStream stream(MixedIndex(GetParam(), true));
  CItemsList list;
  EXPECT_FALSE(list.Load(nullptr, &stream, 3));
  EXPECT_EQ(list.GetFailure(), EItemsFailure::BadPath);
  EXPECT_EQ(list.GetItemCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Positions, ItemsListReadingTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithPositions" : "WithoutPositions");
                         });

TEST(ItemsListReading, NamesAroundTheLongNameLimitKeepEveryUnit) {
  for (size_t units : {size_t(0x7FFF), size_t(0x8000), size_t(0x8001), size_t(0x10002)}) {
    std::u16string name;
    for (size_t i = 0; i < units; ++i) name += char16_t(0x41 + i % 26 + (i % 3 == 0 ? 0x100 : 0));
    CIndexWriter w;
    w.BeginLiBG();
    w.Folder(u"\\d");
    w.File(name, Find(0x20, units));
    w.RegFolder(0x80000001u, u"k");
    w.RegValue(name);
    w.End();
    testkit::CMemoryStream stream(w.Bytes());
    CItemsList list;
    ASSERT_TRUE(list.Load(nullptr, &stream, 2)) << units;
    auto* file = static_cast<const CItemsList::CDirectoryEntryItem*>(list.GetItem(1));
    ASSERT_EQ(size_t(file->GetName().GetLength()), units);
    EXPECT_EQ(std::u16string(file->GetName().GetString(), units), name) << units;
    EXPECT_EQ(file->GetFileSize(), units);
    auto* value = static_cast<const CItemsList::CTreeEntryItem*>(list.GetItem(3));
    EXPECT_EQ(std::u16string(value->GetName().GetString(), size_t(value->GetName().GetLength())), name);
  }
}

// A backup's file names from just past the length read in one piece with
// their terminator and find data up to several times it. Such a name is read
// into its own room; the piece only takes what follows it, and no pointer
// into the piece is formed from the name's length (the fuzz build's
// sanitizers stop at such a pointer from 140 units on).
TEST(ItemsListReading, BackupFileNamesLongerThanTheInlinePieceKeepEveryUnit) {
  for (size_t units : {size_t(121), size_t(139), size_t(140), size_t(141), size_t(200), size_t(1000)}) {
    testkit::CBackupBuilder backup;
    backup.BeginDirectory(STREAM_ID_VOLUME_4, u"\\My Documents");
    const std::u16string name = Repeat(u'n', units - 4) + u".txt";
    backup.AddFile(STREAM_ID_VOLUME_4, name, std::vector<uint8_t>(units % 7 + 3, 0x5A));
    backup.EndDirectory(STREAM_ID_VOLUME_4);
    testkit::CMemoryStream stream(backup.IndexBytes(STREAM_ID_VOLUME_4));
    CItemsList list;
    ASSERT_TRUE(list.Load(nullptr, &stream, STREAM_ID_VOLUME_4)) << units;
    ASSERT_EQ(list.GetItemCount(), 2) << units;
    ASSERT_EQ(list.GetItem(1)->GetType(), uint32_t(ITEM_FILE)) << units;
    auto* file = static_cast<const CItemsList::CDirectoryEntryItem*>(list.GetItem(1));
    EXPECT_EQ(std::u16string(file->GetNameText(), file->GetNameLength()), name) << units;
    EXPECT_EQ(file->GetFileSize(), units % 7 + 3) << units;
    EXPECT_EQ(Narrow(file->GetFullPath()), "\\My Documents\\" + std::string(units - 4, 'n') + ".txt");
  }
}

// A record head and a damaged string count; the stream's error after a
// failed load must be what CJyxStream::ReadCountedString leaves for the
// same bytes.
struct SCountCase {
  const char* name;
  uint32_t type;
  uint32_t count;
};

const SCountCase kCountCases[] = {
    {"FileCountOneBeyondTheStream", 259, 41},        {"FileCountBeyondTheLongNameLimit", 259, 0x9000},
    {"FileCountBeyondMaxLength", 259, 0x7FFFFFFF},   {"FileCountWhoseBytesOverflow", 259, 0xFFFFFFFF},
    {"RegValueCountOneBeyondTheStream", 263, 41},    {"RegValueCountWhoseBytesOverflow", 263, 0xFFFFFFFF},
    {"FolderCountBeyondTheStream", 258, 0x7FFFFFF0}, {"FolderCountWhoseBytesOverflow", 258, 0xFFFFFFFF},
};

class ItemsListCountTest : public testing::TestWithParam<SCountCase> {};

TEST_P(ItemsListCountTest, FailsWithTheErrorOfTheStringReader) {
  const SCountCase& c = GetParam();
  CIndexWriter tail;
  tail.U32(c.count);
  tail.Raw(std::vector<uint8_t>(80, 0x41));  // 40 units and nothing more
  CIndexWriter w;
  w.BeginLiBG();
  w.Folder(u"\\d");
  w.RegFolder(0x80000001u, u"k");
  if (c.type == 259) w.Folder(u"\\d");
  w.ItemHead(c.type, 0);
  w.Raw(tail.Bytes());
  testkit::CMemoryStream stream(w.Bytes());
  CItemsList list;
  EXPECT_FALSE(list.Load(nullptr, &stream, 2));
  EXPECT_EQ(list.GetFailure(), EItemsFailure::Unreadable);
  EXPECT_EQ(list.GetItemCount(), 0);

  testkit::CMemoryStream reference(tail.Bytes());
  CString text;
  EXPECT_FALSE(reference.ReadCountedString(text));
  EXPECT_EQ(stream.GetLastError(), reference.GetLastError());
}

INSTANTIATE_TEST_SUITE_P(Table, ItemsListCountTest, testing::ValuesIn(kCountCases),
                         testkit::SParamName());

// Files in the context of their folder record go straight into the node the
// folder was placed at; the same files after a parent path record are
// placed by path. Both must give the same trees.
struct SPlacementCase {
  const char* name;
  std::u16string before;  // a folder record made first ("" for none)
  std::u16string folder;
};

const SPlacementCase kPlacementCases[] = {
    {"Root", u"", u"\\"},
    {"RootAfterAnotherRoot", u"\\", u"\\"},
    {"TopFolder", u"", u"\\a"},
    {"DeepFolderWithMadeParents", u"", u"\\a\\b\\c"},
    {"FolderThereUnderAnotherSpelling", u"\\Docs", u"\\DOCS"},
    {"FolderBelowOneSpelledOtherwise", u"\\Docs", u"\\DOCS\\x"},
    {"FolderWithInnerNul", u"", std::u16string(u"\\a\0b", 4)},
    {"FolderWithInnerNulAfterItsPrefix", u"\\a", std::u16string(u"\\a\0b", 4)},
};

class ItemsListPlacementTest : public testing::TestWithParam<SPlacementCase> {};

TEST_P(ItemsListPlacementTest, StraightIntoTheFolderEqualsByPath) {
  const SPlacementCase& c = GetParam();
  const std::vector<uint8_t> find = Find(0x20, 1);
  const std::vector<uint8_t> dir = Find(0x10, 0);
  CIndexWriter straight;
  CIndexWriter byPath;
  for (CIndexWriter* w : {&straight, &byPath}) {
    w->BeginLiBG();
    if (!c.before.empty()) {
      w->Folder(c.before);
      w->File(u"first", find);
    }
    w->Folder(c.folder);
  }
  for (const char16_t* name : {u"one", u"two", u"ONE", u"sub", u"three"}) {
    const std::vector<uint8_t>& data = std::u16string(name) == u"sub" ? dir : find;
    straight.File(name, data);
    byPath.ParentPath(c.folder);
    byPath.File(name, data);
  }
  straight.End();
  byPath.End();
  testkit::CMemoryStream a(straight.Bytes());
  testkit::CMemoryStream b(byPath.Bytes());
  CItemsList listA;
  CItemsList listB;
  ASSERT_TRUE(listA.Load(nullptr, &a, 2));
  ASSERT_TRUE(listB.Load(nullptr, &b, 2));
  EXPECT_EQ(DumpList(listA), DumpList(listB));
  for (int i = 0; i < listA.GetItemCount(); ++i) {
    auto* x = listA.GetItem(i);
    auto* y = listB.GetItem(i);
    ASSERT_EQ(x->GetType(), y->GetType()) << i;
    if (x->GetType() != ITEM_FILE) continue;
    auto* ex = static_cast<const CItemsList::CTreeEntryItem*>(x);
    auto* ey = static_cast<const CItemsList::CTreeEntryItem*>(y);
    EXPECT_EQ(ex->GetOwner() == nullptr, ey->GetOwner() == nullptr) << i;
    if (ex->GetOwner() && ey->GetOwner()) {
      EXPECT_EQ(ex->GetOwner()->GetPath().GetLength(), ey->GetOwner()->GetPath().GetLength()) << i;
      EXPECT_EQ(ex->GetOwner()->IsTreeOwned(), ey->GetOwner()->IsTreeOwned()) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ItemsListPlacementTest, testing::ValuesIn(kPlacementCases),
                         testkit::SParamName());

// Names live in the list's arena: a name or path taken from an item is a
// copy of its own that outlives Clear and a failed load (ASan checks that
// nothing points into freed blocks).
TEST(ItemsListDestruction, ClearAndAFailedLoadDestroyEveryItemAndMadeFolder) {
  CIndexWriter w;
  w.BeginLiBG();
  w.Folder(u"\\a\\b");
  w.File(u"file.txt", Find(0x20, 1));
  w.StringItem(265, u"s");
  w.End();
  const std::vector<uint8_t> bytes = w.Bytes();
  CIndexWriter bad;
  bad.BeginLiBG();
  bad.Folder(u"\\c");
  for (int failedLoad = 0; failedLoad < 2; ++failedLoad) {
    CItemsList list;
    testkit::CMemoryStream stream(bytes);
    ASSERT_TRUE(list.Load(nullptr, &stream, 2));
    const CString name = static_cast<CItemsList::CTreeEntryItem*>(list.GetItem(1))->GetName();
    const CString path = static_cast<CItemsList::CTreeItem*>(list.GetItem(0))->GetPath();
    CItemsList::CTreeItem* made = list.FindFilesFolder(u"\\a");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsTreeOwned());
    const CString madePath = made->GetPath();
    const CString rootPath = list.GetFilesRoot()->GetPath();
    for (const CString* s : {&name, &path, &madePath, &rootPath}) EXPECT_EQ(s->GetRefs(), 1);
    if (failedLoad) {
      testkit::CMemoryStream third(bad.Bytes());
      EXPECT_FALSE(list.Load(nullptr, &third, 2));
    } else {
      list.Clear();
    }
    EXPECT_EQ(std::u16string(name.GetString()), u"file.txt");
    EXPECT_EQ(std::u16string(path.GetString()), u"\\a\\b");
    EXPECT_EQ(std::u16string(madePath.GetString()), u"\\a");
    EXPECT_EQ(std::u16string(rootPath.GetString()), u"\\");
    EXPECT_EQ(list.GetItemCount(), 0);
    // The list is usable again.
    testkit::CMemoryStream again(bytes);
    EXPECT_TRUE(list.Load(nullptr, &again, 2));
    EXPECT_EQ(list.GetItemCount(), 3);
  }
}

}  // namespace
