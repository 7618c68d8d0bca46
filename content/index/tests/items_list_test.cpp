/*
 * Feeds index streams written record by record to the list loader and checks the folder trees, the
 * item array and the failure reason that come out. Table cases each build one stream, load it into
 * a fresh list and compare a text dump of the list; bad-path cases differ only in that a header
 * and a good folder come before the record under test. The later tests load several streams into
 * one list, cancel a load, and build very wide and very deep trees. One rule runs through the
 * failing loads: the list ends up empty, including what earlier records or streams had put there.
 */
#include "content/index/items_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "content/index/tests/items_dump.h"
#include "content/tests/content_test_util.h"
#include "content/volume_records.h"
#include "testkit/index_writer.h"
#include "testkit/memory_stream.h"
#include "testkit/volume_writer.h"
#include "testkit/param_name.h"

// Failure reasons by name in assertion messages.
void PrintTo(EItemsFailure failure, std::ostream* os) {
  // Indexed by the enum's numeric value, so the names must stand in the order of EItemsFailure,
  // and a new reason needs its name here or the lookup runs past the table. The function is
  // outside the unnamed namespace because googletest finds PrintTo by argument-dependent lookup in
  // the enum's own namespace.
  static const char* const kNames[] = {"None",   "NoStream", "Cancelled", "Unreadable", "BadHeader",
                                       "BadTag", "BadPath",  "Orphan",    "OutOfMemory"};
  *os << kNames[int(failure)];
}

