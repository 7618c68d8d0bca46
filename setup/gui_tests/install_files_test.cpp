// Taking back a failed installation's files: a file this run made that
// cannot be deleted, and an earlier file that cannot be put back (each
// held open, as another program would), are named; the earlier one stays
// where it was kept aside, also after the run's folder went. Downloads of
// a reinstallation replace only the files the earlier entry lists.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/wizard/module.h"
#include "setup/file_ids.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/uninstall_util.h"
#include "setup/install_plan.h"
#include "setup/win32/install_files.h"
#include "setup/win32/run_folder.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using setup_test::Exists;
using setup_test::WriteTextFile;

std::u16string Text(const std::wstring& text) {
  return std::u16string(text.begin(), text.end());
}

// A file opened for reading that refuses to be deleted or replaced.
HANDLE HoldOpen(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  return setup_test::ReadFileBytes(path, bytes) ? bytes : "<missing>";
}

std::u16string Clash(const std::u16string& name) {
  return u"The downloaded file\n" + name +
         u"\nhas the name of another file in the installation folder and will not be installed.";
}

class SetupInstallFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_resources.Get());
    m_oldResources = wizard::GetModule().SetResourceInstance(m_resources.Get());
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
    m_folder = m_temp.Path() + L"\\QOR Test\\";
    ASSERT_TRUE(CreateDirectoryW(m_folder.c_str(), nullptr));
  }
  void TearDown() override {
    RemoveSetupRunFolder();
    wizard::GetModule().SetResourceInstance(m_oldResources);
  }

  setup_test::CScopedTempFolder m_temp;
  setup_test::CProfileResources m_resources{L"wizard"};
  HINSTANCE m_oldResources = nullptr;
  std::wstring m_folder;
};

