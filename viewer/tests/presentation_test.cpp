// Window-free geometry and texts of the main window, and the folder of
// viewed files.

#include <gtest/gtest.h>

#include <string>

#include "foundation/path.h"
#include "testkit/index_writer.h"
#include "testkit/memory_stream.h"
#include "viewer/main_layout.h"
#include "viewer/size_text.h"
#include "viewer/tests/viewer_test_util.h"
#include "viewer/view_temp_folder.h"

namespace {

// One size in bytes and the complete text expected for it, unit included.
struct SSizeCase {
  uint64_t size;
  const char16_t* text;
};

TEST(SummarySizeTest, UnitsChangeAtEachPowerOf1024) {
  // The strings are set up before the first text is formatted and released at the end. The loop
  // uses EXPECT, since a failing ASSERT would return before the release.
  viewer_test::UseViewerStrings();
  // The unit is chosen from the exact size and the number is rounded afterwards. That is why
  // 1048575, one byte short of a megabyte, reads 1024.00 KB and not 1.00 MB. The last size is 10
  // times 2^30 and needs more than 32 bits.
  const SSizeCase cases[] = {
      {0, u"0 bytes"},          {1023, u"1023 bytes"},       {1024, u"1.00 KB"},
      {1048575, u"1024.00 KB"}, {1048576, u"1.00 MB"},       {0x3FFFFFFF, u"1024.00 MB"},
      {0x40000000, u"1.00 GB"}, {0xFFFFFFFFull, u"4.00 GB"}, {0x280000000ull, u"10.00 GB"},
  };
  for (const SSizeCase& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(std::u16string(FormatSummarySize(c.size).GetString()), std::u16string(c.text));
  }
  viewer_test::ForgetViewerStrings();
}

// The old splitter position, the distance it was dragged, the client width, and the position
// expected after clamping.
struct SClampCase {
  int left;
  int distance;
  int width;
  int x;
};

// The result is left plus distance, held between 8 and the width minus 12. At width 800 the upper
// limit is 788, reached exactly by 250 + 538; 250 - 241 gives 9 and is still untouched. At width
// 15 the limits cross, 3 against 8, and the lower one wins.
TEST(MainLayoutTest, SplitterStaysInsideTheClientArea) {
  const SClampCase cases[] = {
      {250, 0, 800, 250},  {250, -300, 800, 8}, {250, 1000, 800, 788}, {250, 538, 800, 788},
      {250, -242, 800, 8}, {250, -241, 800, 9}, {100, 50, 800, 150},   {10, 0, 15, 8},
  };
  for (const SClampCase& c : cases) {
    SCOPED_TRACE(c.distance);
    EXPECT_EQ(ClampSplitterX(c.left, c.distance, c.width), c.x);
  }
  EXPECT_EQ(InitialSplitterX(1000), 250);
  // A quarter of 300 would be 75, so the start position has a lower bound of 240; at 1000 the
  // quarter, 250, is above it.
  EXPECT_EQ(InitialSplitterX(300), 240);
}

// The text metrics given to the layout, and the summary height they must lead to.
struct SLayoutCase {
  int line;
  int buttonWidth;
  int buttonHeight;
  int margin;
  int summaryHeight;
};

// Both expected heights equal five lines plus 40: 5 * 16 + 40 = 120 and 5 * 20 + 40 = 140.
TEST(MainLayoutTest, SummaryPaneGrowsWithTheLineHeight) {
  // 96 and 120 DPI.
  const SLayoutCase cases[] = {{16, 120, 25, 5, 120}, {20, 150, 31, 6, 140}};
  for (const SLayoutCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The area runs from y 40 to 540 in a client 800 wide. The tree takes 250 and the right panes
    // start at 254, which leaves 4 for the splitter and 800 - 254 = 546 for the summary.
    const SPaneLayout layout =
        ComputePaneLayout(40, 540, 800, 250, 254, c.line, c.buttonWidth, c.buttonHeight, c.margin);
    EXPECT_EQ(layout.tree.x, 0);
    EXPECT_EQ(layout.tree.y, 40);
    EXPECT_EQ(layout.tree.width, 250);
    EXPECT_EQ(layout.tree.height, 500);
    EXPECT_EQ(layout.summary.height, c.summaryHeight);
    // The summary is tied to the bottom edge, so a taller one takes its height from the list
    // above, which ends 2 above it. With a height of 120 the summary starts at 420 and the list
    // ends at 418.
    EXPECT_EQ(layout.summary.y + layout.summary.height, 540);
    EXPECT_EQ(layout.summary.x, 254);
    EXPECT_EQ(layout.summary.width, 546);
    EXPECT_EQ(layout.list.y + layout.list.height + 2, layout.summary.y);
    // The button hangs from the lower right corner of the area. In the first case its left edge is
    // 800 - 5 - 120 = 675 and its top is 540 - 5 - 25 = 510.
    EXPECT_EQ(layout.commentButton.x + layout.commentButton.width, 800 - c.margin);
    EXPECT_EQ(layout.commentButton.y + layout.commentButton.height, 540 - c.margin);
    EXPECT_EQ(layout.commentButton.width, c.buttonWidth);
  }
}

TEST(MainLayoutTest, StatusTextDropsTheRegistryPrefix) {
  // Folders are made only by an item list: one from an index.
  testkit::CIndexWriter w;
  w.BeginLiBG();
  w.Folder(u"\\My Documents\\Photos");
  // The numeric root comes back as HKEY_LOCAL_MACHINE in the path by which the folder is looked up
  // below.
  w.RegFolder(0x80000002u, u"Software");
  w.End();
  testkit::CMemoryStream stream(w.Bytes());
  CItemsList list;
  ASSERT_TRUE(list.Load(nullptr, &stream, 2));
  const CItemsList::CTreeItem* files = list.FindFilesFolder(u"\\My Documents\\Photos");
  const CItemsList::CTreeItem* key = list.FindRegistryFolder(u"\\REG:\\HKEY_LOCAL_MACHINE\\Software");
  ASSERT_NE(files, nullptr);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(std::u16string(StatusTextForFolder(files).GetString()), u"\\My Documents\\Photos");
  EXPECT_EQ(std::u16string(StatusTextForFolder(key).GetString()), u"HKEY_LOCAL_MACHINE\\Software");
  // Nothing follows the prefix at the registry root, so its text is empty. A null folder is
  // accepted and gives an empty text as well.
  EXPECT_TRUE(StatusTextForFolder(list.GetRegistryRoot()).IsEmpty());
  EXPECT_TRUE(StatusTextForFolder(nullptr).IsEmpty());
}

// The process id ends the name as eight hex digits, padded with zeros: 0x10 becomes 00000010. The
// base folder may come with or without its last backslash, and an empty base gives an empty path
// instead of a relative one.
TEST(ViewTempFolderTest, EachProcessHasItsOwnFolder) {
  const CString a = MakeViewTempFolderPath(u"C:\\Temp\\", 0x10);
  const CString b = MakeViewTempFolderPath(u"C:\\Temp", 0x11);
  EXPECT_EQ(std::u16string(a.GetString()), u"C:\\Temp\\temp_167A4487CF41403693B393D6F2CA68DF_00000010");
  EXPECT_NE(a, b);
  EXPECT_TRUE(MakeViewTempFolderPath(CString(), 1).IsEmpty());
}

TEST(ViewTempFolderTest, DeletesTheFilesDirectlyInsideAndTheFolder) {
  viewer_test::CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const CString folder = MakeViewTempFolderPath(CString(temp.path().c_str()), 7);
  ASSERT_TRUE(JyxCreateFolder(folder.GetString()));
  const CString file = AddBackslash(folder.GetString()) + u"view.txt";
  const CString readOnly = AddBackslash(folder.GetString()) + u"locked.txt";
  ASSERT_TRUE(viewer_test::WriteFileBytes(std::u16string(file.GetString()), {1, 2, 3}));
  ASSERT_TRUE(viewer_test::WriteFileBytes(std::u16string(readOnly.GetString()), {4}));
  // Windows refuses to delete a file while it is read-only, so this file shows that the cleanup
  // copes with the attribute.
  ASSERT_TRUE(JyxSetFileAttributes(readOnly.GetString(), kJyxAttrReadOnly));
  DeleteViewTempFolder(folder);
  EXPECT_FALSE(JyxFileExists(file.GetString()));
  EXPECT_FALSE(JyxFileExists(readOnly.GetString()));
  EXPECT_FALSE(JyxIsFolder(folder.GetString()));

  // A subfolder is not entered, so the folder stays with it.
  ASSERT_TRUE(JyxCreateFolder(folder.GetString()));
  const CString sub = AddBackslash(folder.GetString()) + u"sub";
  ASSERT_TRUE(JyxCreateFolder(sub.GetString()));
  // Writes to the same path as before, now next to a subfolder: the file must still go although
  // the folder itself can't be removed.
  ASSERT_TRUE(viewer_test::WriteFileBytes(std::u16string(file.GetString()), {1}));
  DeleteViewTempFolder(folder);
  EXPECT_FALSE(JyxFileExists(file.GetString()));
  EXPECT_TRUE(JyxIsFolder(sub.GetString()));
}

// Replaces the question to the system in the next test, so the result doesn't depend on which
// processes happen to run.
bool OnlyProcessSevenRuns(uint32_t processId) {
  return processId == 7;
}

TEST(ViewTempFolderTest, FoldersOfEndedViewersGoAndEveryOtherFolderStays) {
  viewer_test::CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const CString base(temp.path().c_str());
  const CString running = MakeViewTempFolderPath(base, 7);
  // The id becomes the suffix 000002A4, from which most of the near misses below differ by a digit
  // or a letter.
  const CString ended = MakeViewTempFolderPath(base, 0x2A4);
  const CString endedFile = AddBackslash(ended.GetString()) + u"left.txt";
  // Names of other programs, or near misses of the viewer's own.
  const char16_t* const others[] = {u"temp_167A4487CF41403693B393D6F2CA68DF",
                                    u"temp_167A4487CF41403693B393D6F2CA68DF_0000002",
                                    u"temp_167A4487CF41403693B393D6F2CA68DF_0000002G",
                                    u"temp_167A4487CF41403693B393D6F2CA68DF_000002A40",
                                    u"TEMP_167A4487CF41403693B393D6F2CA68DF_000002A4x", u"other_000002A4"};
  for (const CString& folder : {running, ended}) ASSERT_TRUE(JyxCreateFolder(folder.GetString()));
  ASSERT_TRUE(viewer_test::WriteFileBytes(std::u16string(endedFile.GetString()), {1}));
  for (const char16_t* other : others)
    ASSERT_TRUE(JyxCreateFolder((AddBackslash(base.GetString()) + other).GetString()));
  // A file with a viewer folder's name is no folder of viewed files.
  const CString fileNamedLikeOne = MakeViewTempFolderPath(base, 0x99);
  // Its id, 0x99, doesn't count as running, so what spares this entry is that it is a file.
  ASSERT_TRUE(viewer_test::WriteFileBytes(std::u16string(fileNamedLikeOne.GetString()), {2}));

  // A folder goes when its name parses completely and its process has ended. Seven or nine digits,
  // a letter outside the hex range or another prefix keep it.
  DeleteStaleViewTempFolders(base, OnlyProcessSevenRuns);
  EXPECT_TRUE(JyxIsFolder(running.GetString()));
  EXPECT_FALSE(JyxIsFolder(ended.GetString()));
  for (const char16_t* other : others) EXPECT_TRUE(JyxIsFolder((AddBackslash(base.GetString()) + other).GetString()));
  EXPECT_TRUE(JyxFileExists(fileNamedLikeOne.GetString()));

  uint32_t id = 0;
  EXPECT_TRUE(ParseViewTempFolderName(CString(u"temp_167A4487CF41403693B393D6F2CA68DF_00ABCDEF"), &id));
  EXPECT_EQ(id, 0x00ABCDEFu);
}

}  // namespace
