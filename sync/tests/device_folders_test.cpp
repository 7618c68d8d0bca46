// The device folders of the settings and device-folder dialogs over the
// simulated device: folder tests, listings with files and unusable names
// left out, new-folder naming, renames refused before the device is asked,
// path splitting, and what a missing session gives.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sys/codepage.h"
#include "resources/sync/strings.h"
#include "sync/device_folders.h"
#include "sync/tests/sim_link.h"
#include "sync/tests/sync_strings.h"

namespace {

class DeviceFoldersTest : public SimLinkTest {
 protected:
  void SetUp() override {
    SimLinkTest::SetUp();
    UseSyncStrings();
  }
  void TearDown() override {
    ForgetSyncStrings();
    SimLinkTest::TearDown();
  }
  std::string Listed(const char16_t* folder) {
    std::vector<CString> names;
    if (ListDeviceFolders(*m_link, folder, names) != EDeviceAnswer::Done) return "<no session>";
    std::string text;
    for (const CString& name : names) text += (text.empty() ? "" : "|") + JyxUtf16ToUtf8(name.GetString());
    return text;
  }
  bool DeviceFolderExists(const char16_t* path) { return IsRemoteDirectory(*m_link, path); }
  // The name of the folder made in parent; empty when none was made.
  std::string NewFolder(const char16_t* parent) {
    CString name;
    const EDeviceAnswer answer = CreateNewDeviceFolder(*m_link, parent, name);
    EXPECT_EQ(answer == EDeviceAnswer::Done, !name.IsEmpty());
    return JyxUtf16ToUtf8(name.GetString());
  }
  bool Rename(const char16_t* parent, const char16_t* from, const char16_t* to) {
    return RenameDeviceFolder(*m_link, parent, from, to) == EDeviceAnswer::Done;
  }
};

TEST_F(DeviceFoldersTest, RemoteDirectoryOnlyForAnExistingFolder) {
  Fixture("folder \"\\Storage Card\\Backup\"\nfile \\Backups\\notes.txt text=x");
  EXPECT_TRUE(DeviceFolderExists(u"\\Storage Card\\Backup"));
  EXPECT_TRUE(DeviceFolderExists(u"\\storage card\\backup"));
  EXPECT_TRUE(DeviceFolderExists(u"\\"));
  EXPECT_FALSE(DeviceFolderExists(u"\\Backups\\notes.txt"));
  EXPECT_FALSE(DeviceFolderExists(u"\\Missing"));
  m_source.held = false;
  EXPECT_FALSE(DeviceFolderExists(u"\\Storage Card\\Backup"));
  m_source.held = true;
  Fixture("fault refuse-session count=1");
  EXPECT_FALSE(DeviceFolderExists(u"\\Storage Card\\Backup"));
  EXPECT_TRUE(DeviceFolderExists(u"\\Storage Card\\Backup"));
}

TEST_F(DeviceFoldersTest, ListingHoldsFoldersOnlyWithoutUnusableNames) {
  Fixture(
      "folder \"\\Storage Card\\Backup\"\n"
      "folder \"\\Storage Card\\Old\"\n"
      "folder \"\\Storage Card\" name=\"a\\b\"\n"
      "folder \"\\Storage Card\" name=\"..\"\n"
      "folder \"\\Storage Card\" name=\"x*\"\n"
      "file \"\\Storage Card\\Backup_1.exe\" size=10");
  EXPECT_EQ(Listed(u"\\Storage Card"), "Backup|Old");
  EXPECT_EQ(Listed(u"\\Storage Card\\Backup"), "");
  EXPECT_EQ(Listed(u"\\Missing"), "");
  const std::string root = Listed(u"\\");
  EXPECT_NE(root.find("Storage Card"), std::string::npos) << root;
  m_source.held = false;
  EXPECT_EQ(Listed(u"\\Storage Card"), "<no session>");
}

struct SNameRow {
  const char16_t* name;
  bool valid;
};

TEST(DeviceFolderNameTest, RefusesWhatCannotBeOneFolderName) {
  const SNameRow rows[] = {
      {u"Backup", true},     {u"New Folder (2)", true}, {u"a.b", true},  {u"", false},    {u".", false},
      {u"..", false},        {u"a\\b", false},          {u"a/b", false}, {u"c:", false},  {u"a*", false},
      {u"a?", false},        {u"a\"b", false},          {u"<a>", false}, {u"a|b", false}, {u"a\tb", false},
      {u"trailing.", false}, {u"trailing ", false},
  };
  for (const SNameRow& row : rows) {
    EXPECT_EQ(IsValidDeviceFolderName(row.name), row.valid) << JyxUtf16ToUtf8(row.name);
  }
}

TEST(DevicePathTest, SplitsBelowTheRootKeepingEmptyParts) {
  struct SRow {
    const char16_t* path;
    bool ok;
    const char* parts;
  };
  const SRow rows[] = {
      {u"\\Storage Card\\Backup", true, "Storage Card|Backup"},
      {u"\\", true, ""},
      {u"\\a", true, "a"},
      {u"\\a\\", true, "a|"},
      {u"\\\\a", true, "|a"},
      {u"a\\b", false, ""},
      {u"", false, ""},
  };
  for (const SRow& row : rows) {
    std::vector<CString> parts;
    EXPECT_EQ(SplitDevicePath(row.path, parts), row.ok) << JyxUtf16ToUtf8(row.path);
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) joined += (i ? "|" : "") + JyxUtf16ToUtf8(parts[i].GetString());
    EXPECT_EQ(joined, row.parts) << JyxUtf16ToUtf8(row.path);
  }
  EXPECT_EQ(JoinDevicePath(u"\\", u"a"), CString(u"\\a"));
  EXPECT_EQ(JoinDevicePath(u"\\a", u"b"), CString(u"\\a\\b"));
  EXPECT_EQ(JoinDevicePath(u"\\a\\", u"b"), CString(u"\\a\\b"));
}

