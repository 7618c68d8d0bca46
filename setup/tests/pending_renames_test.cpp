// The list of file operations at the system's next start: a setup takes
// out the deletions of exactly what it writes (files, their folders), in
// any spelling, and leaves every other pair and the list's form alone.

#include "setup/pending_renames.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The list's data: each string with its NUL, then the NUL that ends it.
std::u16string List(const std::vector<std::u16string>& strings) {
  std::u16string value;
  // The NUL is added as a character, so an empty string adds a lone NUL. A deletion, whose new
  // path is empty, therefore ends in two NULs, and an empty list is a single NUL.
  for (const std::u16string& text : strings) value += text + u'\0';
  return value + u'\0';
}

// The file system's long names of the short ones used below.
std::u16string LongForm(const std::u16string& path) {
  const std::pair<std::u16string, std::u16string> names[] = {
      {u"PROGRA~1", u"Program Files"}, {u"QORTES~1", u"QOR Test"}, {u"UNINST~1.EXE", u"uninstall.exe"}};
  std::u16string form = path;
  for (const auto& [shortName, longName] : names) {
    // The loop ends because no long name contains its own short name. The search is
    // case-sensitive, so short names in the cases below must be in capitals.
    for (size_t at; (at = form.find(shortName)) != std::u16string::npos;)
      form.replace(at, shortName.size(), longName);
  }
  return form;
}

TEST(SetupPendingRenames, PathsAsTheSystemTakesThem) {
  // Both prefixes go, and a UNC one, in either case, turns into two backslashes. Trailing
  // backslashes go too, except after a bare drive, since C: without one means the current folder
  // of that drive.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"\\??\\C:\\QOR Test\\uninstall.exe", u"C:\\QOR Test\\uninstall.exe"},
      {u"\\??\\C:\\QOR Test\\", u"C:\\QOR Test"},
      {u"\\\\?\\C:\\QOR Test", u"C:\\QOR Test"},
      {u"C:\\QOR Test\\\\", u"C:\\QOR Test"},
      {u"\\??\\UNC\\server\\share\\QOR Test", u"\\\\server\\share\\QOR Test"},
      {u"\\??\\unc\\server\\share", u"\\\\server\\share"},
      {u"\\??\\C:\\", u"C:\\"},
      {u"", u""},
  };
  for (const auto& [listed, dos] : cases) EXPECT_EQ(PendingPathAsDosPath(listed), dos);
}

TEST(SetupPendingRenames, WritingNamesEachFileAndEveryFolderUpToTheInstallationFolder) {
  // The installation folder comes first, and each subfolder comes before the files in it.
  // Duplicates are found without regard to case: A.CAB is dropped after a.cab, and sub adds no
  // second folder, yet c.ini keeps the spelling it was given.
  EXPECT_EQ(PathsWrittenInto(u"C:\\F\\", {u"a.cab", u"Sub\\b.ini", u"sub\\c.ini", u"A.CAB"}),
            (std::vector<std::u16string>{u"C:\\F", u"C:\\F\\a.cab", u"C:\\F\\Sub", u"C:\\F\\Sub\\b.ini",
                                         u"C:\\F\\sub\\c.ini"}));
  // Even with no files the folder itself is listed, so a pending deletion of it is still found.
  EXPECT_EQ(PathsWrittenInto(u"C:\\F", {}), std::vector<std::u16string>{u"C:\\F"});
}

