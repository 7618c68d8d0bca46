// The tray program as it runs (CSyncManager on its threads over CRAPIManager
// and the Remote API's COM server) against a device whose files change while
// the program looks at them, driven through the control channel: a backup
// that a device program is still writing, one whose program is ended in the
// middle, a file that grows while it is copied, and a file that another
// program on the device holds open.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/sys/win32/wide.h"
#include "platform/rapi/com/tests/com_test_util.h"
#include "sync/tests/sim_link.h"
#include "sync/win32/known_device_registry.h"
#include "sync/win32/rapi_manager.h"
#include "sync/win32/sync_manager.h"
#include "sync/win32/tests/thread_states.h"

namespace {

constexpr char16_t kBackup[] = u"\\Backups\\Backup_20091230.exe";

class DeviceWritesTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    Control("add a");
    Control("@a device name=Phone id={A1B2C3D4-0000-4000-8000-000000000003}");
    Control("@a reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Program Files\\Qor Backup\"");
    Control("@a folder \\Backups");
    m_local = m_temp + u"\\desktop";
    ASSERT_TRUE(CreateDirectoryW(W(m_local.c_str()), nullptr));
    m_root = L"Software\\Velmora\\Qor Backup Test Writes " + std::to_wstring(GetCurrentProcessId());
    const std::wstring base = m_root + L"\\KnownDevices";
    m_store = std::make_unique<CRegistryKnownDeviceStore>(HKEY_CURRENT_USER, base.c_str());
    SKnownDeviceValues values;
    values.hasStatus = true;
    values.status = DEVICE_MODE_AUTOMATIC;
    values.remoteFolder = u"\\Backups";
    values.localFolder = m_local.c_str();
    m_store->WriteSettings(CString(u"{A1B2C3D4-0000-4000-8000-000000000003}"), values);
    // This thread's device calls answer: the program's own limit was seen
    // missed on a loaded machine.
    m_manager.SetCallLimit(kTestWaitMs);
    m_manager.Init();
  }
  void TearDown() override {
    if (m_engine) m_engine->Shutdown();
    m_engine.reset();
    Control("@a stop-programs");
    m_manager.Uninit();
    RegDeleteTreeW(HKEY_CURRENT_USER, m_root.c_str());
    ComTest::TearDown();
  }

  // The engine over the device link, told of the device as the program is.
  void StartEngine() {
    m_engine = std::make_unique<CSyncManager>(m_manager, *m_store, &m_manager);
    m_engine->AddSyncCallBack(&m_states);
    ASSERT_TRUE(m_engine->StartSyncThread());
    m_manager.AddDeviceCallBack(m_engine.get());
  }
  // Waits until the states heard are exactly states.
  bool HeardExactly(const std::string& states) {
    return PumpUntil([&] { return m_states.Joined() == states; }, kTestWaitMs);
  }
  int Items() {
    CJyxLockGuard guard(m_engine->GetLock());
    return m_engine->GetSyncedFiles().GetCount();
  }
  // The size of a desktop file of the folder, -1 when there is none.
  int64_t DesktopSize(const char16_t* name) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(W((m_local + u"\\" + name).c_str()), GetFileExInfoStandard, &data)) return -1;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  // The backup program writing kBackup, held at its second block; its run.
  std::string StartHeldBackup() {
    Control(
        "@a program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup size=200000 gate=g gate-block=2");
    const auto run = Control(
        "@a start-program \"\\Program Files\\Qor Backup\\QORBackup.exe\" "
        "\"/full_backup \"\"\\Backups\\Backup_20091230.exe\"\"\"");
    Control("@a wait-gate g ms=" + std::to_string(kTestWaitMs));
    return run.empty() ? std::string() : run[0];
  }
  uint64_t DeviceSize(const char16_t* path) {
    SSimFindData entry;
    EXPECT_EQ(Device("a")->Stat(path, &entry), kSimOk);
    return entry.size;
  }

  std::u16string m_local;
  std::wstring m_root;
  std::unique_ptr<CRegistryKnownDeviceStore> m_store;
  CRAPIManager m_manager;
  std::unique_ptr<CSyncManager> m_engine;
  CThreadStates m_states;
};

