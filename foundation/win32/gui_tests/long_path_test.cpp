// The long-path form that foundation/sys gives the W functions for paths of
// MAX_PATH - 12 units or more, so that a deep tree can be extracted into a
// deep folder.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/sys/file.h"
#include "foundation/sys/temp.h"
#include "foundation/sys/win32/long_path.h"
#include "foundation/sys/win32/wide.h"

namespace {

using jyx_win32::LongPathForm;

// Folder names that make a path of at least n units below start.
std::u16string Deep(std::u16string start, size_t n) {
  // Each round adds a backslash and 50 equal letters, 51 units, with the next letter for the next
  // folder. From "C:\Out" (6 units) to 300 it takes six rounds and gives 312. The names stay short
  // because a single component has its own limit, even in a long path. With n at 0 the start comes
  // back unchanged.
  for (char16_t c = u'a'; start.size() < n; ++c) start += u"\\" + std::u16string(50, c);
  return start;
}

std::u16string CurrentFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
  // Built from the returned length, so a failed call, which returns 0, gives an empty text.
  return std::u16string(U(buffer), n);
}

struct SFormCase {
  const char* name;
  std::u16string path;
  std::u16string form;
};

std::vector<SFormCase> FormCases() {
  const std::u16string deep = Deep(u"C:\\Out", 300);
  // Starts with "\Out\aaa". The network case puts it behind a share, and the dots case drops
  // "\Out" with substr(4) and goes through "skip\..\." instead, which must resolve to the same
  // folder.
  const std::u16string deepRest = deep.substr(2);  // without "C:"
  // The limit is 260 - 12 = 248 units, so the second case is the longest path left alone: 6 units
  // of "C:\Out" plus 241 letters make 247.
  return {
      {"ShortPathStaysAsItIs", u"C:\\Out\\a.txt", u"C:\\Out\\a.txt"},
      {"JustBelowTheLimitStaysAsItIs", Deep(u"C:\\Out", 0).append(247 - 6, u'x'),
       Deep(u"C:\\Out", 0).append(247 - 6, u'x')},
      {"DrivePath", deep, u"\\\\?\\" + deep},
      {"DotsAndSlashesAreResolvedFirst", u"C:\\Out\\skip\\..\\." + deepRest.substr(4) + u"/x.txt",
       u"\\\\?\\" + deep + u"\\x.txt"},
      {"NetworkPath", u"\\\\server\\share" + deepRest, u"\\\\?\\UNC\\server\\share" + deepRest},
      {"LongFormStaysAsItIs", u"\\\\?\\" + deep, u"\\\\?\\" + deep},
      {"RelativePathIsMadeFull", Deep(u"rel", 300), u"\\\\?\\" + CurrentFolder() + u"\\" + Deep(u"rel", 300)},
  };
}

TEST(LongPathForm, PathsFromTheLimitOnAreGivenInTheLongPathForm) {
  for (const SFormCase& c : FormCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LongPathForm(c.path.c_str()), c.form);
  }
  // A null path gives an empty form.
  EXPECT_EQ(LongPathForm(nullptr), u"");
}

TEST(LongPathForm, EveryFileOperationWorksInADeepFolder) {
  std::u16string temp;
  ASSERT_TRUE(JyxCreateTempFolder(temp));
  // At least 320 units, so each call below has to use the long-path form to succeed.
  const std::u16string folder = Deep(temp, 320);
  ASSERT_TRUE(JyxCreateFolderPath(folder.c_str()));
  EXPECT_TRUE(JyxIsFolder(folder.c_str()));
  const std::u16string file = folder + u"\\file.txt";
  CJyxFile out;
  // Closed before the move, and joined with && so that nothing is written after a failed Create.
  ASSERT_TRUE(out.Create(file.c_str()) && out.Write("deep", 4) && out.Close());
  const std::u16string moved = folder + u"\\moved.txt";
  EXPECT_TRUE(JyxMoveFileReplace(file.c_str(), moved.c_str()));
  EXPECT_TRUE(JyxSetFileAttributes(moved.c_str(), kJyxAttrReadOnly));
  uint32_t attributes = 0;
  EXPECT_TRUE(JyxGetFileAttributes(moved.c_str(), &attributes));
  EXPECT_TRUE(attributes & kJyxAttrReadOnly);
  std::vector<SJyxFolderEntry> entries;
  ASSERT_TRUE(JyxListFolder(folder.c_str(), entries));
  // A single entry shows that the move left no file under the old name.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, u"moved.txt");
  // The whole tree goes again, the read-only file with it.
  EXPECT_TRUE(JyxRemoveTree(temp.c_str()));
  EXPECT_FALSE(JyxIsFolder(temp.c_str()));
}

}  // namespace
