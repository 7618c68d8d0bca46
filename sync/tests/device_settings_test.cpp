// The settings dialog's logic apart from its window: the checks of OK in
// their order, the default local folder with the device name made safe,
// full desktop paths, and where the choice is stored when another device
// connected while the dialog was open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/file_name.h"
#include "foundation/sys/codepage.h"
#include "resources/sync/strings.h"
#include "sync/device_settings.h"
#include "sync/tests/memory_store.h"
#include "sync/tests/test_settings_host.h"
#include "testkit/param_name.h"

namespace {

// Results are turned into UTF-8 so they compare with the plain literals in the tables and print
// readably when a check fails.
std::string Utf8(const CString& text) {
  return JyxUtf16ToUtf8(text.GetString());
}

// Answers the checks from its fields and records what was asked, in order.
class CRecordingChecks : public ISettingsChecks {
 public:
  // The defaults describe a setup where every check passes and the user says yes, so a test needs
  // to change only the answer it is about.
  bool remoteIsFolder = true;
  bool remoteSilent = false;  // the device does not answer
  bool localExists = true;
  bool localIsFolder = true;
  bool answerYes = true;
  bool createWorks = true;
  std::vector<std::string> steps;

  EDeviceAnswer CheckRemoteDirectory(const CString& path) override {
    steps.push_back("remote " + Utf8(path));
    // Silence wins over remoteIsFolder: with both set the answer is NoAnswer, which lets a row
    // tell a device that does not answer from one that answers that the folder is missing.
    if (remoteSilent) return EDeviceAnswer::NoAnswer;
    return remoteIsFolder ? EDeviceAnswer::Done : EDeviceAnswer::Failed;
  }
  bool LocalExists(const CString& path, bool* isFolder) override {
    // Each step is recorded before its answer is given, so a check that fails still shows up as
    // the last thing asked.
    steps.push_back("exists " + Utf8(path));
    *isFolder = localIsFolder;
    return localExists;
  }
  bool CreateLocalFolder(const CString& path) override {
    steps.push_back("create " + Utf8(path));
    return createWorks;
  }
  void Tell(uint32_t id, bool error) override {
    // The id goes in as a decimal number: id 156 told as an error becomes "error 156". The rows
    // below hold these numbers literally, so they have to change whenever the string ids do.
    steps.push_back((error ? "error " : "warn ") + std::to_string(id));
  }
  bool Ask(uint32_t id) override {
    steps.push_back("ask " + std::to_string(id));
    return answerYes;
  }
  // Joins the steps with "; " and gives an empty text when nothing was asked.
  std::string Joined() const {
    std::string text;
    for (const std::string& step : steps) text += (text.empty() ? "" : "; ") + step;
    return text;
  }
};

// The rows fill this by position, so the order of the fields matters, above all among the
// neighbouring flags, where a swap would still compile. The member with a default stands last so
// that rows can leave it out.
struct SCheckRow {
  const char* name;
  const char16_t* remote;
  const char16_t* local;
  bool remoteIsFolder, localExists, localIsFolder, answerYes, createWorks;
  bool passes;
  const char* steps;
  bool remoteSilent = false;
};

class SettingsCheckTest : public ::testing::TestWithParam<SCheckRow> {};

TEST_P(SettingsCheckTest, ChecksInOrderStoppingAtTheFirstFailure) {
  const SCheckRow& row = GetParam();
  CRecordingChecks checks;
  checks.remoteIsFolder = row.remoteIsFolder;
  checks.remoteSilent = row.remoteSilent;
  checks.localExists = row.localExists;
  checks.localIsFolder = row.localIsFolder;
  checks.answerYes = row.answerYes;
  checks.createWorks = row.createWorks;
  // The result alone would not show where the checks stopped; the joined steps do. RemoteMissing
  // also has a relative local folder, yet only error 156 is expected, because the device folder is
  // checked first and ends the run.
  EXPECT_EQ(CheckAutoCopySettings(row.remote, row.local, checks), row.passes);
  EXPECT_EQ(checks.Joined(), row.steps);
}

// An empty device folder is warned about without asking the device. A silent device gets message
// 216, a missing folder 156. Local paths that are not full are refused before LocalExists is
// called, hence no "exists" step in those rows. Answering no to the question ends the checks with
// no further message, while a folder that cannot be created adds error 130.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsCheckTest,
    ::testing::Values(
        SCheckRow{"EmptyRemoteFirst", u"", u"", false, false, false, false, false, false, "warn 186"},
        SCheckRow{"RemoteMissing", u"\\B", u"relative", false, true, true, true, true, false,
                  "remote \\B; error 156"},
        SCheckRow{"RemoteDeviceSilent", u"\\B", u"C:\\N", true, false, false, true, true, false,
                  "remote \\B; error 216", true},
        SCheckRow{"RelativeLocal", u"\\B", u"backups", true, true, true, true, true, false,
                  "remote \\B; error 201"},
        SCheckRow{"RootRelativeLocal", u"\\B", u"\\backups", true, true, true, true, true, false,
                  "remote \\B; error 201"},
        SCheckRow{"DriveRelativeLocal", u"\\B", u"C:backups", true, true, true, true, true, false,
                  "remote \\B; error 201"},
        SCheckRow{"EmptyLocal", u"\\B", u"", true, true, true, true, true, false, "remote \\B; error 201"},
        SCheckRow{"MissingLocalNo", u"\\B", u"C:\\N", true, false, false, false, true, false,
                  "remote \\B; exists C:\\N; ask 129"},
        SCheckRow{"MissingLocalCreated", u"\\B", u"C:\\N", true, false, false, true, true, true,
                  "remote \\B; exists C:\\N; ask 129; create C:\\N"},
        SCheckRow{"MissingLocalNotCreated", u"\\B", u"C:\\N", true, false, false, true, false, false,
                  "remote \\B; exists C:\\N; ask 129; create C:\\N; error 130"},
        SCheckRow{"LocalIsAFile", u"\\B", u"C:\\f.txt", true, true, false, true, true, false,
                  "remote \\B; exists C:\\f.txt; error 131"},
        SCheckRow{"NetworkFolder", u"\\B", u"\\\\server\\share", true, true, true, true, true, true,
                  "remote \\B; exists \\\\server\\share"}),
    testkit::SParamName());

