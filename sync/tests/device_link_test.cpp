// The device link over the simulated device: the three tiers of what an
// operation needs, the device facts read from the registry, the busy test,
// the device programs' command lines and the registry operations.

#include <gtest/gtest.h>

#include <string>

#include "foundation/sys/codepage.h"
#include "platform/rapi/sim/sim_log.h"
#include "sync/device_link.h"
#include "sync/tests/sim_link.h"
#include "testkit/alloc/allocation_probe.h"
#include "testkit/param_name.h"

namespace {

class DeviceLinkTest : public SimLinkTest {};

// Which operations work for a holder state: held, connected flag, status.
struct STierRow {
  const char* name;
  bool held;
  bool flag;
  int status;    // what the device answers GetConnectionStatus
  bool heldOps;  // RemoteFileExists, the registry, DeleteDeviceFile, programs
  bool info;     // GetDeviceInfo, ScanRemoteFolder
  bool nowOps;   // IsDeviceIdle, IsDeviceConnected, the copies
};

class DeviceTierTest : public SimLinkTest, public ::testing::WithParamInterface<STierRow> {};

TEST_P(DeviceTierTest, OperationsNeedWhatTheirTierSays) {
  const STierRow& row = GetParam();
  Fixture(
      "reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Apps\"\n"
      "reg HKLM \"Software\\Velmora\\Qor Backup\\ExternalBackup\" Finished dword 1\n"
      "file \\Backups\\Backup_1.exe size=100 marker=yes\n"
      "file \\Backups\\gone.txt text=x\n"
      "program \\Apps\\QORBackupRestore.exe restore blocks=1\n"
      "program \"\\Program Files\\Qor Backup\\QORBackupRestore.exe\" restore blocks=1");
  if (row.status != 1) Fixture(("fault status status=" + std::to_string(row.status)).c_str());
  m_source.held = row.held;
  m_source.connectedFlag = row.flag;

  EXPECT_EQ(m_link->RemoteFileExists(u"\\Backups"), row.heldOps);
  uint32_t finished = 0;
  EXPECT_EQ(m_link->ReadDeviceRegDword(kDeviceExternalBackupKey, u"Finished", finished), row.heldOps);
  EXPECT_EQ(m_link->DeleteDeviceFile(u"\\Backups\\gone.txt"), row.heldOps);
  // The restorer is found in the install folder, which is the default one
  // without a device that answers now.
  const char* folder = row.nowOps ? "\\Apps" : "\\Program Files\\Qor Backup";
  EXPECT_EQ(m_link->StartExternalOpen(u"\\Backups\\Backup_1.exe"), row.heldOps);
  if (row.heldOps) {
    ASSERT_TRUE(m_source.device->WaitProgramsIdle(kTestWaitMs));
    ASSERT_EQ(m_source.device->ProgramRuns().size(), 1u);
    EXPECT_EQ(JyxUtf16ToUtf8(m_source.device->ProgramRuns()[0].program),
              std::string(folder) + "\\QORBackupRestore.exe");
  }
  EXPECT_EQ(JyxUtf16ToUtf8(m_link->GetDeviceInstallDir().GetString()), folder);
  CDeviceInfo info;
  EXPECT_EQ(m_link->GetDeviceInfo(info), row.info);
  EXPECT_EQ(m_link->IsDeviceConnected(), row.nowOps);
  EXPECT_EQ(m_link->IsDeviceIdle(), row.nowOps);
  CJyxLock lock;
  CRemoteFilesArray files;
  EXPECT_EQ(m_link->ScanRemoteFolder(lock, files, u"\\Backups"), row.info);
  EXPECT_EQ(files.GetCount(), row.info ? 1 : 0);
  CSyncedFilesList items;
  CLocalFilesArray local;
  ClearFileLists(items, local, files);
  EXPECT_EQ(m_link->DownloadFile(u"\\Backups\\Backup_1.exe", u"D:\\x.exe", 0, nullptr),
            row.nowOps ? COPY_OK : COPY_NO_DEVICE);
}

INSTANTIATE_TEST_SUITE_P(Rows, DeviceTierTest,
                         ::testing::Values(STierRow{"NothingHeld", false, false, 1, false, false, false},
                                           STierRow{"HeldWithoutFlag", true, false, 1, true, false, false},
                                           STierRow{"FlagButStatusZero", true, true, 0, true, true, false},
                                           STierRow{"FlagButStatusTwo", true, true, 2, true, true, false},
                                           STierRow{"Connected", true, true, 1, true, true, true}),
                         testkit::SParamName());


// A table of device registry values: present, missing, or of the wrong type.
struct SFactsRow {
  const char* name;
  const char* fixture;
  const char16_t* installDir;
  const char16_t* version;
  uint8_t lastBackupFirst;  // first byte of LastBackupDate (0: left as it was)
  const char16_t* folder;
  int scheduleEnabled;
  const char16_t* directory;
  const char16_t* syncFolder;
};

class DeviceFactsTest : public SimLinkTest, public ::testing::WithParamInterface<SFactsRow> {};

TEST_P(DeviceFactsTest, ReadsOnlyValuesOfTheirType) {
  const SFactsRow& row = GetParam();
  Fixture("device name=\"Ann's Phone\" platform=PocketPC os=5.2 id={A1B2C3D4-0000-4000-8000-000000000001}");
  Fixture("reg HKLM \"Software\\Velmora\\Qor Backup\"");
  Fixture(row.fixture);
  CDeviceInfo info;
  ASSERT_TRUE(m_link->GetDeviceInfo(info));
  EXPECT_EQ(GuidToString(info.DeviceId), CString(u"{A1B2C3D4-0000-4000-8000-000000000001}"));
  EXPECT_EQ(info.VersionMajor, 5u);
  EXPECT_EQ(info.VersionMinor, 2u);
  EXPECT_EQ(info.Name, CString(u"Ann's Phone"));
  EXPECT_EQ(info.Platform, CString(u"PocketPC"));
  EXPECT_EQ(info.Installed, 1);
  EXPECT_EQ(info.InstallDir, CString(row.installDir));
  EXPECT_EQ(info.Version, CString(row.version));
  EXPECT_EQ(info.LastBackupDate[0], row.lastBackupFirst);
  EXPECT_EQ(info.Folder, CString(row.folder));
  EXPECT_EQ(info.ScheduleEnabled, row.scheduleEnabled);
  EXPECT_EQ(info.Directory, CString(row.directory));
  EXPECT_EQ(info.SyncFolder, CString(row.syncFolder));
}

const char kAllValues[] =
    "reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Program Files\\QB\"\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\" Version sz 2.1\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\" LastBackupDate binary 1122334455667788\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\\FullSettings\" Folder sz \\Full\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\\ScheduleSettings\\1\\Schedule\" Enabled dword 7\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\\ScheduleSettings\\1\\Schedule\" Directory sz \\Sched\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\\Sync\" SyncFolder sz \\SyncHere\n";

const char kWrongTypes[] =
    "reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir dword 5\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\" Version binary 32002E003100\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\" LastBackupDate dword 1\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\\FullSettings\" Folder dword 1\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\\ScheduleSettings\\1\\Schedule\" Enabled sz 1\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\\ScheduleSettings\\1\\Schedule\" Directory binary 00\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\\Sync\" SyncFolder dword 3\n";

const char kWrongSizes[] =
    "reg HKLM \"Software\\Velmora\\Qor Backup\" LastBackupDate binary 11223344\n"
    "reg HKLM \"Software\\Velmora\\Qor Backup\\ScheduleSettings\\1\\Schedule\" Enabled binary 01000000\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceFactsTest,
    ::testing::Values(SFactsRow{"AllPresent", kAllValues, u"\\Program Files\\QB", u"2.1", 0x11, u"\\Full", 1,
                                u"\\Sched", u"\\SyncHere"},
                      SFactsRow{"AllMissing", "# none", u"", u"", 0, u"", 0, u"", u""},
                      SFactsRow{"WrongTypes", kWrongTypes, u"", u"", 0, u"", 0, u"", u""},
                      SFactsRow{"WrongSizes", kWrongSizes, u"", u"", 0, u"", 0, u"", u""},
                      SFactsRow{"ScheduleOff",
                                "reg HKLM \"Software\\Velmora\\Qor Backup\\ScheduleSettings\\1\\Schedule\" "
                                "Enabled dword 0",
                                u"", u"", 0, u"", 0, u"", u""}),
    testkit::SParamName());