TEST_F(SetupInstallFiles, FilesThatCannotBeTakenBackOrPutBackAreNamed) {
  ASSERT_TRUE(WriteTextFile(m_folder + L"install.ini", "an earlier ini file"));
  // The uninstaller, written last, cannot be: a folder is there.
  const std::wstring blocked = m_folder + L"uninstall.exe";
  ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
  SInstallPlan plan;
  for (const auto& [id, name] :
       {std::pair{kFilePackage, u"QORTest.cab"}, std::pair{kFileInstallIni, u"install.ini"},
        std::pair{kFileUninstaller, u"uninstall.exe"}}) {
    SPlannedFile file;
    file.resourceId = id;
    file.fileName = name;
    plan.files.push_back(file);
  }
  CInstallFiles files(m_folder, false);
  ASSERT_FALSE(files.Write(plan, false));
  std::wstring run;
  ASSERT_TRUE(GetSetupRunFolder(run));
  const std::wstring kept = run + L"Replaced\\install.ini";
  ASSERT_EQ(ReadBytes(kept), "an earlier ini file");

  HANDLE package = HoldOpen(m_folder + L"QORTest.cab");
  HANDLE ini = HoldOpen(m_folder + L"install.ini");
  ASSERT_NE(package, INVALID_HANDLE_VALUE);
  ASSERT_NE(ini, INVALID_HANDLE_VALUE);
  gui_test::Prompts().Reset();
  files.Undo();
  CloseHandle(package);
  CloseHandle(ini);
  EXPECT_EQ(gui_test::Prompts().messages,
            (std::vector<std::u16string>{
                u"These files of the failed installation could not be removed and stay in the installation "
                u"folder:\n" +
                    Text(m_folder) + u"QORTest.cab",
                u"These files of the earlier installation could not be put back:\n" + Text(m_folder) +
                    u"install.ini\nThey are kept in " + Text(run) +
                    u"Replaced. Copy them back or install the program again."}));
  // The only copy of the earlier file outlives the run's folder.
  RemoveSetupRunFolder();
  EXPECT_EQ(ReadBytes(kept), "an earlier ini file");
  ASSERT_TRUE(DeleteFileW(kept.c_str()));
  ASSERT_TRUE(RemoveDirectoryW((run + L"Replaced").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(run.c_str())) << "the run's folder held more than the kept files";
  DeleteFileW((m_folder + L"QORTest.cab").c_str());
  DeleteFileW((m_folder + L"install.ini").c_str());
  RemoveDirectoryW(blocked.c_str());
  RemoveDirectoryW(m_folder.c_str());
}

// A download meets a file of its name in the folder. One the earlier
// installation's entry lists, in any case, is an earlier download of the
// item: replaced, and put back when a file of the build then fails. Any
// other, or a folder, stays and refuses the item alone, which also puts
// back an earlier file the item had replaced already.
TEST_F(SetupInstallFiles, ADownloadReplacesOnlyAFileTheEarlierEntryLists) {
  struct SCase {
    const char* name;
    std::vector<std::u16string> earlier;  // the entry's files
    bool packageFolder;                   // a folder stands at the package's name
    bool buildFails;                      // the uninstaller, written last, cannot be
    bool replaced;                        // the new files stand there afterwards
    std::vector<std::u16string> messages;
  };
  const SCase cases[] = {
      {"listed", {u"QORTest.cab", u"maps.cab", u"maps.ini"}, false, false, true, {}},
      {"listed in another case", {u"MAPS.CAB", u"Maps.Ini"}, false, false, true, {}},
      {"not listed", {u"QORTest.cab", u"uninstall.exe"}, false, false, false, {Clash(u"maps.cab")}},
      {"its ini not listed", {u"maps.cab"}, false, false, false, {Clash(u"maps.ini")}},
      {"a folder of a listed name", {u"maps.cab", u"maps.ini"}, true, false, false, {Clash(u"maps.cab")}},
      {"listed, then the build fails", {u"maps.cab", u"maps.ini"}, false, true, false, {}},
  };
  int number = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    gui_test::Prompts().Reset();
    const std::wstring folder = m_temp.Path() + L"\\case " + std::to_wstring(++number) + L"\\";
    const std::wstring downloads = m_temp.Path() + L"\\downloads " + std::to_wstring(number) + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(downloads.c_str(), nullptr));
    if (c.packageFolder) {
      ASSERT_TRUE(CreateDirectoryW((folder + L"maps.cab").c_str(), nullptr));
    } else {
      ASSERT_TRUE(WriteTextFile(folder + L"maps.cab", "an earlier package"));
    }
    ASSERT_TRUE(WriteTextFile(folder + L"maps.ini", "an earlier ini"));
    ASSERT_TRUE(WriteTextFile(downloads + L"maps.cab", "a newer package"));
    ASSERT_TRUE(WriteTextFile(downloads + L"maps.ini", "a newer ini"));
    if (c.buildFails) {
      ASSERT_TRUE(CreateDirectoryW((folder + L"uninstall.exe").c_str(), nullptr));
    }
    SInstallPlan plan;
    for (const wchar_t* name : {L"maps.cab", L"maps.ini"}) {
      SPlannedFile file;
      file.fileName = Text(name);
      file.downloaded = true;
      file.source = Text(downloads + name);
      file.download = 0;
      plan.files.push_back(file);
    }
    SPlannedFile uninstaller;
    uninstaller.resourceId = kFileUninstaller;
    uninstaller.fileName = u"uninstall.exe";
    plan.files.push_back(uninstaller);
    plan.iniFiles = {u"maps.ini"};

    CInstallFiles files(folder, false, c.earlier);
    EXPECT_EQ(files.Write(plan, false), !c.buildFails);
    if (c.buildFails) {
      files.Undo();
      EXPECT_EQ(gui_test::Prompts().messages,
                std::vector<std::u16string>{u"Could not write " + Text(folder) +
                                            u"uninstall.exe. Setup cannot continue and will exit."});
    } else {
      EXPECT_EQ(gui_test::Prompts().messages, c.messages);
      EXPECT_EQ(files.GetIniFiles(plan), c.replaced ? plan.iniFiles : std::vector<std::u16string>{});
      const std::vector<std::u16string> written =
          c.replaced ? std::vector<std::u16string>{u"maps.cab", u"maps.ini", u"uninstall.exe"}
                     : std::vector<std::u16string>{u"uninstall.exe"};
      EXPECT_EQ(files.GetWritten(), written);
    }
    if (!c.packageFolder) {
      EXPECT_EQ(ReadBytes(folder + L"maps.cab"), c.replaced ? "a newer package" : "an earlier package");
    }
    EXPECT_EQ(ReadBytes(folder + L"maps.ini"), c.replaced ? "a newer ini" : "an earlier ini");
    // Nothing earlier is left aside: dropped once in place, else put back.
    std::wstring run;
    ASSERT_TRUE(GetSetupRunFolder(run));
    EXPECT_FALSE(Exists(run + L"Replaced\\maps.cab"));
    EXPECT_FALSE(Exists(run + L"Replaced\\maps.ini"));
    RemoveSetupRunFolder();
  }
}

}  // namespace
