// Path text helpers: tables of ordinary, edge and hostile inputs.

#include "foundation/path.h"

#include <gtest/gtest.h>

#include "foundation/tests/text_test_util.h"

namespace {

// With allowEqual the folder itself also counts as a path under it.
struct SUnderCase {
  const char16_t* path;
  const char16_t* folder;
  bool allowEqual;
  bool under;
};

// The folder must end at a component border, so "\WindowsX" is not under "\Windows". A ".."
// component below the folder gives false in these cases, as it could lead back out, while names
// that merely contain two dots pass. A final backslash is enough to count as below the folder even
// when equality is not allowed. Null or empty folders contain nothing.
const SUnderCase kUnderCases[] = {
    {u"\\Windows\\x", u"\\Windows", false, true},
    {u"\\windows\\X", u"\\WINDOWS", false, true},  // case is ignored
    {u"\\WindowsX", u"\\Windows", false, false},
    {u"\\WindowsX", u"\\Windows", true, false},
    {u"\\Windows", u"\\Windows", false, false},
    {u"\\Windows", u"\\Windows", true, true},
    {u"\\Windows\\", u"\\Windows", false, true},
    {u"C:\\a", u"C:\\", false, true},  // folder ending with a backslash
    {u"\\a", u"\\", false, true},
    {u"\\Win", u"\\Windows", true, false},  // shorter than the folder
    {u"\\Windows\\..\\x", u"\\Windows", false, false},
    {u"\\Windows\\a\\..\\..\\x", u"\\Windows", true, false},
    {u"\\Windows\\..", u"\\Windows", true, false},
    {u"\\Windows\\..x\\y", u"\\Windows", false, true},  // "..x" is just a name
    {u"\\Windows\\a..", u"\\Windows", false, true},
    {u"\\..\\x", u"\\..", false, true},  // only the part below the folder is looked at
    {u"\\x", u"", true, false},
    {u"\\x", nullptr, true, false},
    {nullptr, u"\\x", true, false},
    {nullptr, nullptr, true, false},
};

TEST(PathTest, IsPathUnderTable) {
  for (const SUnderCase& c : kUnderCases) {
    EXPECT_EQ(IsPathUnder(c.path, c.folder, c.allowEqual), c.under)
        << Utf8(c.path) << " under " << Utf8(c.folder) << " equal allowed " << c.allowEqual;
  }
}

struct SOneArgCase {
  const char16_t* in;
  const char16_t* out;
};

// Null and empty both become a lone backslash. A path that already ends in one, or even two, stays
// as it is.
const SOneArgCase kAddBackslash[] = {
    {u"", u"\\"}, {nullptr, u"\\"}, {u"\\", u"\\"}, {u"C:", u"C:\\"}, {u"C:\\", u"C:\\"}, {u"a\\b", u"a\\b\\"},
    {u"a\\\\", u"a\\\\"},
};

TEST(PathTest, AddBackslashTable) {
  for (const SOneArgCase& c : kAddBackslash) EXPECT_EQ(Utf8(AddBackslash(c.in)), Utf8(c.out)) << Utf8(c.in);
}

// Just one backslash goes, so two at the end leave one. The roots "\" and "C:\" keep theirs,
// because "C:" alone means the current folder of that drive.
const SOneArgCase kRemoveBackslash[] = {
    {u"", u""},         {nullptr, u""},   {u"\\", u"\\"},         {u"C:\\", u"C:\\"},
    {u"C:\\a\\", u"C:\\a"}, {u"a\\b", u"a\\b"}, {u"a\\\\", u"a\\"}, {u"\\\\", u"\\"},
    {u"ab:\\", u"ab:"},  // only a drive letter and colon make a root
};

TEST(PathTest, RemoveBackslashTable) {
  for (const SOneArgCase& c : kRemoveBackslash) EXPECT_EQ(Utf8(RemoveBackslash(c.in)), Utf8(c.out)) << Utf8(c.in);
}

// Serves both the SplitPath and the extension table; first and second are the two outputs in
// argument order.
struct STwoOutCase {
  const char16_t* in;
  const char16_t* first;
  const char16_t* second;
};

// The split is at the last backslash, which goes to neither part unless the folder is a root, as
// in "C:\" and "\". With two in a row the first one stays with the folder.
const STwoOutCase kSplitPath[] = {
    {u"C:\\file", u"C:\\", u"file"},
    {u"\\file", u"\\", u"file"},
    {u"C:\\a\\b.txt", u"C:\\a", u"b.txt"},
    {u"a\\b\\", u"a\\b", u""},
    {u"file", u"", u"file"},
    {u"", u"", u""},
    {nullptr, u"", u""},
    {u"\\", u"\\", u""},
    {u"a\\\\b", u"a\\", u"b"},
};

TEST(PathTest, SplitPathTable) {
  for (const STwoOutCase& c : kSplitPath) {
    // The old contents show that both outputs are overwritten, also when the result is empty.
    CString folder(u"old");
    CString name(u"old");
    SplitPath(c.in, folder, name);
    EXPECT_EQ(Utf8(folder), Utf8(c.first)) << Utf8(c.in);
    EXPECT_EQ(Utf8(name), Utf8(c.second)) << Utf8(c.in);
  }
}

TEST(PathTest, SplitPathMayWriteOverItsInput) {
  CString path(u"C:\\dir\\name.txt");
  CString name;
  // path is the input and the first output at once, so the name must be taken before the input is
  // lost.
  SplitPath(path, path, name);
  EXPECT_EQ(Utf8(path), "C:\\dir");
  EXPECT_EQ(Utf8(name), "name.txt");
}

struct SRelativeCase {
  const char16_t* path;
  const char16_t* base;
  const char16_t* result;
};

// The rest keeps its leading backslash. Case and a final backslash of the base are ignored, a path
// equal to the base gives an empty text, and a path outside it comes back whole: "C:\Database"
// merely shares its first letters with "C:\Data".
const SRelativeCase kRelative[] = {
    {u"C:\\Data\\x", u"c:\\data\\", u"\\x"},
    {u"C:\\Database", u"C:\\Data", u"C:\\Database"},
    {u"C:\\Data", u"C:\\Data\\", u""},
    {u"C:\\a\\b", u"C:\\a", u"\\b"},
    {u"C:\\a", u"C:\\a\\b", u"C:\\a"},
    {u"D:\\a\\b", u"C:\\a", u"D:\\a\\b"},
    {u"\\a", u"", u"\\a"},
    {u"\\a", nullptr, u"\\a"},
    {nullptr, u"\\a", u""},
    {u"\\a", u"\\", u"\\a"},  // the base is empty once its backslash is ignored
};

TEST(PathTest, MakeRelativePathTable) {
  for (const SRelativeCase& c : kRelative) {
    EXPECT_EQ(Utf8(MakeRelativePath(c.path, c.base)), Utf8(c.result)) << Utf8(c.path) << " against " << Utf8(c.base);
  }
}

// When ok is false, result is empty: a refused path must also clear the output.
struct SRebaseCase {
  const char16_t* path;
  const char16_t* oldBase;
  const char16_t* newBase;
  bool ok;
  const char16_t* result;
};

// The old base is cut off and the rest put behind the new one: "\Windows\a.txt" leaves "\a.txt"
// and gives "D:\Out\a.txt". There is one backslash at the joint whether or not a base ends in one.
// An empty new base is allowed and leaves just the rest, but an empty old base is refused.
const SRebaseCase kRebase[] = {
    {u"\\Windows\\a.txt", u"\\Windows", u"D:\\Out", true, u"D:\\Out\\a.txt"},
    {u"\\Windows", u"\\Windows", u"D:\\Out", true, u"D:\\Out"},
    {u"\\windows\\A\\b", u"\\WINDOWS\\", u"D:\\Out\\", true, u"D:\\Out\\A\\b"},
    {u"\\Windows\\a", u"\\Windows", u"D:\\", true, u"D:\\a"},
    {u"\\a\\b", u"\\", u"D:\\Out", true, u"D:\\Out\\a\\b"},
    {u"\\", u"\\", u"D:\\Out", true, u"D:\\Out"},
    {u"\\Windows\\a", u"\\Windows", u"", true, u"\\a"},
    // Outside the old base: refused instead of gluing two paths together.
    {u"\\Other\\a.txt", u"\\Windows", u"D:\\Out", false, u""},
    {u"C:\\x", u"\\Windows", u"D:\\Out", false, u""},
    {u"\\WindowsX\\a", u"\\Windows", u"D:\\Out", false, u""},
    {u"\\Win", u"\\Windows", u"D:\\Out", false, u""},
    {u"\\Windows\\..\\..\\evil", u"\\Windows", u"D:\\Out", false, u""},
    {u"\\a", u"", u"D:\\Out", false, u""},
    {nullptr, u"\\a", u"D:\\Out", false, u""},
};

TEST(PathTest, RebasePathTable) {
  for (const SRebaseCase& c : kRebase) {
    // A caller that misses the false result must find an empty path here, not the one from before.
    CString out(u"stale");
    EXPECT_EQ(RebasePath(c.path, c.oldBase, c.newBase, out), c.ok) << Utf8(c.path) << " from " << Utf8(c.oldBase);
    EXPECT_EQ(Utf8(out), Utf8(c.result)) << Utf8(c.path) << " from " << Utf8(c.oldBase);
  }
}

TEST(PathTest, RebasePathMayWriteOverItsInput) {
  CString path(u"\\Windows\\a.txt");
  // Clearing the output first would wipe the path before it is read, as both are the same string.
  ASSERT_TRUE(RebasePath(path, u"\\Windows", u"D:\\Out", path));
  EXPECT_EQ(Utf8(path), "D:\\Out\\a.txt");
}

struct SCountCase {
  const char16_t* path;
  int count;
};

// One leading backslash is skipped and one at the end adds nothing, but other empty parts count.
// So "a", two backslashes and "b" make 3, and two backslashes alone make 1. ".." counts like a
// name.
const SCountCase kCounts[] = {
    {nullptr, 0}, {u"", 0},      {u"\\", 0},       {u"a", 1},       {u"\\a\\b", 2},  {u"a\\b\\", 2},
    {u"\\a\\b\\", 2}, {u"a\\\\b", 3}, {u"\\\\", 1}, {u"\\\\a", 2}, {u"..\\..", 2},
};

TEST(PathTest, CountPathComponentsTable) {
  for (const SCountCase& c : kCounts) EXPECT_EQ(CountPathComponents(c.path), c.count) << Utf8(c.path);
}

struct SFirstCase {
  const char16_t* path;
  bool ok;
  const char16_t* first;
};

// The flag says that there is a first part, not that it has text: two backslashes before "a" give
// true and an empty part. ".." comes back like a name, so a caller that builds paths from the
// result has to check for it.
const SFirstCase kFirst[] = {
    {u"\\Storage Card\\a", true, u"Storage Card"},
    {u"Storage Card", true, u"Storage Card"},
    {u"a\\b", true, u"a"},
    {u"\\", false, u""},
    {u"", false, u""},
    {nullptr, false, u""},
    {u"\\\\a", true, u""},
    {u"\\..\\a", true, u".."},
};

TEST(PathTest, GetFirstPathComponentTable) {
  for (const SFirstCase& c : kFirst) {
    CString out(u"stale");
    EXPECT_EQ(GetFirstPathComponent(c.path, out), c.ok) << Utf8(c.path);
    EXPECT_EQ(Utf8(out), Utf8(c.first)) << Utf8(c.path);
  }
}

// The last dot in the last component starts the extension and stays with it, so joining both
// outputs gives the input again. A dot in a folder name does not count. ".hidden" is all
// extension, and "name." has the extension ".".
const STwoOutCase kExtension[] = {
    {u"a\\b.txt", u"a\\b", u".txt"},
    {u"a.b\\c", u"a.b\\c", u""},
    {u"archive.tar.gz", u"archive.tar", u".gz"},
    {u"noext", u"noext", u""},
    {u".hidden", u"", u".hidden"},
    {u"name.", u"name", u"."},
    {u"", u"", u""},
    {nullptr, u"", u""},
};

TEST(PathTest, SplitFileExtensionTable) {
  for (const STwoOutCase& c : kExtension) {
    CString name(u"old");
    CString extension(u"old");
    SplitFileExtension(c.in, name, extension);
    EXPECT_EQ(Utf8(name), Utf8(c.first)) << Utf8(c.in);
    EXPECT_EQ(Utf8(extension), Utf8(c.second)) << Utf8(c.in);
  }
}

TEST(PathTest, SplitFileExtensionMayWriteOverItsInput) {
  CString path(u"dir\\file.bak");
  CString extension;
  // The name goes back into the input string, so the extension has to be copied before the path is
  // shortened.
  SplitFileExtension(path, path, extension);
  EXPECT_EQ(Utf8(path), "dir\\file");
  EXPECT_EQ(Utf8(extension), ".bak");
}

}  // namespace