// A view of one device, made for every command and every worker's run,
// uses its link's calls, limits and desktop checks and owns none of its
// own: making and dropping one asks for no memory (a set of call threads of
// its own would), and it reaches its device all the same.
TEST_F(DeviceLinkTest, AViewOwnsNoCallsOfItsOwn) {
  const SJyxGuid id = m_source.device->Facts().id;
  size_t requests = 0;
  {
    testkit::CAllocationProbe probe;
    { CDeviceOf view(*m_link, id); }
    requests = probe.GetRequestCount();
  }
  EXPECT_EQ(requests, 0u);
  CDeviceOf view(*m_link, id);
  EXPECT_TRUE(view.IsDeviceConnected());
}

TEST_F(DeviceLinkTest, DeviceWithoutTheProductKeyIsNotInstalled) {
  CDeviceInfo info;
  info.Installed = 1;
  info.Version = u"kept";
  ASSERT_TRUE(m_link->GetDeviceInfo(info));
  EXPECT_EQ(info.Installed, 0);
  EXPECT_EQ(info.Version, CString(u"kept"));
  EXPECT_EQ(m_link->GetDeviceInstallDir(), CString(u"\\Program Files\\Qor Backup"));
  EXPECT_EQ(m_link->GetDeviceBackupProgramPath(), CString(u"\\Program Files\\Qor Backup\\QORBackup.exe"));
  EXPECT_EQ(m_link->GetDeviceRestoreProgramPath(), CString(u"\\Program Files\\Qor Backup\\QORBackupRestore.exe"));
}