TEST(SafeFolderNameTest, DeviceNameBecomesOneFolderName) {
  struct SRow {
    const char16_t* device;
    const char* folder;
  };
  // Characters that cannot be in a name turn into underscores one for one, and dots and spaces at
  // the end go. What is then empty, such as "..", takes the fallback name. Reserved Windows names
  // get an underscore in front, with or without an extension; "COM1 " shows that the trailing
  // space does not hide one.
  const SRow rows[] = {
      {u"Ann's Phone", "Ann's Phone"},
      {u"..\\..\\Windows", ".._.._Windows"},
      {u"a/b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
      {u"tab\tname", "tab_name"},
      {u"dots...", "dots"},
      {u"..", "Device"},
      {u"", "Device"},
      {u"  ", "Device"},
      {u"CON", "_CON"},
      {u"nul.txt", "_nul.txt"},
      {u"COM1 ", "_COM1"},
  };
  for (const SRow& row : rows) {
    const CString folder = MakeSafeFolderName(row.device, u"Device");
    EXPECT_EQ(Utf8(folder), row.folder) << Utf8(row.device);
    // Whatever the table expects must also pass the general check for a path component, so a wrong
    // expectation in a row cannot slip through.
    EXPECT_TRUE(IsSafePathComponent(folder)) << Utf8(folder);
  }
  // The backslash in the device name is replaced before joining, so "..\Ann" stays one folder
  // inside the backup folder instead of climbing out of it.
  EXPECT_EQ(
      Utf8(MakeDefaultLocalFolder(u"C:\\Users\\Ann\\Documents", u"My Mobile Backups", u"..\\Ann", u"Device")),
      "C:\\Users\\Ann\\Documents\\My Mobile Backups\\.._Ann");
}

TEST(FullDesktopPathTest, DriveOrNetworkPathsOnly) {
  EXPECT_TRUE(IsFullDesktopPath(u"C:\\"));
  EXPECT_TRUE(IsFullDesktopPath(u"d:\\Backups"));
  EXPECT_TRUE(IsFullDesktopPath(u"\\\\server\\share"));
  // On Windows a drive without a backslash means that drive's current folder, and a single leading
  // backslash means the current drive, so what these paths point to would depend on the process.
  EXPECT_FALSE(IsFullDesktopPath(u"C:"));
  EXPECT_FALSE(IsFullDesktopPath(u"C:Backups"));
  EXPECT_FALSE(IsFullDesktopPath(u"\\Backups"));
  // With a third backslash the server name is empty.
  EXPECT_FALSE(IsFullDesktopPath(u"\\\\\\x"));
  EXPECT_FALSE(IsFullDesktopPath(u"Backups"));
  EXPECT_FALSE(IsFullDesktopPath(u"1:\\x"));
}

// Data1 is the part of the id that sets the test devices apart, and with it the key their records
// are stored under.
CDeviceInfo Device(uint32_t id, const char16_t* name) {
  CDeviceInfo info;
  info.DeviceId.Data1 = id;
  info.Installed = 1;
  info.Name = name;
  return info;
}

// The last sync value is a marker: a test can look for 1234 afterwards to see that storing
// settings kept the rest of the record.
SKnownDeviceValues StoredFolders(const char16_t* remote, const char16_t* local, uint32_t status) {
  SKnownDeviceValues values = StoredSettings(status, remote, local);
  values.hasLastSync = true;
  values.lastSync = 1234;
  return values;
}

class StoreSettingsTest : public ::testing::Test {
 protected:
  CMemoryStore m_store;
  // Built from m_store, so it has to be declared after it: members are initialized in the order of
  // their declaration.
  CTestSettingsHost m_host{m_store};
  CDeviceInfo m_a = Device(0xA, u"Phone A");
  CDeviceInfo m_b = Device(0xB, u"Phone B");
  // Records are keyed by the text form of the device id; tests use this both to plant a record and
  // to find what was stored.
  std::u16string KeyOf(const CDeviceInfo& info) { return GuidToString(info.DeviceId).GetString(); }
};

TEST_F(StoreSettingsTest, ReadsTheCurrentRecord) {
  // With no current device set, reading gives settings marked as having no device.
  EXPECT_FALSE(ReadDeviceSettings(m_host).hasDevice);
  m_store.records[KeyOf(m_a)] = StoredFolders(u"\\Backups", u"D:\\A", DEVICE_MODE_IGNORED);
  CKnownDevice a(m_a, m_store);
  m_host.current = &a;
  const SDeviceSettings settings = ReadDeviceSettings(m_host);
  EXPECT_TRUE(settings.hasDevice);
  EXPECT_TRUE(settings.ignored);
  EXPECT_EQ(Utf8(settings.remoteFolder), "\\Backups");
  EXPECT_EQ(Utf8(settings.localFolder), "D:\\A");
  EXPECT_EQ(Utf8(settings.device.Name), "Phone A");
}

TEST_F(StoreSettingsTest, CurrentDeviceChangedAndEngineTold) {
  CKnownDevice a(m_a, m_store);
  m_host.current = &a;
  // This state is what makes the first store post kSyncMessageConfigured as well; the second half
  // of the test repeats the store in another state.
  m_host.state = kSyncStateSynchronizing;
  const SDeviceSettings opened = ReadDeviceSettings(m_host);
  StoreDeviceSettings(m_host, opened, true, u"\\Storage Card\\Backup", u"E:\\A");
  // Both the live device object and its record are checked, since the current device must follow
  // the new choice without being made again.
  EXPECT_EQ(a.Mode, DEVICE_MODE_AUTOMATIC);
  EXPECT_EQ(Utf8(a.RemoteFolder), "\\Storage Card\\Backup");
  const SKnownDeviceValues& stored = m_store.records[KeyOf(m_a)];
  EXPECT_EQ(stored.status, uint32_t(DEVICE_MODE_AUTOMATIC));
  EXPECT_EQ(Utf8(stored.localFolder), "E:\\A");
  EXPECT_EQ(m_host.posted, (std::vector<uint32_t>{kSyncMessageConfigured, kSyncMessageSettingsChanged}));

  // Ignoring keeps the folders; outside state 8 only the change is told.
  m_host.state = 9;
  // The host collects its messages, so the list is emptied to compare only those of the next
  // store.
  m_host.posted.clear();
  // The opened settings date from before the first store, so the folder found afterwards was kept
  // from that store and not copied back from them.
  StoreDeviceSettings(m_host, opened, false, u"", u"");
  EXPECT_EQ(m_store.records[KeyOf(m_a)].status, uint32_t(DEVICE_MODE_IGNORED));
  EXPECT_EQ(Utf8(m_store.records[KeyOf(m_a)].remoteFolder), "\\Storage Card\\Backup");
  EXPECT_EQ(m_host.posted, (std::vector<uint32_t>{kSyncMessageSettingsChanged}));
}

TEST_F(StoreSettingsTest, OpenedForAThenBConnectedLeavesBAlone) {
  m_store.records[KeyOf(m_a)] = StoredFolders(u"\\Old", u"D:\\Old", DEVICE_MODE_IGNORED);
  m_store.records[KeyOf(m_b)] = StoredFolders(u"\\B", u"D:\\B", DEVICE_MODE_AUTOMATIC);
  CKnownDevice a(m_a, m_store);
  m_host.current = &a;
  const SDeviceSettings opened = ReadDeviceSettings(m_host);
  CKnownDevice b(m_b, m_store);
  // The swap comes after the settings were read, as when the dialog is still open; from here the
  // opened settings name A while the host's current device is B.
  m_host.current = &b;
  m_host.state = kSyncStateSynchronizing;

  StoreDeviceSettings(m_host, opened, true, u"\\New", u"E:\\A");
  EXPECT_EQ(b.Mode, DEVICE_MODE_AUTOMATIC);
  EXPECT_EQ(Utf8(b.RemoteFolder), "\\B");
  EXPECT_EQ(Utf8(m_store.records[KeyOf(m_b)].remoteFolder), "\\B");
  const SKnownDeviceValues& storedA = m_store.records[KeyOf(m_a)];
  EXPECT_EQ(storedA.status, uint32_t(DEVICE_MODE_AUTOMATIC));
  EXPECT_EQ(Utf8(storedA.remoteFolder), "\\New");
  EXPECT_EQ(Utf8(storedA.localFolder), "E:\\A");
  // The record of A is updated, not replaced: its last sync time survives the new mode and
  // folders.
  EXPECT_EQ(storedA.lastSync, 1234u);
  EXPECT_EQ(Utf8(m_store.identities[KeyOf(m_a)].Name), "Phone A");
  // B's copy goes on: the engine is only told that settings changed.
  EXPECT_EQ(m_host.posted, (std::vector<uint32_t>{kSyncMessageSettingsChanged}));

  // A gone altogether: still stored for A.
  m_host.current = nullptr;
  StoreDeviceSettings(m_host, opened, false, u"", u"");
  EXPECT_EQ(m_store.records[KeyOf(m_a)].status, uint32_t(DEVICE_MODE_IGNORED));
}

// A choice that cannot be stored leaves the record as it was and tells the
// engine nothing; the failure goes back to the dialog.
TEST_F(StoreSettingsTest, SaveThatFailsChangesNothing) {
  m_store.records[KeyOf(m_a)] = StoredFolders(u"\\Old", u"D:\\Old", DEVICE_MODE_IGNORED);
  CKnownDevice a(m_a, m_store);
  m_host.current = &a;
  m_host.state = kSyncStateSynchronizing;
  const SDeviceSettings opened = ReadDeviceSettings(m_host);
  // A non-empty text makes the store's writes fail, and the same text comes back as the reason.
  m_store.failWrites = u"Access is denied.";
  const SKnownDeviceWrite saved = StoreDeviceSettings(m_host, opened, true, u"\\New", u"E:\\A");
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(Utf8(saved.reason), "Access is denied.");
  // The live object must not run ahead of the record, so its mode and both folders stay at the old
  // values.
  EXPECT_EQ(a.Mode, DEVICE_MODE_IGNORED);
  EXPECT_EQ(Utf8(a.RemoteFolder), "\\Old");
  EXPECT_EQ(Utf8(a.LocalFolder), "D:\\Old");
  EXPECT_TRUE(m_host.posted.empty());
  // The same for a device no longer current.
  m_host.current = nullptr;
  EXPECT_FALSE(StoreDeviceSettings(m_host, opened, false, u"", u"").ok);
  EXPECT_TRUE(m_host.posted.empty());
  m_store.failWrites.clear();
  // The call that failed above now succeeds, which shows that the failing store was the only
  // cause.
  EXPECT_TRUE(StoreDeviceSettings(m_host, opened, false, u"", u"").ok);
  EXPECT_EQ(m_host.posted, (std::vector<uint32_t>{kSyncMessageSettingsChanged}));
}

TEST_F(StoreSettingsTest, NothingStoredWithoutADevice) {
  // Default settings hold no device, so there is no key to store under; unlike after a failed
  // write, the change message is still posted.
  StoreDeviceSettings(m_host, SDeviceSettings(), true, u"\\B", u"C:\\B");
  EXPECT_TRUE(m_store.records.empty());
  EXPECT_EQ(m_host.posted, (std::vector<uint32_t>{kSyncMessageSettingsChanged}));
}

}  // namespace
