// Targets of extraction and viewing, registry keys of folder paths and the
// Extract All plan.

#include "viewer/extract_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the text up to its first zero into a std::u16string, so that the checks compare contents
// and gtest can work with the values.
std::u16string S(const CString& text) {
  return std::u16string(text.GetString());
}

// Shared by the extraction and the viewing table. A null target means two things at once: the call
// must return false, and the output string must end up empty.
struct STargetCase {
  const char16_t* source;
  const char16_t* folder;
  const char16_t* target;  // null: refused
};

TEST(ExtractTargetTest, SourceNameLandsInTheFolderOrIsRefused) {
  const STargetCase cases[] = {
      {u"\\", u"C:\\Out", u"C:\\Out"},
      {u"\\", u"C:\\Out\\", u"C:\\Out\\"},
      {u"\\My Documents", u"C:\\Out", u"C:\\Out\\My Documents"},
      {u"\\Windows\\a.txt", u"C:\\Out\\", u"C:\\Out\\a.txt"},
      {u"\\Windows\\a.txt", u"C:\\", u"C:\\a.txt"},
      {u"\\a\\..", u"C:\\Out", nullptr},
      {u"\\..", u"C:\\Out", nullptr},
      {u"\\a\\.", u"C:\\Out", nullptr},
      {u"\\a\\c:evil.txt", u"C:\\Out", nullptr},
      {u"\\a\\b/..", u"C:\\Out", nullptr},
      {u"\\a\\nul.txt", u"C:\\Out", nullptr},
      {u"\\a\\COM1", u"C:\\Out", nullptr},
      {u"\\a\\trailing.", u"C:\\Out", nullptr},
      {u"\\a\\trailing ", u"C:\\Out", nullptr},
      {u"\\a\\tab\tname", u"C:\\Out", nullptr},
      {u"\\a\\", u"C:\\Out", nullptr},
      {u"a.txt", u"C:\\Out", nullptr},
      {u"", u"C:\\Out", nullptr},
      {u"\\a.txt", u"", nullptr},
      {u"\\", u"", nullptr},
  };
  for (const STargetCase& c : cases) {
    // Narrows each UTF-16 unit to one char, which is enough for the ASCII names of this table. The
    // text serves as a label for failures and takes no part in the checks.
    SCOPED_TRACE(std::string(c.source, c.source + std::u16string(c.source).size()));
    // Starts with old content, so a refusal that returned false but left the previous path in
    // place would fail below.
    CString target(u"stale");
    const bool ok = MakeExtractTarget(CString(c.source), CString(c.folder), target);
    EXPECT_EQ(ok, c.target != nullptr);
    EXPECT_EQ(S(target), std::u16string(c.target ? c.target : u""));
  }
}

// Differs from extraction at the root: "\" is accepted there and yields the folder, but it is
// refused here because a viewed file needs a name. Device names, dot names and an empty folder are
// refused in both.
TEST(ExtractTargetTest, ViewingTakesOnlyFiles) {
  const STargetCase cases[] = {
      {u"\\Windows\\startup.ini", u"T:\\view_1", u"T:\\view_1\\startup.ini"},
      {u"\\pim.vol", u"T:\\view_1\\", u"T:\\view_1\\pim.vol"},
      {u"\\", u"T:\\view_1", nullptr},
      {u"\\Windows\\..", u"T:\\view_1", nullptr},
      {u"\\Windows\\aux", u"T:\\view_1", nullptr},
      {u"\\x.txt", u"", nullptr},
  };
  for (const STargetCase& c : cases) {
    CString target;
    EXPECT_EQ(MakeViewTarget(CString(c.source), CString(c.folder), target), c.target != nullptr);
    EXPECT_EQ(S(target), std::u16string(c.target ? c.target : u""));
  }
}

TEST(ExtractOrderTest, OneOrderReplacesTheOldOnes) {
  CUnpacker::CExtractOrders orders;
  ASSERT_TRUE(MakeSingleOrder(CString(u"\\a"), CString(u"C:\\Out\\a"), orders));
  ASSERT_TRUE(MakeSingleOrder(CString(u"\\b\\c.txt"), CString(u"C:\\Out\\c.txt"), orders));
  // The same list is passed to both calls, so a count of 1 shows that the second call emptied it
  // first; appending would give 2. It is an ASSERT because the next lines index the first order.
  ASSERT_EQ(orders.count, 1);
  EXPECT_EQ(S(orders[0].source), u"\\b\\c.txt");
  EXPECT_EQ(S(orders[0].target), u"C:\\Out\\c.txt");
}

// An empty key and a null key are different results: empty is the registry root, which is a
// registry path, while null means that the path is not in the registry at all.
struct SKeyCase {
  const char16_t* path;
  const char16_t* key;  // null: no registry path
};