TEST_F(DeviceLinkTest, SessionRefusedKeepsTheIdentity) {
  Fixture("device name=Phone\nfault refuse-session");
  CDeviceInfo info;
  EXPECT_FALSE(m_link->GetDeviceInfo(info));
  EXPECT_EQ(info.Name, CString(u"Phone"));
}

TEST_F(DeviceLinkTest, LongStringsAreReadWhole) {
  const std::string longText(3000, 'e');
  const std::string longFolder = "\\" + std::string(400, 'f');
  Fixture(("reg HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" ErrorText sz \"%d " + longText + "\"\n" +
           "reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz " + longFolder)
              .c_str());
  CString text;
  ASSERT_TRUE(m_link->ReadDeviceRegString(kDeviceExternalBackupKey, u"ErrorText", text));
  EXPECT_EQ(JyxUtf16ToUtf8(text.GetString()), "%d " + longText);
  EXPECT_EQ(JyxUtf16ToUtf8(m_link->GetDeviceInstallDir().GetString()), longFolder);
  CDeviceInfo info;
  ASSERT_TRUE(m_link->GetDeviceInfo(info));
  EXPECT_EQ(JyxUtf16ToUtf8(info.InstallDir.GetString()), longFolder);

  EXPECT_FALSE(m_link->ReadDeviceRegString(kDeviceExternalBackupKey, u"Missing", text));
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(DeviceLinkTest, RegistryOperations) {
  Fixture(
      "reg HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" Finished dword 1\n"
      "reg HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" CriticalError binary 01000000\n"
      "fault undeletable key=\"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" value=Locked\n"
      "reg HKLM \"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup\" Locked dword 1");
  uint32_t value = 0;
  EXPECT_TRUE(m_link->ReadDeviceRegDword(kDeviceExternalBackupKey, u"Finished", value));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(m_link->ReadDeviceRegDword(kDeviceExternalBackupKey, u"CriticalError", value));
  EXPECT_FALSE(m_link->ReadDeviceRegDword(u"Software\\Nothing", u"Finished", value));
  EXPECT_TRUE(m_link->DeleteDeviceRegValue(kDeviceExternalBackupKey, u"Finished"));
  EXPECT_FALSE(m_link->ReadDeviceRegDword(kDeviceExternalBackupKey, u"Finished", value));
  EXPECT_FALSE(m_link->DeleteDeviceRegValue(kDeviceExternalBackupKey, u"Finished"));
  EXPECT_FALSE(m_link->DeleteDeviceRegValue(kDeviceExternalBackupKey, u"Locked"));
  EXPECT_FALSE(m_link->DeleteDeviceRegValue(u"Software\\Nothing", u"Finished"));
}

struct SIdleRow {
  const char* name;
  const char* fixture;
  bool idle;
  bool lockLeft;  // the lock file is still there afterwards
};

class DeviceIdleTest : public SimLinkTest, public ::testing::WithParamInterface<SIdleRow> {};

TEST_P(DeviceIdleTest, LockFileDecides) {
  const SIdleRow& row = GetParam();
  Fixture(row.fixture);
  EXPECT_EQ(m_link->IsDeviceIdle(), row.idle);
  SSimFindData entry;
  const std::u16string temp = m_source.device->Facts().tempPath;
  const std::u16string lock = temp + (temp.back() == u'\\' ? u"" : u"\\") + u"QorBackup.lock";
  EXPECT_EQ(m_source.device->Stat(lock, &entry) == kSimOk, row.lockLeft);
  // One backslash between the folder and the name, whatever the folder ends with.
  EXPECT_EQ(LastCallArgs("CeDeleteFile"), QuoteSimText(lock.c_str()));
  m_source.device->StopPrograms();
}

const char kBackupHolding[] =
    "program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup outcome=hang\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceIdleTest,
    ::testing::Values(SIdleRow{"NoLockFile", "# nothing", true, false},
                      SIdleRow{"StaleLockFileIsDeleted", "file \\Temp\\QorBackup.lock text=x", true, false},
                      SIdleRow{"TempWithBackslash", "device temp=\\Tmp\\\nfile \\Tmp\\QorBackup.lock text=x", true,
                               false}),
    testkit::SParamName());

