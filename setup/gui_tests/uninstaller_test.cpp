// QorUninstall as its own process against entries the tests write under
// the product's uninstall key (machine-wide, so these run in
// setup_gui_machine_test): it refuses a product without an entry and an
// entry that is not its own, and removes what its own entry names, itself
// and its folder, telling what stays.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/uninstall_util.h"

namespace {

using setup_test::Exists;
using setup_test::ProductEntryKey;
using setup_test::ReadEntryValue;
using setup_test::RunUninstaller;
using setup_test::UninstallerProgram;
using setup_test::WriteEntry;
using setup_test::WriteTextFile;

class SetupUninstaller : public ::testing::Test {
 protected:
  void TearDown() override { RegDeleteKeyW(HKEY_LOCAL_MACHINE, ProductEntryKey().c_str()); }

  // What the uninstallers run here ask the system to remove at its next
  // start is taken back.
  setup_test::CPendingRemovals m_pending;
  setup_test::CScopedTempFolder m_folder;
  const std::wstring m_installFolder = m_folder.Path() + L"\\QOR Test\\";
};

TEST_F(SetupUninstaller, TheUninstallerRefusesAnUnknownProduct) {
  std::wstring text;
  EXPECT_EQ(RunUninstaller(L"\"" + UninstallerProgram() + L"\" \"No Such Product\"", IDOK, text), 1u);
  EXPECT_NE(text.find(L"No Such Product"), std::wstring::npos);
}

// The uninstaller removes only what its own entry names: an entry for
// another folder (a stale one, or another installer's under the product's
// name), or one whose command starts another program or product, is
// refused without a question, and nothing is removed, neither files nor
// the entry. Its own entry, however its folder is spelt, goes with its
// files.
TEST_F(SetupUninstaller, TheUninstallerRemovesOnlyWhatItsOwnEntryNames) {
  const std::wstring other = m_folder.Path() + L"\\Other\\";
  ASSERT_TRUE(CreateDirectoryW(m_installFolder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
  const std::wstring uninstaller = m_installFolder + L"Uninstall.exe";
  ASSERT_TRUE(CopyFileW((UninstallerProgram()).c_str(), uninstaller.c_str(), FALSE));
  const std::wstring own = L"\"" + uninstaller + L"\" \"QOR Test\"";
  const std::wstring foreign = L"\"" + other + L"Uninstall.exe\" \"QOR Test\"";
  const std::wstring otherProduct = L"\"" + uninstaller + L"\" \"Other Product\"";
  std::wstring upperFolder = m_installFolder.substr(0, m_installFolder.size() - 1);
  for (wchar_t& c : upperFolder) c = wchar_t(towupper(c));
  struct SCase {
    const char* name;
    std::wstring location;  // empty: none
    std::wstring command;   // empty: none
    DWORD exitCode;
  };
  const SCase cases[] = {
      {"another folder", other, own, 4},
      {"another program", m_installFolder, foreign, 4},
      {"another product", m_installFolder, otherProduct, 4},
      {"no command", m_installFolder, L"", 4},
      {"no folder", L"", own, 4},
      {"a relative folder", L".", own, 4},
      {"its own, spelt otherwise", upperFolder, own, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::wstring& folder : {m_installFolder, other})
      ASSERT_TRUE(WriteTextFile(folder + L"victim.txt", "keep") || Exists(folder + L"victim.txt"));
    WriteEntry(c.location.empty() ? nullptr : c.location.c_str(),
               c.command.empty() ? nullptr : c.command.c_str(), {L"victim.txt"});
    std::wstring text;
    const bool accepted = c.exitCode == 0;
    EXPECT_EQ(RunUninstaller(own, accepted ? IDYES : IDOK, text), c.exitCode);
    if (accepted) {
      EXPECT_EQ(text, L"Do you want to remove QOR Test from this computer?");
      EXPECT_FALSE(Exists(m_installFolder + L"victim.txt"));
      EXPECT_EQ(ReadEntryValue(L"DisplayName"), L"");
    } else {
      EXPECT_EQ(text,
                L"The uninstall information of QOR Test belongs to another installation. Nothing has been "
                L"removed.");
      EXPECT_TRUE(Exists(m_installFolder + L"victim.txt"));
      EXPECT_EQ(ReadEntryValue(L"DisplayName"), L"QOR Test");
    }
    EXPECT_TRUE(Exists(other + L"victim.txt"));
  }
}

// The uninstaller removes itself and its folder too, which it cannot do
// while it runs: its own file is deleted when the system restarts, and the
// folder, emptied by then, after it. Its last box says so; a folder that
// also holds a file the entry does not name stays, and the box says that.
// An entry it cannot remove is told and fails.
TEST_F(SetupUninstaller, TheUninstallerRemovesItselfAndItsFolderAndSaysWhatStays) {
  const std::wstring uninstaller = m_installFolder + L"Uninstall.exe";
  const std::wstring own = L"\"" + uninstaller + L"\" \"QOR Test\"";
  const std::wstring folder = m_installFolder.substr(0, m_installFolder.size() - 1);
  const std::wstring removed = L"QOR Test has been removed from this computer. Its folder " + folder;
  const std::wstring restart = L" will be deleted when Windows restarts.";
  const std::wstring leftInPlace =
      L" holds files that were not installed with it and has been left in place. The uninstaller in it";
  const std::wstring entryStays =
      L"The files of QOR Test have been removed, but its uninstall information could not be removed.";
  struct SCase {
    const char* name;
    bool userFile;     // notes.txt, which the entry does not name
    bool entryLocked;  // the entry's key holds a key of another's, so it cannot be deleted
    DWORD exitCode;
    std::wstring text;  // of the last box
    std::vector<std::wstring> atRestart;
  };
  const SCase cases[] = {
      {"its own files only", false, false, 0, removed + restart, {uninstaller, folder}},
      {"a file of the user's beside them", true, false, 0, removed + leftInPlace + restart, {uninstaller}},
      {"an entry that cannot be removed", false, true, 3, entryStays, {uninstaller, folder}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    setup_test::CPendingRemovals pending;
    ASSERT_TRUE(CreateDirectoryW(m_installFolder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CopyFileW((UninstallerProgram()).c_str(), uninstaller.c_str(), FALSE));
    ASSERT_TRUE(WriteTextFile(m_installFolder + L"QORTest.cab", "x"));
    if (c.userFile) {
      ASSERT_TRUE(WriteTextFile(m_installFolder + L"notes.txt", "the user's"));
    }
    WriteEntry(m_installFolder.c_str(), own.c_str(), {L"QORTest.cab", L"uninstall.exe"});
    const std::wstring inner = ProductEntryKey() + L"\\Another's";
    if (c.entryLocked) {
      ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, inner.c_str(), L"Value", REG_SZ, L"", sizeof(wchar_t)),
                ERROR_SUCCESS);
    }
    std::vector<std::wstring> texts;
    EXPECT_EQ(RunUninstaller(own, IDYES, texts), c.exitCode);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], c.text);
    EXPECT_FALSE(Exists(m_installFolder + L"QORTest.cab"));
    EXPECT_EQ(Exists(m_installFolder + L"notes.txt"), c.userFile);
    EXPECT_EQ(ReadEntryValue(L"DisplayName"), c.entryLocked ? L"QOR Test" : L"");
    const std::vector<std::wstring> atRestart = pending.Added();
    ASSERT_EQ(atRestart.size(), c.atRestart.size());
    for (size_t i = 0; i < atRestart.size(); ++i)
      EXPECT_EQ(CompareStringOrdinal(atRestart[i].c_str(), -1, c.atRestart[i].c_str(), -1, TRUE), CSTR_EQUAL)
          << std::string(atRestart[i].begin(), atRestart[i].end());
    // What the system would remove at its start goes now.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, inner.c_str());
    for (const wchar_t* name : {L"Uninstall.exe", L"notes.txt"})
      DeleteFileW((m_installFolder + name).c_str());
    RemoveDirectoryW(folder.c_str());
  }
}

}  // namespace