// The prefix is matched without regard to case and needs both its leading backslash and its colon.
// At most one backslash after it is cut: \REG:\\odd keeps the second one and gives \odd, while
// \REG:HKEY_USERS has none to lose.
TEST(RegistryKeyOfPathTest, PrefixIsCutWithOneBackslash) {
  const SKeyCase cases[] = {
      {u"\\REG:", u""},
      {u"\\REG:\\", u""},
      {u"\\reg:\\HKEY_LOCAL_MACHINE\\Software", u"HKEY_LOCAL_MACHINE\\Software"},
      {u"\\Reg:\\HKEY_CURRENT_USER", u"HKEY_CURRENT_USER"},
      {u"\\REG:HKEY_USERS", u"HKEY_USERS"},
      {u"\\REG:\\\\odd", u"\\odd"},
      {u"\\REG", nullptr},
      {u"\\REGX\\HKEY_USERS", nullptr},
      {u"REG:\\HKEY_USERS", nullptr},
      {u"\\My Documents", nullptr},
      {u"", nullptr},
  };
  for (const SKeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::u16string(c.path).size()));
    CString key(u"stale");
    EXPECT_EQ(GetRegistryKeyOfPath(CString(c.path), key), c.key != nullptr);
    EXPECT_EQ(S(key), std::u16string(c.key ? c.key : u""));
  }
}

// One expected step. With files set, the key is empty and the target is the folder itself;
// otherwise the key is a hive and the target is its .reg file.
struct SPlanStep {
  bool files;
  const char16_t* key;
  const char16_t* target;
};

struct SPlanCase {
  const char* name;
  const char16_t* folder;
  bool withFiles;
  std::vector<const char16_t*> hives;  // keys in the registry tree; null entry: no tree at all
  std::vector<SPlanStep> steps;
};

// The file step comes first, then the hives in a fixed order: classes root, current user, local
// machine, users. The order in which the tree was filled doesn't matter: the second case adds
// HKEY_USERS first and still expects hku.reg last. A deep path such as HKEY_USERS\S yields one
// step for its root key.
TEST(ExtractAllPlanTest, FilesThenOneFilePerHiveTheBackupHolds) {
  const SPlanCase cases[] = {
      {"two hives",
       u"C:\\Out",
       true,
       {u"HKEY_LOCAL_MACHINE\\Software\\Velmora", u"HKEY_CURRENT_USER\\ControlPanel"},
       {{true, u"", u"C:\\Out"},
        {false, u"HKEY_CURRENT_USER", u"C:\\Out\\hkcu.reg"},
        {false, u"HKEY_LOCAL_MACHINE", u"C:\\Out\\hklm.reg"}}},
      {"all four, folder with backslash",
       u"D:\\",
       true,
       {u"HKEY_USERS\\S", u"HKEY_LOCAL_MACHINE", u"HKEY_CURRENT_USER", u"HKEY_CLASSES_ROOT\\.txt"},
       {{true, u"", u"D:\\"},
        {false, u"HKEY_CLASSES_ROOT", u"D:\\hkcr.reg"},
        {false, u"HKEY_CURRENT_USER", u"D:\\hkcu.reg"},
        {false, u"HKEY_LOCAL_MACHINE", u"D:\\hklm.reg"},
        {false, u"HKEY_USERS", u"D:\\hku.reg"}}},
      {"other root names make no file",
       u"C:\\Out",
       true,
       {u"HKEY_PERFORMANCE_DATA", u"Software"},
       {{true, u"", u"C:\\Out"}}},
      {"empty tree", u"C:\\Out", true, {}, {{true, u"", u"C:\\Out"}}},
      {"no tree", u"C:\\Out", true, {nullptr}, {{true, u"", u"C:\\Out"}}},
      {"no files", u"C:\\Out", false, {u"HKEY_USERS"}, {{false, u"HKEY_USERS", u"C:\\Out\\hku.reg"}}},
  };
  for (const SPlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    CRegTree tree;
    bool withTree = true;
    for (const char16_t* hive : c.hives) {
      if (!hive) {
        // A null entry adds nothing to the tree; it makes the call below receive a null tree
        // pointer, which must give the same plan as an empty tree.
        withTree = false;
        continue;
      }
      ASSERT_NE(tree.GetRoot().AddPath(CString(hive), CString()), nullptr);
    }
    CExtractAllPlan plan;
    ASSERT_TRUE(MakeExtractAllPlan(CString(c.folder), c.withFiles, withTree ? &tree : nullptr, plan));
    // Must stop the test on a mismatch, since the loop uses the plan's count to index the expected
    // steps.
    ASSERT_EQ(plan.count, int(c.steps.size()));
    for (int i = 0; i < plan.count; ++i) {
      EXPECT_EQ(plan[i].files, c.steps[i].files) << i;
      EXPECT_EQ(S(plan[i].keyPath), std::u16string(c.steps[i].key)) << i;
      EXPECT_EQ(S(plan[i].target), std::u16string(c.steps[i].target)) << i;
    }
  }
}