TEST(SetupPendingRenames, OnlyTheDeletionsOfTheWrittenPathsAreTakenOut) {
  const std::u16string folder = u"\\??\\C:\\Program Files\\QOR Test";
  const std::u16string uninstaller = folder + u"\\uninstall.exe";
  const std::u16string otherFile = u"\\??\\C:\\Other\\setup.tmp";
  const std::u16string runFolder = u"\\??\\C:\\users\\me\\Temp\\QorSetup-1234";
  // The folder ends in a backslash here but not in the listed deletions, so the two match only
  // once both are in the same form.
  const std::vector<std::u16string> paths =
      PathsWrittenInto(u"C:\\Program Files\\QOR Test\\", {u"uninstall.exe", u"QORTest.cab", u"install.ini"});
  struct SCase {
    const char* name;
    std::u16string value;
    std::u16string after;  // the same value when nothing is taken out
    size_t takenOut;
    // True when the edited value holds nothing beyond the list's end, whether or not this edit
    // took anything out.
    bool listEmpty;
  };
  // Strings come in pairs of old path and new path. An empty new path means deletion, and a
  // leading exclamation mark lets a rename replace an existing file. Only deletions whose whole
  // path matches are taken out, so a longer name or a parent folder stays. With the final NUL
  // missing, the value shrinks to nothing instead of to one NUL. Text after the list's end is
  // kept, and then the list does not count as empty even though no pair is left.
  const SCase cases[] = {
      {"the uninstaller and its folder", List({uninstaller, u"", folder, u""}), List({}), 2, true},
      {"other programs' deletions and renames stay, in order",
       List({otherFile, u"", uninstaller, u"", u"\\??\\C:\\a.txt", u"!\\??\\C:\\b.txt", folder, u"",
             runFolder, u""}),
       List({otherFile, u"", u"\\??\\C:\\a.txt", u"!\\??\\C:\\b.txt", runFolder, u""}), 2, false},
      {"other spellings of the same paths",
       List({u"\\??\\C:\\PROGRAM FILES\\qor test\\UNINSTALL.EXE", u"",
             u"C:\\Program Files\\QOR Test\\QORTest.cab", u"", u"\\\\?\\C:\\PROGRA~1\\QORTES~1\\UNINST~1.EXE",
             u"", u"\\??\\C:\\PROGRA~1\\QORTES~1\\", u""}),
       List({}), 4, true},
      {"renames of and onto those paths stay",
       List(
           {uninstaller, u"\\??\\C:\\elsewhere.exe", u"\\??\\C:\\new.cab", u"!" + folder + u"\\QORTest.cab"}),
       List(
           {uninstaller, u"\\??\\C:\\elsewhere.exe", u"\\??\\C:\\new.cab", u"!" + folder + u"\\QORTest.cab"}),
       0, false},
      {"only the exact paths, not their neighbours, parents or other files",
       List({uninstaller + u".old", u"", folder + u" 2", u"", u"\\??\\C:\\Program Files", u"",
             folder + u"\\Today.cab", u"", folder + u"\\Sub\\uninstall.exe", u""}),
       List({uninstaller + u".old", u"", folder + u" 2", u"", u"\\??\\C:\\Program Files", u"",
             folder + u"\\Today.cab", u"", folder + u"\\Sub\\uninstall.exe", u""}),
       0, false},
      {"the same deletion asked twice", List({uninstaller, u"", otherFile, u"", uninstaller, u""}),
       List({otherFile, u""}), 2, false},
      {"no list", u"", u"", 0, true},
      {"a list without pairs", List({}), List({}), 0, true},
      {"what follows the list's end stays", List({uninstaller, u""}) + u"junk" + u'\0',
       List({}) + u"junk" + u'\0', 1, false},
      {"a list without its final NUL", uninstaller + u'\0' + u'\0', u"", 1, true},
      {"a path at the end without its new path is no pair", uninstaller + u'\0' + u'\0' + otherFile + u'\0',
       otherFile + u'\0', 1, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The edit works in place, so each case hands over a copy.
    std::u16string value = c.value;
    // The long names come from a function passed in, so the short spellings can be tested without
    // such files on the disk.
    const SPendingEdit edit = TakeOutPendingDeletions(value, paths, LongForm);
    // When nothing is taken out, the value must equal the input unit for unit, including a missing
    // or odd ending.
    EXPECT_EQ(value, c.takenOut ? c.after : c.value);
    EXPECT_EQ(edit.deletionsTakenOut, c.takenOut);
    EXPECT_EQ(edit.listEmpty, c.listEmpty);
  }
}

}  // namespace