namespace {

using content_test::DumpList;
using testkit::CIndexWriter;

// Default find data describes a plain file: the cases below expect it to be listed as an entry of
// its folder.
std::vector<uint8_t> FileFind() { return testkit::FindDataBytes(testkit::SFindData{}); }
std::vector<uint8_t> DirFind() {
  testkit::SFindData find;
  // Assigning replaces the default attributes, so the directory bit is the only one set.
  find.attributes = kFindAttrDirectory;
  return testkit::FindDataBytes(find);
}

// Switches copied to the list before a load. A row that gives {} gets all four on; rows that turn
// one off fill the members by position, so their order matters to the table.
struct SOptions {
  bool keepDirectories = true;
  bool keepValues = true;
  bool keepVolumes = true;
  bool longNames = true;
};

// One stream and its outcome. The builder writes everything, stream tag and end included, so that
// a case can also damage the header or leave out the end.
struct SLoadCase {
  const char* name;
  std::function<void(CIndexWriter&)> build;
  bool ok;
  bool positions;
  const char* dump;  // expected DumpList after a successful load
  SOptions options;
  // Compared after successful loads too, so rows that load rely on this default and rows that fail
  // must name their reason.
  EItemsFailure failure = EItemsFailure::None;  // after a failed load
};

// The dump of a list with no trees and no items; a valid stream without records and a failed load
// both give it.
const char kEmpty[] = "files:\nregistry:\nitems:\n";

// In the dumps "*" marks a folder the tree made itself rather than took from a record, E259 is an
// entry of record type 259, "in -" an item without an owner, "@10" a position, and "v2" the stream
// id passed to Load. "257 of 265 x2" is a group item that counts two records of type 265.
const SLoadCase kLoadCases[] = {
    {"LiBGThenEndLoadsNothing", [](CIndexWriter& w) { w.BeginLiBG(); w.End(); }, true, false, kEmpty, {}},
    {"LiB2WithPositionsGivesEveryItemItsPosition",
     [](CIndexWriter& w) {
       // With positions on, the numbers given to the records, 10 and 20, must come back as @10 and
       // @20.
       w.BeginLiB2(true);
       w.Folder(u"\\", 10);
       w.File(u"a.txt", FileFind(), 20);
       w.End();
     },
     true, true, "files:\n  D \\\n    E259 a.txt\nregistry:\nitems:\n  258 \\ @10 v2\n  259 a.txt in \\ @20 v2\n", {}},
    {"LiB2HeaderSayingNoPositions",
     [](CIndexWriter& w) {
       w.BeginLiB2(false);
       w.Folder(u"\\d");
       w.End();
     },
     true, false, "files:\n  D \\ *\n    D \\d\nregistry:\nitems:\n  258 \\d v2\n", {}},
    {"LiB2WithoutHeaderRecordHasNoPositions",
     [](CIndexWriter& w) {
       // The second argument leaves out the header record; without it positions count as unknown,
       // whatever the first argument says.
       w.BeginLiB2(true, false);
       w.End();
     },
     true, false, kEmpty, {}},
    {"UnknownHeaderIdFails",
     [](CIndexWriter& w) {
       // The stream tag is good and the header record is complete, so only its id, 2, can cause
       // the failure.
       w.Tag("LiB2");
       w.HeaderRecord(2, 0);
       w.Tag("LhdE");
       w.End();
     },
     false, false, "", {}, EItemsFailure::BadHeader},
    {"UnknownHeaderTagFails", [](CIndexWriter& w) { w.Tag("LiB2"); w.Tag("LhdX"); }, false, false, "", {}, EItemsFailure::BadHeader},
    {"UnknownStreamTagFails", [](CIndexWriter& w) { w.Tag("LiBX"); w.End(); }, false, false, "", {}, EItemsFailure::BadHeader},
    {"UnknownRecordTagFails", [](CIndexWriter& w) { w.BeginLiBG(); w.Tag("LiIX"); }, false, false, "", {}, EItemsFailure::BadTag},
    {"MissingEndFails", [](CIndexWriter& w) { w.BeginLiBG(); w.Folder(u"\\a"); }, false, false, "", {}, EItemsFailure::Unreadable},
    {"TruncatedStringFails",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.ItemHead(258, 0);
       // Promises 5 units, 10 bytes, but only the 4 bytes of the next write follow before the
       // stream ends.
       w.U32(5);
       w.U32(0x00610061);
     },
     false, false, "", {}, EItemsFailure::Unreadable},
    {"StringCountBeyondStreamFails",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.ItemHead(258, 0);
       // 0x7FFFFFF0 units are 0xFFFFFFE0 bytes, which still fits 32 bits, so the count does not
       // wrap round to a small size and must fail for being longer than the stream.
       w.U32(0x7FFFFFF0);
       w.End();
     },
     false, false, "", {}, EItemsFailure::Unreadable},
    {"TruncatedFindDataFails",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.Folder(u"\\a");
       w.ItemHead(259, 0);
       w.String(u"f");
       // The name is whole, but only the first four bytes of the find data follow it.
       w.U32(0x20);
     },
     false, false, "", {}, EItemsFailure::Unreadable},
    {"RootRecordBecomesRootSecondIsNotLinked",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.Folder(u"\\");
       // The first record has become the root node, shown without "*". This one finds the place
       // taken and stays in the item array only, hence two items and one folder.
       w.Folder(u"\\");
       w.End();
     },
     true, false, "files:\n  D \\\nregistry:\nitems:\n  258 \\ v2\n  258 \\ v2\n", {}},
    {"DeepFolderMakesTreeOwnedParent",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.Folder(u"\\a\\b");
       // Matches the \a made for \a\b, as case is ignored. The node that is there stays, with its
       // spelling and its "*", and this record is not linked.
       w.Folder(u"\\A");
       w.End();
     },
     true, false, "files:\n  D \\ *\n    D \\a *\n      D \\a\\b\nregistry:\nitems:\n  258 \\a\\b v2\n  258 \\A v2\n",
     {}},
    {"ChildrenAndEntriesNewestFirst",
     [](CIndexWriter& w) {
       // Children and entries are put in at the front of their lists, so \y is listed before \x
       // and 2 before 1, while the item array keeps record order.
       w.BeginLiBG();
       w.Folder(u"\\x");
       w.File(u"1", FileFind());
       w.File(u"2", FileFind());
       w.Folder(u"\\y");
       w.End();
     },
     true, false,
     "files:\n  D \\ *\n    D \\y\n    D \\x\n      E259 2\n      E259 1\nregistry:\nitems:\n  258 \\x v2\n"
     "  259 1 in \\x v2\n  259 2 in \\x v2\n  258 \\y v2\n",
     {}},
    {"ParentPathAppliesToNextFileOnly",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.ParentPath(u"\\p");
       w.File(u"one", FileFind());
       // The parent path was used up by "one" and no folder record came before, so this file has
       // no place. Its failure also discards "one", which had been placed.
       w.File(u"two", FileFind());
       w.End();
     },
     false, false, "", {}, EItemsFailure::Orphan},
    {"ParentPathPlacesFile",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       // A parent path makes the folders it needs but is no item itself: \p and \p\q are tree-made
       // and the array holds just the file.
       w.ParentPath(u"\\p\\q");
       w.File(u"one", FileFind());
       w.End();
     },
     true, false, "files:\n  D \\ *\n    D \\p *\n      D \\p\\q *\n        E259 one\nregistry:\nitems:\n  259 one in \\p\\q v2\n",
     {}},
    {"FileWithoutFolderFails",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.File(u"one", FileFind());
       w.End();
     },
     false, false, "", {}, EItemsFailure::Orphan},
    {"UnknownTypeForgetsFolder",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.Folder(u"\\a");
       // A record of a type the loader does not know ends the context of the folder before it, so
       // the next file is an orphan although \a was loaded.
       w.EmptyItem(300);
       w.File(u"x", FileFind());
       w.End();
     },
     false, false, "", {}, EItemsFailure::Orphan},
    {"UnknownTypeReadsNothing",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       // Only a record head is written. If the loader tried to read a payload here it would
       // swallow part of the folder record that follows.
       w.EmptyItem(300);
       w.Folder(u"\\a");
       w.End();
     },
     true, false, "files:\n  D \\ *\n    D \\a\nregistry:\nitems:\n  258 \\a v2\n", {}},
    {"DuplicateNameStaysInArrayOnly",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.Folder(u"\\d");
       w.File(u"x", FileFind());
       // Equal to "x" when case is ignored, so it is not linked and has no owner, yet it still
       // counts as an item and does not fail the load.
       w.File(u"X", FileFind());
       w.End();
     },
     true, false, "files:\n  D \\ *\n    D \\d\n      E259 x\nregistry:\nitems:\n  258 \\d v2\n  259 x in \\d v2\n  259 X in - v2\n",
     {}},
    {"DirectoryEntryIsContainer",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.Folder(u"\\w");
       // A directory gets \w as its owner but is not listed among the folder's entries; with
       // keepDirectories off, as in the next case, it has no owner either.
       w.File(u"sub", DirFind());
       w.End();
     },
     true, false, "files:\n  D \\ *\n    D \\w\nregistry:\nitems:\n  258 \\w v2\n  259 sub in \\w v2\n", {}},
    {"DirectoryEntryNotKeptStaysInArray",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.Folder(u"\\w");
       w.File(u"sub", DirFind());
       w.End();
     },
     true, false, "files:\n  D \\ *\n    D \\w\nregistry:\nitems:\n  258 \\w v2\n  259 sub in - v2\n",
     {false, true, true, true}},
    {"RegistryFolderKeyAndValues",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.RegFolder(kRegRootLocalMachine, u"Software");
       // A key, like a directory, has an owner but no line in the tree; only the two values show
       // up as entries, newest first.
       w.RegKey(u"Sub");
       w.RegValue(u"Val");
       w.RegValue(u"Other");
       // An empty subkey means the root key itself, so HKEY_CURRENT_USER is the record's own
       // folder and carries no "*".
       w.RegFolder(kRegRootCurrentUser, u"");
       w.End();
     },
     true, false,
     "files:\nregistry:\n  D \\REG: *\n    D \\REG:\\HKEY_CURRENT_USER\n    D \\REG:\\HKEY_LOCAL_MACHINE *\n"
     "      D \\REG:\\HKEY_LOCAL_MACHINE\\Software\n        E263 Other\n        E263 Val\nitems:\n"
     "  261 \\REG:\\HKEY_LOCAL_MACHINE\\Software v2\n  262 Sub in \\REG:\\HKEY_LOCAL_MACHINE\\Software v2\n"
     "  263 Val in \\REG:\\HKEY_LOCAL_MACHINE\\Software v2\n  263 Other in \\REG:\\HKEY_LOCAL_MACHINE\\Software v2\n"
     "  261 \\REG:\\HKEY_CURRENT_USER v2\n",
     {}},
    {"ShortRootNames",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.RegFolder(kRegRootUsers, u"S");
       w.End();
     },
     true, false, "files:\nregistry:\n  D \\REG: *\n    D \\REG:\\HKU *\n      D \\REG:\\HKU\\S\nitems:\n  261 \\REG:\\HKU\\S v2\n",
     {true, true, true, false}},
    {"ValuesNotKeptCountIntoGroup",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.RegFolder(kRegRootLocalMachine, u"S");
       // Values that are not kept leave no items of their own; both are counted in one group item
       // of type 263.
       w.RegValue(u"a");
       w.RegValue(u"b");
       w.End();
     },
     true, false,
     "files:\nregistry:\n  D \\REG: *\n    D \\REG:\\HKEY_LOCAL_MACHINE *\n      D \\REG:\\HKEY_LOCAL_MACHINE\\S\n"
     "items:\n  261 \\REG:\\HKEY_LOCAL_MACHINE\\S v2\n  257 of 263 x2\n",
     {true, false, true, true}},
    {"ValueBeforeRegistryFolderFails",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.RegValue(u"v");
       w.End();
     },
     false, false, "", {}, EItemsFailure::Orphan},
    {"UnknownRootKeyIsGroupAndKeyAfterItFails",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       // This root key has no name, so the record goes into a group and sets no registry folder.
       // The key after it is then an orphan; without that key, as in the next case, the load
       // succeeds.
       w.RegFolder(0x80000004u, u"Soft");
       w.RegKey(u"k");
       w.End();
     },
     false, false, "", {}, EItemsFailure::Orphan},
    {"UnknownRootKeyIsGroup",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.RegFolder(0x80000004u, u"Soft");
       w.End();
     },
     true, false, "files:\nregistry:\nitems:\n  257 of 261 x1\n", {}},
    {"GroupsOfStringRecords",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.StringItem(265, u"a");
       w.StringItem(265, u"b");
       // Neighbouring records of one type share a group, and a change of type starts a new one:
       // 265 counts 2, then 266 counts 1.
       w.StringItem(266, u"c");
       w.Folder(u"\\f");
       w.End();
     },
     true, false, "files:\n  D \\ *\n    D \\f\nregistry:\nitems:\n  257 of 265 x2\n  257 of 266 x1\n  258 \\f v2\n", {}},
    {"VolumeFileInRootAndFolder",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.Volume(u"\\cemail.vol", 100);
       // A volume's path is split at its last backslash: pim.vol goes into \Data, which the tree
       // makes, and \cemail.vol above goes into the root. No folder record is needed first.
       w.Volume(u"\\Data\\pim.vol", 7);
       w.End();
     },
     true, false,
     "files:\n  D \\ *\n    E264 cemail.vol\n    D \\Data *\n      E264 pim.vol\nregistry:\nitems:\n"
     "  264 cemail.vol in \\ v2\n  264 pim.vol in \\Data v2\n",
     {}},
    {"VolumesNotKeptCountIntoGroup",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.Volume(u"\\a.vol", 1);
       w.End();
     },
     true, false, "files:\nregistry:\nitems:\n  257 of 264 x1\n", {true, true, false, true}},
    {"NameWithBackslashIsAName",
     [](CIndexWriter& w) {
       w.BeginLiBG();
       w.Folder(u"\\a");
       // Unlike a volume's path, a file's name is not split, so this is one entry called b\c in \a
       // and no folder \a\b appears.
       w.File(u"b\\c", FileFind());
       w.End();
     },
     true, false, "files:\n  D \\ *\n    D \\a\n      E259 b\\c\nregistry:\nitems:\n  258 \\a v2\n  259 b\\c in \\a v2\n", {}},
};