// The tree holds a hive and files are wanted, so the empty folder alone is what refuses the plan.
TEST(ExtractAllPlanTest, EmptyFolderMakesNoPlan) {
  CRegTree tree;
  ASSERT_NE(tree.GetRoot().AddPath(CString(u"HKEY_USERS"), CString()), nullptr);
  CExtractAllPlan plan;
  EXPECT_FALSE(MakeExtractAllPlan(CString(), true, &tree, plan));
  EXPECT_EQ(plan.count, 0);
}

TEST(CollectNonNullTest, KeepsOrderAndSkipsNulls) {
  int a = 1, b = 2, c = 3;
  CJyxArray<int*> from;
  // The casts are needed because a braced list in a range-for must have one element type, and a
  // bare nullptr is not an int*.
  for (int* p : {static_cast<int*>(nullptr), &a, static_cast<int*>(nullptr), &b, &c})
    ASSERT_GE(from.Add(p), 0);
  CJyxArray<int*> to;
  ASSERT_GE(to.Add(&c), 0);  // emptied first
  ASSERT_TRUE(CollectNonNull(from, to));
  ASSERT_EQ(to.count, 3);
  EXPECT_EQ(to.data[0], &a);
  EXPECT_EQ(to.data[1], &b);
  EXPECT_EQ(to.data[2], &c);
  CJyxArray<int*> none;
  // An empty source is a success, and it must also clear the three pointers left from the call
  // above.
  ASSERT_TRUE(CollectNonNull(none, to));
  EXPECT_EQ(to.count, 0);
}

}  // namespace

namespace {

// The whole part after the last dot decides, once trailing dots and spaces are dropped: "a.exe. "
// counts as a.exe. So script.json is not taken for js, archive.exe.txt is judged by txt, and a
// plain "exe" without a dot has no type.
TEST(ProgramFileNameTest, ProgramAndScriptTypesAreKnownWhateverTheirCase) {
  const struct {
    const char16_t* name;
    bool program;
  } cases[] = {
      {u"setup.exe", true},   {u"SETUP.EXE", true},     {u"tool.com", true},   {u"run.bat", true},
      {u"run.Cmd", true},     {u"saver.scr", true},     {u"old.pif", true},    {u"package.msi", true},
      {u"Word.lnk", true},    {u"macro.vbs", true},     {u"page.js", true},    {u"job.wsf", true},
      {u"task.ps1", true},    {u"app.hta", true},       {u"panel.cpl", true},  {u"a.exe. ", true},
      {u"readme.vbe", true},  {u"run.JSE", true},       {u"job.wsh", true},    {u"fix.msp", true},
      {u"keys.reg", true},    {u"explorer.scf", true},  {u"site.url", true},   {u"help.chm", true},
      {u"tool.jar", true},    {u"console.msc", true},   {u"old.hlp", true},    {u"mod.psm1", true},
      {u"app.application", true}, {u"app.appref-ms", true}, {u"clock.gadget", true}, {u"x.vb", true},
      {u"readme.vbe.", true}, {u"part.scf  ", true},
      {u"notes.txt", false},  {u"trip.jpg", false},     {u"report.doc", false}, {u"exe", false},
      {u"archive.exe.txt", false}, {u"script.json", false}, {u"", false},      {u"noextension", false},
      {u"notes.regx", false}, {u"data.jars", false},    {u"url", false},       {u"a.vbe.txt", false},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    EXPECT_EQ(IsProgramFileName(CString(cases[i].name)), cases[i].program) << "case " << i;
}

}  // namespace

namespace {

// Trailing dots and spaces go first, then the last dot is searched: "a.exe. ." becomes a.exe and
// gives exe, while "a." becomes a and gives nothing. The case of the extension is kept, as EXE
// shows.
TEST(OpenedExtensionTest, IsThePartAfterTheLastDotOfTheNameAsWindowsKeepsIt) {
  const struct {
    const char16_t* name;
    const char16_t* extension;
  } cases[] = {
      {u"a.txt", u"txt"}, {u"a.b.EXE", u"EXE"}, {u"a.exe. .", u"exe"}, {u"a.exe  ", u"exe"},
      {u"noextension", u""}, {u"", u""}, {u"...", u""}, {u"a.", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::u16string(GetOpenedExtension(CString(c.name)).GetString()), std::u16string(c.extension))
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
}

}  // namespace