TEST_F(DeviceLinkTest, RunningProgramKeepsTheDeviceBusy) {
  Fixture(kBackupHolding);
  Fixture("reg HKLM \"Software\\Velmora\\Qor Backup\"\nfolder \\Backups");
  ASSERT_TRUE(m_link->StartFullBackup(u"\\Backups\\Backup_20091231.exe"));
  // The program takes the lock file as it starts; wait until it holds it.
  EXPECT_TRUE(WaitUntil([&] { return !m_link->IsDeviceIdle(); }));
  m_source.device->StopPrograms();
}

TEST_F(DeviceLinkTest, ProgramsGetTheirCommandLines) {
  Fixture(
      "reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Program Files\\QB\\\"\n"
      "program \"\\Program Files\\QB\\QORBackup.exe\" backup size=100\n"
      "program \"\\Program Files\\QB\\QORBackupRestore.exe\" restore blocks=1\n"
      "folder \\Backups");
  ASSERT_TRUE(m_link->StartFullBackup(u"\\Backups\\Backup 1.exe"));
  ASSERT_TRUE(m_source.device->WaitProgramsIdle(kTestWaitMs));
  ASSERT_TRUE(m_link->StartExternalOpen(u"\\Backups\\Backup 1.exe"));
  ASSERT_TRUE(m_source.device->WaitProgramsIdle(kTestWaitMs));
  EXPECT_FALSE(m_link->StartFullBackup(u"\\Backups\\a\" /other \"b.exe"));
  EXPECT_FALSE(m_link->StartExternalOpen(u"\\Backups\\\".exe"));

  const std::vector<SSimProgramRun> runs = m_source.device->ProgramRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(JyxUtf16ToUtf8(runs[0].program), "\\Program Files\\QB\\QORBackup.exe");
  EXPECT_EQ(JyxUtf16ToUtf8(runs[0].commandLine), "/full_backup \"\\Backups\\Backup 1.exe\"");
  EXPECT_EQ(JyxUtf16ToUtf8(runs[1].program), "\\Program Files\\QB\\QORBackupRestore.exe");
  EXPECT_EQ(JyxUtf16ToUtf8(runs[1].commandLine), "/external_open \"\\Backups\\Backup 1.exe\"");
  EXPECT_EQ(runs[1].result, "ok");
}

TEST_F(DeviceLinkTest, ProgramThatDoesNotStart) {
  Fixture("program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup outcome=no-start");
  EXPECT_FALSE(m_link->StartFullBackup(u"\\Backups\\x.exe"));
  EXPECT_FALSE(m_link->StartExternalOpen(u"\\Backups\\x.exe"));
}

