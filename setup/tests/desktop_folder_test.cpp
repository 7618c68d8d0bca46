// The desktop part's folder text: full paths of a drive or a share pass;
// relative, drive-relative and empty paths, and names no folder may have,
// fail.

#include <gtest/gtest.h>

#include <string>

#include "setup/desktop_folder.h"

namespace {

// Pairs each path with the verdict expected of it, and one test runs the whole table through the
// folder check. It looks at text alone, so the folders need not exist on the machine running the
// tests.
struct SFolderCase {
  const char16_t* path;
  bool usable;
};

// A closing backslash is allowed, a doubled one inside the path is not. A share needs both its
// server and its share name. Device names fail with an extension too, as in "com1.txt".
const SFolderCase kFolderCases[] = {
    {u"C:\\Program Files\\Velmora\\QOR Backup", true},
    {u"c:\\", true},
    {u"D:\\Apps\\", true},
    {u"C:\\PROGRA~1\\Velmora", true},
    {u"\\\\server\\share", true},
    {u"\\\\server\\share\\Apps\\QOR", true},
    {u"", false},
    {u"Velmora\\QOR Backup", false},
    {u"\\Velmora\\QOR Backup", false},
    {u"C:Velmora", false},
    {u"C:", false},
    {u"1:\\Apps", false},
    {u"C:\\Apps\\\\QOR", false},
    {u"C:\\Apps\\..\\Windows", false},
    {u"C:\\Apps\\.", false},
    {u"C:\\Apps\\QOR.", false},
    {u"C:\\Apps\\QOR ", false},
    {u"C:\\Apps/QOR", false},
    {u"C:\\Apps\\Q:R", false},
    {u"C:\\Apps\\Q|R", false},
    {u"C:\\Apps\\Q?R", false},
    {u"C:\\Apps\\Q*R", false},
    {u"C:\\Apps\\Q<R>", false},
    {u"C:\\Apps\\\"QOR\"", false},
    {u"C:\\Apps\\Q\tR", false},
    {u"C:\\Apps\\NUL", false},
    {u"C:\\Apps\\com1.txt", false},
    {u"\\\\server", false},
    {u"\\\\server\\", false},
    {u"\\\\\\share", false},
    {u"\\\\..\\share\\QOR", false},
};

TEST(SetupDesktopFolder, FullPathsOfAFolderPassAndOthersFail) {
  for (const SFolderCase& test : kFolderCases) {
    const std::u16string path(test.path);
    // Copying unit by unit into a narrow string works because the table holds ASCII only.
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_EQ(IsUsableDesktopFolder(path), test.usable);
  }
}

}  // namespace