class ItemsListLoadTest : public testing::TestWithParam<SLoadCase> {};

TEST_P(ItemsListLoadTest, LoadsOrFails) {
  const SLoadCase& c = GetParam();
  CIndexWriter writer;
  c.build(writer);
  testkit::CMemoryStream stream(writer.Bytes());
  CItemsList list;
  // The switches decide what becomes of each record while it is read, so they are set before Load.
  list.keepDirectoryEntries = c.options.keepDirectories;
  list.keepRegistryValues = c.options.keepValues;
  list.keepVolumeEntries = c.options.keepVolumes;
  list.longRegistryRootNames = c.options.longNames;
  // Stops the test on the wrong outcome, since the checks below differ for a load that succeeds
  // and one that fails.
  ASSERT_EQ(list.Load(nullptr, &stream, 2), c.ok);
  EXPECT_EQ(list.GetFailure(), c.failure);
  if (c.ok) {
    EXPECT_EQ(DumpList(list), c.dump);
    EXPECT_EQ(list.ArePositionsKnown(), c.positions);
    // With a single stream loaded, the answer for the whole list and the one for stream 2 must
    // agree.
    EXPECT_EQ(list.ArePositionsKnown(2), c.positions);
  } else {
    // Even cases whose first records were good must leave nothing behind.
    EXPECT_EQ(DumpList(list), kEmpty);
    EXPECT_EQ(list.GetItemCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ItemsListLoadTest, testing::ValuesIn(kLoadCases),
                         testkit::SParamName());

// Folder paths (and entry names) that would make an empty, "." or ".."
// component in the tree.
struct SBadPathCase {
  const char* name;
  // Adds only the records under test; the test writes the stream tag, a good folder and the end
  // around them.
  std::function<void(CIndexWriter&)> build;
};

const SBadPathCase kBadPathCases[] = {
    {"DoubleLeadingBackslash", [](CIndexWriter& w) { w.Folder(u"\\\\x"); }},
    {"DoubleInnerBackslash", [](CIndexWriter& w) { w.Folder(u"\\a\\\\b"); }},
    {"TrailingBackslash", [](CIndexWriter& w) { w.Folder(u"\\a\\"); }},
    {"DotComponent", [](CIndexWriter& w) { w.Folder(u"\\a\\.\\b"); }},
    {"DotDotComponent", [](CIndexWriter& w) { w.Folder(u"\\a\\.."); }},
    {"NotBelowRoot", [](CIndexWriter& w) { w.Folder(u"a"); }},
    {"EmptyFolderPath", [](CIndexWriter& w) { w.Folder(u""); }},
    {"ParentPathWithEmptyComponent",
     [](CIndexWriter& w) {
       w.ParentPath(u"\\p\\\\q");
       // Gives the parent path a file to place, and the reason must still be BadPath.
       w.File(u"f", FileFind());
     }},
    {"RegistrySubkeyWithEmptyComponent", [](CIndexWriter& w) { w.RegFolder(kRegRootLocalMachine, u"A\\\\B"); }},
    {"RegistrySubkeyWithTrailingBackslash", [](CIndexWriter& w) { w.RegFolder(kRegRootLocalMachine, u"A\\"); }},
    {"RegistrySubkeyDotDot", [](CIndexWriter& w) { w.RegFolder(kRegRootLocalMachine, u"..\\x"); }},
    {"VolumeFolderWithEmptyComponent", [](CIndexWriter& w) { w.Volume(u"\\x\\\\y.vol", 1); }},
    {"VolumeWithoutName", [](CIndexWriter& w) { w.Volume(u"\\x\\", 1); }},
    {"EmptyFileName",
     [](CIndexWriter& w) {
       // The file has a valid folder, so its name alone is left to fail the load.
       w.Folder(u"\\a");
       w.File(u"", FileFind());
     }},
    {"DotFileName",
     [](CIndexWriter& w) {
       w.Folder(u"\\a");
       w.File(u".", FileFind());
     }},
    {"DotDotFileName",
     [](CIndexWriter& w) {
       w.Folder(u"\\a");
       w.File(u"..", FileFind());
     }},
};

class ItemsListBadPathTest : public testing::TestWithParam<SBadPathCase> {};

TEST_P(ItemsListBadPathTest, FailsTheLoad) {
  CIndexWriter writer;
  writer.BeginLiBG();
  // A good folder comes first, so the failure has something to undo and the empty dump below
  // proves that it was undone.
  writer.Folder(u"\\good");
  GetParam().build(writer);
  writer.End();
  testkit::CMemoryStream stream(writer.Bytes());
  CItemsList list;
  EXPECT_FALSE(list.Load(nullptr, &stream, 3));
  EXPECT_EQ(list.GetFailure(), EItemsFailure::BadPath);
  EXPECT_EQ(DumpList(list), kEmpty);
}

INSTANTIATE_TEST_SUITE_P(Table, ItemsListBadPathTest, testing::ValuesIn(kBadPathCases),
                         testkit::SParamName());

// One folder and one file, at positions 4 and 8. Without positions the same numbers are passed to
// the writer, but they do not come back from the load.
std::vector<uint8_t> SimpleIndex(const std::u16string& folder, bool positions) {
  CIndexWriter w;
  if (positions)
    w.BeginLiB2(true);
  else
    w.BeginLiBG();
  w.Folder(folder, 4);
  w.File(u"f", FileFind(), 8);
  w.End();
  return w.Bytes();
}

TEST(ItemsListTest, FailureInThirdStreamEmptiesWholeList) {
  CItemsList list;
  testkit::CMemoryStream first(SimpleIndex(u"\\one", true));
  testkit::CMemoryStream second(SimpleIndex(u"\\two", false));
  CIndexWriter bad;
  bad.BeginLiBG();
  // No end follows, so the stream runs out after a record that was read in full.
  bad.Folder(u"\\three");
  testkit::CMemoryStream third(bad.Bytes());
  ASSERT_TRUE(list.Load(nullptr, &first, 2));
  ASSERT_TRUE(list.Load(nullptr, &second, 3));
  // Two items from each of the two good streams; all four must be gone after the third load fails.
  EXPECT_EQ(list.GetItemCount(), 4);
  EXPECT_FALSE(list.Load(nullptr, &third, 4));
  EXPECT_EQ(list.GetFailure(), EItemsFailure::Unreadable);
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetFilesRoot(), nullptr);
  // The record of which streams were loaded is dropped as well, not just the items and trees.
  EXPECT_EQ(list.GetIndexedStreamCount(), 0);
}

TEST(ItemsListTest, PositionsAreKnownPerVolumeStream) {
  CItemsList list;
  testkit::CMemoryStream first(SimpleIndex(u"\\one", true));
  testkit::CMemoryStream second(SimpleIndex(u"\\two", false));
  ASSERT_TRUE(list.Load(nullptr, &first, 2));
  EXPECT_TRUE(list.ArePositionsKnown());
  ASSERT_TRUE(list.Load(nullptr, &second, 3));
  EXPECT_TRUE(list.ArePositionsKnown(2));
  EXPECT_FALSE(list.ArePositionsKnown(3));
  // A stream that was not loaded counts as having no known positions.
  EXPECT_FALSE(list.ArePositionsKnown(4));
  // The answer for the whole list needs positions in every loaded stream, so the second load turns
  // it from true to false.
  EXPECT_FALSE(list.ArePositionsKnown());
  ASSERT_EQ(list.GetIndexedStreamCount(), 2);
  EXPECT_EQ(list.GetIndexedStreamId(0), 2u);
  EXPECT_EQ(list.GetIndexedStreamId(1), 3u);
  // Both streams share one tree, with the later folder in front, while the array stays in load
  // order and each item keeps its own stream id.
  EXPECT_EQ(DumpList(list),
            "files:\n  D \\ *\n    D \\two\n      E259 f\n    D \\one\n      E259 f\nregistry:\nitems:\n"
            "  258 \\one @4 v2\n  259 f in \\one @8 v2\n  258 \\two v3\n  259 f in \\two v3\n");
}

// An index of n folder records and the end.
std::vector<uint8_t> IndexOfRecords(int n) {
  CIndexWriter w;
  w.BeginLiBG();
  for (int i = 0; i < n; ++i) w.Folder(u"\\f" + content_test::Wide(std::to_string(i)));
  w.End();
  return w.Bytes();
}

TEST(ItemsListTest, CancelIsTestedOncePer1024Records) {
  CJyxEvent cancel(true);
  // 1023 records and the end tag are 1024 reads: the 1024th finds the event.
  struct SCase {
    int records;
    bool ok;
  } cases[] = {{0, true}, {1022, true}, {1023, false}, {2000, false}};
  // The event is set all along, yet 1022 records load: with the end tag that is 1023 reads, one
  // short of the first test. With 2000 records the load stops at the 1024th read and the records
  // before it are dropped.
  for (const SCase& c : cases) {
    testkit::CMemoryStream stream(IndexOfRecords(c.records));
    CItemsList list;
    EXPECT_EQ(list.Load(&cancel, &stream, 2), c.ok) << c.records;
    EXPECT_EQ(list.GetFailure(), c.ok ? EItemsFailure::None : EItemsFailure::Cancelled) << c.records;
    EXPECT_EQ(list.GetItemCount(), c.ok ? c.records : 0) << c.records;
  }
  // 3001 reads pass the test twice, at 1024 and 2048, and an event that is not set must not stop
  // the load.
  testkit::CMemoryStream stream(IndexOfRecords(3000));
  CJyxEvent unset;
  CItemsList list;
  EXPECT_TRUE(list.Load(&unset, &stream, 2));
  EXPECT_EQ(list.GetItemCount(), 3000);
}

// Each new name has to be checked against those already in the folder. Walking the entries for
// that would take about 100000 * 100000 / 2, or five billion, comparisons.
TEST(ItemsListTest, HundredThousandFilesInOneFolderKeepNewestFirst) {
  constexpr int kFiles = 100000;
  CIndexWriter w;
  w.BeginLiBG();
  w.Folder(u"\\big");
  const std::vector<uint8_t> find = FileFind();
  for (int i = 0; i < kFiles; ++i) w.File(u"file" + content_test::Wide(std::to_string(i)) + u".txt", find);
  w.File(u"FILE7.TXT", find);  // a duplicate under another case
  w.End();
  testkit::CMemoryStream stream(w.Bytes());
  CItemsList list;
  ASSERT_TRUE(list.Load(nullptr, &stream, 2));
  // The folder, the files and the duplicate, which is counted although it is not linked.
  ASSERT_EQ(list.GetItemCount(), kFiles + 2);
  CItemsList::CTreeItem* folder = list.FindFilesFolder(u"\\BIG");
  ASSERT_NE(folder, nullptr);
  int linked = 0;
  // The newest entry comes first, so the walk starts at file99999.txt and counts down to
  // file0.txt. The order is gathered in one flag so that a mistake gives one failure rather than
  // thousands.
  int expected = kFiles - 1;
  bool ordered = true;
  for (auto* e = folder->GetFirstEntry(); e; e = e->GetNextEntry(), ++linked, --expected)
    ordered = ordered && content_test::Narrow(e->GetName()) == "file" + std::to_string(expected) + ".txt";
  EXPECT_EQ(linked, kFiles);
  EXPECT_TRUE(ordered);
  // Item 0 is the folder and items 1 to kFiles are the files, which leaves the last index for the
  // duplicate.
  auto* duplicate = static_cast<CItemsList::CTreeEntryItem*>(list.GetItem(kFiles + 1));
  EXPECT_EQ(duplicate->GetOwner(), nullptr);
}

// Deep enough that a recursive walk would overflow the stack, and that
// folders holding their whole paths would need tens of gigabytes.
TEST(ItemsListTest, DeepTreeLoadsAndClearsWithoutRecursion) {
  constexpr int kDepth = 100000;
  std::u16string path;
  for (int i = 0; i < kDepth; ++i) path += u"\\d";
  CIndexWriter w;
  w.BeginLiBG();
  w.Folder(path);
  w.File(u"leaf", FileFind());
  w.End();
  const std::vector<uint8_t> bytes = w.Bytes();
  testkit::CMemoryStream stream(bytes);
  CItemsList list;
  ASSERT_TRUE(list.Load(nullptr, &stream, 2));
  int depth = 0;
  // Each folder has a single child, so following first children reaches the bottom; the root
  // itself is not counted.
  for (auto* f = list.GetFilesRoot()->GetFirstChild(); f; f = f->GetFirstChild()) ++depth;
  EXPECT_EQ(depth, kDepth);
  auto* leaf = static_cast<CItemsList::CTreeEntryItem*>(list.GetItem(1));
  // Two units for each "\d" and five for "\leaf": 200005 in all.
  EXPECT_EQ(leaf->GetFullPath().GetLength(), kDepth * 2 + 5);
  // Finding the folder by its whole path must lead to the same node that owns the file.
  EXPECT_EQ(list.FindFilesFolder(path.c_str()), leaf->GetOwner());
  // Memory grows with the index, not with the square of its depth.
  EXPECT_LE(list.GetHeldBytes(), 64 * bytes.size());
  // Called here, not left to the destructor, so that the missing root can be checked after a tree
  // this deep is taken down.
  list.Clear();
  EXPECT_EQ(list.GetFilesRoot(), nullptr);
}

// Many deep paths that share a long prefix: every record adds only its own
// last folder and entry, so memory and the time of a load stay linear.
TEST(ItemsListTest, ManyDeepPathsCostMemoryLinearInTheIndex) {
  // Each folder record holds about 80 KB of path, 3.2 MB for all 40, so the limit below is near
  // 205 MB. Whole paths kept in each of the 20000 shared folders would take about 800 MB and break
  // it.
  constexpr int kDepth = 20000;
  constexpr int kPaths = 40;
  std::u16string prefix;
  for (int i = 0; i < kDepth; ++i) prefix += u"\\d";
  CIndexWriter w;
  w.BeginLiBG();
  for (int p = 0; p < kPaths; ++p) {
    w.Folder(prefix + u"\\p" + content_test::Wide(std::to_string(p)));
    w.File(u"f", FileFind());
  }
  w.End();
  const std::vector<uint8_t> bytes = w.Bytes();
  testkit::CMemoryStream stream(bytes);
  CItemsList list;
  ASSERT_TRUE(list.Load(nullptr, &stream, 2));
  EXPECT_EQ(list.GetItemCount(), 2 * kPaths);
  EXPECT_LE(list.GetHeldBytes(), 64 * bytes.size());
  auto* last = static_cast<CItemsList::CTreeEntryItem*>(list.GetItem(2 * kPaths - 1));
  EXPECT_EQ(content_test::Narrow(last->GetFullPath()),
            content_test::Narrow(prefix) + "\\p" + std::to_string(kPaths - 1) + "\\f");
}

TEST(ItemsListTest, RegistryRootsWithoutIndex) {
  CItemsList list;
  ASSERT_TRUE(list.CreateRegistryRoots());
  // Repeated on purpose: the second call must succeed and add no second set of roots, as the dump
  // shows each one once.
  ASSERT_TRUE(list.CreateRegistryRoots());
  ASSERT_TRUE(list.EnsureFilesRoot());
  // All folders carry "*" and there are no items, because no record was read. HKEY_CLASSES_ROOT
  // comes last in the newest-first order, so it was made first.
  EXPECT_EQ(DumpList(list),
            "files:\n  D \\ *\nregistry:\n  D \\REG: *\n    D \\REG:\\HKEY_USERS *\n"
            "    D \\REG:\\HKEY_LOCAL_MACHINE *\n    D \\REG:\\HKEY_CURRENT_USER *\n"
            "    D \\REG:\\HKEY_CLASSES_ROOT *\nitems:\n");
}

TEST(ItemsListTest, EntryFullPathAndFindData) {
  CIndexWriter w;
  w.BeginLiBG();
  w.Folder(u"\\Windows");
  testkit::SFindData find;
  find.attributes = 0x21;
  // Needs more than 32 bits and has unlike halves, 1 and 2: a lost upper half would give 2, and
  // swapped halves 0x200000001.
  find.size = 0x100000002ull;
  w.File(u"a.txt", testkit::FindDataBytes(find));
  w.End();
  testkit::CMemoryStream stream(w.Bytes());
  CItemsList list;
  ASSERT_TRUE(list.Load(nullptr, &stream, 2));
  auto* entry = static_cast<CItemsList::CDirectoryEntryItem*>(list.GetItem(1));
  EXPECT_EQ(content_test::Narrow(entry->GetFullPath()), "\\Windows\\a.txt");
  EXPECT_EQ(entry->GetAttributes(), 0x21u);
  EXPECT_FALSE(entry->IsDirectory());
  EXPECT_EQ(entry->GetFileSize(), 0x100000002ull);
  EXPECT_EQ(entry->GetCreationTime(), find.creation);
  EXPECT_EQ(entry->GetLastAccessTime(), find.lastAccess);
  EXPECT_EQ(entry->GetLastWriteTime(), find.lastWrite);
  EXPECT_EQ(content_test::Narrow(GetRegistryRootName(kRegRootClassesRoot, false)), "HKCR");
  EXPECT_EQ(content_test::Narrow(GetRegistryRootName(kRegRootCurrentUser, true)), "HKEY_CURRENT_USER");
  // An unknown root key gives an empty name, not an error; it is the same key whose records the
  // load cases above expect in a group.
  EXPECT_TRUE(GetRegistryRootName(0x80000004u, true).IsEmpty());
}

}  // namespace