TEST_F(DeviceFoldersTest, NewFolderTakesTheFirstFreeNumber) {
  Fixture(
      "folder \"\\Backups\\New Folder\"\nfolder \"\\Backups\\New Folder (2)\"\nfile \"\\Backups\\New Folder "
      "(4)\"");
  EXPECT_EQ(NewFolder(u"\\Backups"), "New Folder (3)");
  EXPECT_TRUE(DeviceFolderExists(u"\\Backups\\New Folder (3)"));
  // (4) is a file: the next is (5).
  EXPECT_EQ(NewFolder(u"\\Backups\\"), "New Folder (5)");
  EXPECT_EQ(NewFolder(u"\\"), "New Folder");
  EXPECT_TRUE(DeviceFolderExists(u"\\New Folder"));
  // A parent that is missing: the device refuses and nothing is named.
  EXPECT_TRUE(NewFolder(u"\\Missing").empty());
  m_source.held = false;
  EXPECT_TRUE(NewFolder(u"\\Backups").empty());
}

// What the device refused is told with its error; without a session the
// refusal says so (and no error is made up).
TEST_F(DeviceFoldersTest, RefusalsSayWhy) {
  Fixture("folder \\Backups\\Old\nfolder \\Backups\\Taken");
  CString name;
  SDeviceRefusal refusal;
  EXPECT_EQ(CreateNewDeviceFolder(*m_link, u"\\Missing", name, &refusal), EDeviceAnswer::Failed);
  EXPECT_FALSE(refusal.noSession);
  EXPECT_EQ(refusal.error, kDeviceErrPathNotFound);
  EXPECT_EQ(JyxUtf16ToUtf8(DescribeDeviceRefusal(*m_link, refusal).GetString()), "The device reported error 3.");
  refusal = SDeviceRefusal();
  EXPECT_EQ(RenameDeviceFolder(*m_link, u"\\Backups", u"Old", u"Taken", &refusal), EDeviceAnswer::Failed);
  EXPECT_FALSE(refusal.noSession);
  EXPECT_EQ(refusal.error, kDeviceErrAlreadyExists);
  std::vector<CString> names;
  m_source.held = false;
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    refusal = SDeviceRefusal();
    refusal.error = 99;
    EDeviceAnswer answer = EDeviceAnswer::Done;
    if (call == 0) answer = ListDeviceFolders(*m_link, u"\\Backups", names, &refusal);
    if (call == 1) answer = CreateNewDeviceFolder(*m_link, u"\\Backups", name, &refusal);
    if (call == 2) answer = RenameDeviceFolder(*m_link, u"\\Backups", u"Old", u"New", &refusal);
    EXPECT_EQ(answer, EDeviceAnswer::Failed);
    EXPECT_TRUE(refusal.noSession);
    EXPECT_EQ(refusal.error, 0u);
    EXPECT_EQ(DescribeDeviceRefusal(*m_link, refusal), LoadLocalizedString(IDS_DEVICE_NOT_REACHED));
  }
  m_source.held = true;
  Fixture("fault refuse-session count=1");
  refusal = SDeviceRefusal();
  EXPECT_EQ(ListDeviceFolders(*m_link, u"\\Backups", names, &refusal), EDeviceAnswer::Failed);
  EXPECT_TRUE(refusal.noSession);
}