// The device program writes the backup and holds it open: the scan does not
// list it (nothing unfinished is copied); once the program has finished, the
// next synchronisation copies it whole.
TEST_F(DeviceWritesTest, BackupBeingWrittenIsCopiedOnlyWhenFinished) {
  ASSERT_FALSE(StartHeldBackup().empty());
  StartEngine();
  ASSERT_TRUE(HeardExactly("3 7 8 9")) << m_states.Joined();
  EXPECT_EQ(Items(), 0);
  EXPECT_EQ(DesktopSize(u"Backup_20091230.exe"), -1);
  Control("@a release g");
  Control("@a wait-programs ms=" + std::to_string(kTestWaitMs));
  m_engine->PostToSyncThread(WM_SYNC_START);
  ASSERT_TRUE(HeardExactly("3 7 8 9 7 8 9")) << m_states.Joined();
  EXPECT_EQ(Items(), 1);
  EXPECT_EQ(DesktopSize(u"Backup_20091230.exe"), 200000);
}

// A device program ended in the middle of its backup leaves an unfinished
// file: never listed, never copied, and left on the device.
TEST_F(DeviceWritesTest, BackupOfAProgramEndedMidwayIsNeverListed) {
  const std::string run = StartHeldBackup();
  ASSERT_FALSE(run.empty());
  Control("@a stop-program " + run);
  StartEngine();
  ASSERT_TRUE(HeardExactly("3 7 8 9")) << m_states.Joined();
  EXPECT_EQ(Items(), 0);
  EXPECT_EQ(DesktopSize(u"Backup_20091230.exe"), -1);
  EXPECT_EQ(DeviceSize(kBackup), 65536u);
}

// The device file grows while it is copied: the copy is of what the scan
// saw, whole and finished; the next synchronisation sees the larger file and
// copies it anew, keeping the earlier copy under a numbered name.
TEST_F(DeviceWritesTest, FileThatGrowsWhileItIsCopied) {
  Control("@a file \\Backups\\Backup_20091230.exe size=200000 marker=yes");
  // Block 1 is the scan's look at the marker, 2 and 3 the copy's.
  Control("@a fault gate gate=g block=3 path=\\Backups\\Backup_20091230.exe");
  StartEngine();
  Control("@a wait-gate g ms=" + std::to_string(kTestWaitMs));
  Control("@a append \\Backups\\Backup_20091230.exe size=100000 seed=7 marker=yes");
  Control("@a release g");
  ASSERT_TRUE(HeardExactly("3 7 8 9")) << m_states.Joined();
  EXPECT_EQ(DesktopSize(u"Backup_20091230.exe"), 200000);
  EXPECT_EQ(DeviceSize(kBackup), 300000u);
  m_engine->PostToSyncThread(WM_SYNC_START);
  ASSERT_TRUE(HeardExactly("3 7 8 9 7 8 9")) << m_states.Joined();
  EXPECT_EQ(DesktopSize(u"Backup_20091230.exe"), 300000);
  EXPECT_EQ(DesktopSize(u"Backup_20091230_1.exe"), 200000);
}

// A finished backup that another program on the device holds open without
// sharing: not listed while held (it may be being written), its download and
// its delete fail; released, it is copied.
TEST_F(DeviceWritesTest, FileHeldOpenOnTheDevice) {
  Control("@a file \\Backups\\Backup_20091230.exe size=100000 marker=yes");
  const auto hold = Control("@a hold \\Backups\\Backup_20091230.exe");
  ASSERT_EQ(hold.size(), 1u);
  StartEngine();
  ASSERT_TRUE(HeardExactly("3 7 8 9")) << m_states.Joined();
  EXPECT_EQ(Items(), 0);
  const CString target = CString(m_local.c_str()) + u"\\Held.exe";
  EXPECT_EQ(m_manager.DownloadFile(kBackup, target, 0, nullptr), COPY_OPEN_FAILED);
  EXPECT_FALSE(m_manager.DeleteDeviceFile(kBackup));
  Control("@a release-file " + hold[0]);
  m_engine->PostToSyncThread(WM_SYNC_START);
  ASSERT_TRUE(HeardExactly("3 7 8 9 7 8 9")) << m_states.Joined();
  EXPECT_EQ(DesktopSize(u"Backup_20091230.exe"), 100000);
}

}  // namespace