// A device that hangs while a session is made: the delete gives up at the
// link's own limit, the session it gets later deletes nothing (the failure
// told stays true), and meanwhile further deletes fail at once without
// asking the device.
TEST_F(DeviceLinkTest, DeleteOnAHangingDeviceGivesUpAtTheLimit) {
  Fixture("file \\Backups\\x.exe text=x\nfault session-hang count=1");
  m_link->SetCallLimit(200);
  CSimDevice& device = *m_source.device;
  const int result = DeleteBesideTheTest(
      *m_link, u"\\Backups\\x.exe", [&] { EXPECT_TRUE(device.WaitForCall("fault", kTestWaitMs)); },
      [&] { device.ClearFaults(); });
  ASSERT_NE(result, -1) << "the delete waited for the hanging device";
  EXPECT_EQ(result, 0);

  const int sessions = CallCount(*m_source.device, "CreateSession");
  EXPECT_FALSE(m_link->DeleteDeviceFile(u"\\Backups\\x.exe"));
  EXPECT_EQ(CallCount(*m_source.device, "CreateSession"), sessions);
  // The device answers: the late session deletes nothing.
  m_source.device->ClearFaults();
  ASSERT_TRUE(m_source.device->WaitForCall("CeRapiUninit", kTestWaitMs));
  EXPECT_EQ(DeviceContent(u"\\Backups\\x.exe"), "x");
  EXPECT_EQ(CallCount(*m_source.device, "CeDeleteFile"), 0);
  // Once it has ended, deletes work again.
  ASSERT_TRUE(WaitUntilAnswering(*m_link));
  UseAnsweringLimits();
  EXPECT_TRUE(m_link->DeleteDeviceFile(u"\\Backups\\x.exe"));
  EXPECT_FALSE(m_link->RemoteFileExists(u"\\Backups\\x.exe"));
  // A device that went before its notice reached the holder fails the delete.
  Fixture("file \\Backups\\y.exe text=y");
  m_source.device->Disconnect();
  EXPECT_FALSE(m_link->DeleteDeviceFile(u"\\Backups\\y.exe"));
}

// The device object itself stops answering (its status, its identity): each
// operation that asks it gives up at the link's limit and reports that
// there is no device, and the device object is not asked again while that
// call still waits for it.
struct SDeviceObjectHangRow {
  const char* name;
  const char* asked;  // the device object's call that hangs
  bool (*operation)(CDeviceLink& link, const SJyxGuid& deviceId);
};

bool IsConnected(CDeviceLink& link, const SJyxGuid&) {
  return link.IsDeviceConnected();
}
bool ReadsInfo(CDeviceLink& link, const SJyxGuid&) {
  CDeviceInfo info;
  return link.GetDeviceInfo(info);
}
// The tests' holder does not know whom it holds: the view asks the device.
bool ViewHoldsItsDevice(CDeviceLink& link, const SJyxGuid& deviceId) {
  CDeviceOf view(link, deviceId);
  return view.HoldsConnectedDevice();
}
bool IsIdle(CDeviceLink& link, const SJyxGuid&) {
  return link.IsDeviceIdle();
}

class DeviceObjectHangTest : public SimLinkTest,
                             public ::testing::WithParamInterface<SDeviceObjectHangRow> {};

TEST_P(DeviceObjectHangTest, GivesUpAtTheLimit) {
  const SDeviceObjectHangRow& row = GetParam();
  const SJyxGuid id = m_source.device->Facts().id;
  // Answering, the operation succeeds.
  ASSERT_TRUE(row.operation(*m_link, id));
  // The device object's call is the operation's first, and the one that
  // hangs.
  m_link->SetSessionCallLimit(200);
  Fixture("fault device-hang count=1");
  CSimDevice& device = *m_source.device;
  const int result = CallBesideTheTest([&] { return row.operation(*m_link, id) ? 1 : 0; },
                                       [&] { EXPECT_TRUE(device.WaitForCall("fault", kTestWaitMs)); },
                                       [&] { device.ClearFaults(); });
  ASSERT_NE(result, -1) << "the operation waited for the hanging device";
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(m_link->HasCallsWaitingForTheDevice());
  const int asked = CallCount(device, row.asked);
  EXPECT_FALSE(row.operation(*m_link, id));
  EXPECT_EQ(CallCount(device, row.asked), asked);
  // Once it answers again, so does the link.
  device.ClearFaults();
  ASSERT_TRUE(WaitUntilAnswering(*m_link));
  UseAnsweringLimits();
  EXPECT_TRUE(row.operation(*m_link, id));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceObjectHangTest,
    ::testing::Values(SDeviceObjectHangRow{"ConnectionStatus", "GetConnectionStatus", IsConnected},
                      SDeviceObjectHangRow{"DeviceInfo", "GetDeviceInfo", ReadsInfo},
                      SDeviceObjectHangRow{"IdentityOfAView", "GetDeviceInfo", ViewHoldsItsDevice},
                      SDeviceObjectHangRow{"StatusBeforeASession", "GetConnectionStatus", IsIdle}),
    testkit::SParamName());

}  // namespace