TEST(NewFolderNameTest, StopsAtTheLastNumber) {
  int asked = 0;
  auto always = [](const CString&, void* context) {
    ++*static_cast<int*>(context);
    return true;
  };
  EXPECT_EQ(JyxUtf16ToUtf8(MakeNewFolderName(u"\\", always, &asked).GetString()), "New Folder (32767)");
  EXPECT_EQ(asked, 32767);
}

// Calls from several threads at once, on session threads that start and
// end as the calls come, all answer within the limit: none is lost
// (the threads library of the Windows build can lose a thread that is let
// go while another ends, which a busy machine shows; its call then waited
// the whole limit and the process faulted when the thread started).
TEST_F(DeviceFoldersTest, CallsFromSeveralThreadsAtOnceAllAnswer) {
  Fixture("folder \"\\Storage Card\\Backup\"");
  std::atomic<int> unanswered{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([this, &unanswered] {
      for (int i = 0; i < 50; ++i) {
        if (!DeviceFolderExists(u"\\Storage Card\\Backup")) ++unanswered;
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(unanswered.load(), 0);
  EXPECT_FALSE(m_link->HasCallsWaitingForTheDevice());
}

TEST_F(DeviceFoldersTest, RenameChecksTheNameBeforeTheDevice) {
  Fixture("folder \\Backups\\Old\nfolder \\Backups\\Taken");
  const size_t callsBefore = m_source.device->Calls().size();
  for (const char16_t* refused : {u"a\\b", u"..", u".", u"", u"x:y", u"a*", u"OLD", u"Old"}) {
    EXPECT_FALSE(Rename(u"\\Backups", u"Old", refused)) << JyxUtf16ToUtf8(refused);
  }
  EXPECT_EQ(m_source.device->Calls().size(), callsBefore);
  EXPECT_FALSE(Rename(u"\\Backups", u"Old", u"Taken"));
  EXPECT_TRUE(DeviceFolderExists(u"\\Backups\\Old"));
  EXPECT_TRUE(Rename(u"\\Backups\\", u"Old", u"New"));
  EXPECT_TRUE(DeviceFolderExists(u"\\Backups\\New"));
  EXPECT_FALSE(DeviceFolderExists(u"\\Backups\\Old"));
  m_source.held = false;
  EXPECT_FALSE(Rename(u"\\Backups", u"New", u"Newer"));
}

// A device that hangs while a session is made: the dialogs' folder calls
// give up at the link's limit, further ones at once while the first still
// waits, and the session that comes late makes, renames and lists nothing.
TEST_F(DeviceFoldersTest, HangingDeviceAnswersNothingAndALateSessionChangesNothing) {
  Fixture("folder \\Backups\\Old\nfault session-hang count=1");
  m_link->SetCallLimit(200);
  CSimDevice& device = *m_source.device;
  CString made;
  const int first = CallBesideTheTest([&] { return int(CreateNewDeviceFolder(*m_link, u"\\Backups", made)); },
                                      [&] { EXPECT_TRUE(device.WaitForCall("fault", kTestWaitMs)); },
                                      [&] { device.ClearFaults(); });
  ASSERT_NE(first, -1) << "the new folder waited for the hanging device";
  EXPECT_EQ(first, int(EDeviceAnswer::NoAnswer));
  EXPECT_TRUE(made.IsEmpty());

  const int sessions = CallCount(device, "CreateSession");
  std::vector<CString> names;
  EXPECT_EQ(ListDeviceFolders(*m_link, u"\\Backups", names), EDeviceAnswer::NoAnswer);
  EXPECT_EQ(CheckRemoteDirectory(*m_link, u"\\Backups"), EDeviceAnswer::NoAnswer);
  EXPECT_EQ(RenameDeviceFolder(*m_link, u"\\Backups", u"Old", u"New"), EDeviceAnswer::NoAnswer);
  EXPECT_EQ(CallCount(device, "CreateSession"), sessions);

  device.ClearFaults();
  ASSERT_TRUE(device.WaitForCall("CeRapiUninit", kTestWaitMs));
  EXPECT_EQ(CallCount(device, "CeCreateDirectory"), 0);
  // Once the late call has ended, the device is asked again.
  ASSERT_TRUE(WaitUntilAnswering(*m_link));
  UseAnsweringLimits();
  EXPECT_EQ(Listed(u"\\Backups"), "Old");
  EXPECT_TRUE(Rename(u"\\Backups", u"Old", u"New"));
}

}  // namespace
