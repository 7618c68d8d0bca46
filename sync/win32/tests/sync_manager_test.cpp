// CSyncManager on its real threads under Wine, against the simulated device
// behind the link's seam, real desktop folders and known-device records in
// a registry key of the test's own: the start that never loses the first
// notice, the tick after quiet, a disconnection while a copy waits at a gate,
// and a full backup stopped while it waits for the device program.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sys/file.h"
#include "foundation/sys/temp.h"
#include "foundation/sys/win32/wide.h"
#include "platform/rapi/sim/sim_script.h"
#include "sync/tests/sim_link.h"
#include "sync/win32/desktop_files_win32.h"
#include "sync/win32/known_device_registry.h"
#include "sync/win32/sync_manager.h"

namespace {

constexpr char kGuid[] = "{A1B2C3D4-0000-4000-8000-000000000002}";

// The states heard, from any thread.
class CThreadStates : public CSyncEngine::ISyncCallBack {
 public:
  void OnStateChanged(int state) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_states.push_back(state);
  }
  void OnFilesChanged() override {}
  std::string Joined() {
    std::lock_guard<std::mutex> guard(m_mutex);
    std::string text;
    for (int state : m_states) text += (text.empty() ? "" : " ") + std::to_string(state);
    return text;
  }
  // Waits until the states heard end with tail; false after timeoutMs.
  bool WaitForTail(const std::string& tail, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      const std::string text = Joined();
      if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
        return true;
      Sleep(10);
    }
    return false;
  }

 private:
  std::mutex m_mutex;
  std::vector<int> m_states;
};

class SyncManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(JyxCreateTempFolder(m_temp));
    std::string error;
    m_source.device = CSimDevice::Create(m_temp + u"\\device", &error);
    ASSERT_TRUE(m_source.device) << error;
    Fixture((std::string("device name=Phone id=") + kGuid +
             "\nreg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Program Files\\Qor Backup\""
             "\nfolder \\Backups")
                .c_str());
    m_local = m_temp + u"\\desktop";
    ASSERT_TRUE(CreateDirectoryW(W(m_local.c_str()), nullptr));
    m_base =
        L"Software\\Velmora\\Qor Backup Test " + std::to_wstring(GetCurrentProcessId()) + L"\\KnownDevices";
    m_store = std::make_unique<CRegistryKnownDeviceStore>(HKEY_CURRENT_USER, m_base.c_str());
    m_link = std::make_unique<CDeviceLink>(m_source, GetWin32DesktopFiles());
  }
  void TearDown() override {
    m_link.reset();
    if (m_source.device) {
      m_source.device->ReleaseGate("g");
      m_source.device->StopPrograms();
    }
    m_source.device.reset();
    const std::wstring root = L"Software\\Velmora\\Qor Backup Test " + std::to_wstring(GetCurrentProcessId());
    RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
    if (!m_temp.empty()) JyxRemoveTree(m_temp.c_str());
  }
  void Fixture(const char* text) {
    std::string error;
    ASSERT_TRUE(RunSimScript(*m_source.device, text, &error)) << error;
  }
  // The device set to automatic copying between \Backups and m_local.
  void Configure() {
    SKnownDeviceValues values;
    values.hasStatus = true;
    values.status = DEVICE_MODE_AUTOMATIC;
    values.remoteFolder = u"\\Backups";
    values.localFolder = m_local.c_str();
    m_store->WriteSettings(CString(u"{A1B2C3D4-0000-4000-8000-000000000002}"), values);
  }
  std::unique_ptr<CSyncManager> Make(DWORD tickMs) {
    auto manager = std::make_unique<CSyncManager>(*m_link, *m_store, nullptr, tickMs);
    manager->AddSyncCallBack(&m_states);
    return manager;
  }
  bool HasDesktopFile(const std::u16string& name) {
    return GetFileAttributesW(W((m_local + u"\\" + name).c_str())) != INVALID_FILE_ATTRIBUTES;
  }

  std::u16string m_temp;
  std::u16string m_local;
  std::wstring m_base;
  CSimDeviceSource m_source;
  std::unique_ptr<CRegistryKnownDeviceStore> m_store;
  std::unique_ptr<CDeviceLink> m_link;
  CThreadStates m_states;
};

// Sets an event when the engine reaches a state.
class CStateEvent : public CSyncEngine::ISyncCallBack {
 public:
  explicit CStateEvent(int state) : m_state(state), m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~CStateEvent() override { CloseHandle(m_event); }
  void OnStateChanged(int state) override {
    if (state == m_state) SetEvent(m_event);
  }
  void OnFilesChanged() override {}
  bool Wait(DWORD ms) { return WaitForSingleObject(m_event, ms) == WAIT_OBJECT_0; }
  void Reset() { ResetEvent(m_event); }

 private:
  int m_state;
  HANDLE m_event;
};

// A notice posted right after the start is never lost.
TEST_F(SyncManagerTest, FirstNoticeAfterTheStartIsNeverLost) {
  CStateEvent notConfigured(SYNC_STATE_NOT_CONFIGURED);
  for (int i = 0; i < 1000; ++i) {
    CSyncManager manager(*m_link, *m_store, nullptr, 30000);
    manager.AddSyncCallBack(&notConfigured);
    notConfigured.Reset();
    ASSERT_TRUE(manager.StartSyncThread());
    ASSERT_NE(manager.GetSyncThreadId(), 0u);
    manager.OnConnected();
    ASSERT_TRUE(notConfigured.Wait(5000)) << "start " << i << ": state " << manager.GetState();
    manager.Shutdown();
    ASSERT_EQ(manager.GetSyncThreadId(), 0u);
  }
}

// A synchronised device is scanned again after every quiet interval.
TEST_F(SyncManagerTest, TickAfterQuietScansAgain) {
  Configure();
  Fixture("file \\Backups\\Backup_20091230.exe size=100000 marker=yes");
  std::unique_ptr<CSyncManager> manager = Make(150);
  ASSERT_TRUE(manager->StartSyncThread());
  manager->OnConnected();
  ASSERT_TRUE(m_states.WaitForTail("3 7 8 9 7 8 9", 10000)) << m_states.Joined();
  EXPECT_TRUE(HasDesktopFile(u"Backup_20091230.exe"));
  manager->Shutdown();
}

// A disconnection while the copy waits at a gate: the worker is stopped and
// joined before the lists go, and its end changes nothing.
TEST_F(SyncManagerTest, DisconnectWhileACopyIsGated) {
  Configure();
  Fixture("file \\Backups\\Backup_20091230.exe size=300000 marker=yes\nfault gate gate=g block=3");
  std::unique_ptr<CSyncManager> manager = Make(30000);
  ASSERT_TRUE(manager->StartSyncThread());
  manager->OnConnected();
  ASSERT_TRUE(m_source.device->WaitGateHeld("g", 10000));
  EXPECT_EQ(m_states.Joined(), "3 7 8");
  m_source.device->Disconnect();
  m_source.held = false;
  manager->OnDisconnected();
  ASSERT_TRUE(m_states.WaitForTail("1", 10000)) << m_states.Joined();
  Sleep(100);
  EXPECT_EQ(m_states.Joined(), "3 7 8 1");
  {
    CJyxLockGuard guard(manager->GetLock());
    EXPECT_EQ(manager->GetSyncedFiles().GetCount(), 0);
    EXPECT_EQ(manager->GetCurrentDevice(), nullptr);
  }
  manager->Shutdown();
}

class BackupWaitTest : public SyncManagerTest {
 protected:
  void StartBackup() {
    Configure();
    Fixture("program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup outcome=hang gate=g gate-block=1");
    m_manager = Make(30000);
    ASSERT_TRUE(m_manager->StartSyncThread());
    m_manager->OnConnected();
    ASSERT_TRUE(m_states.WaitForTail("3 7 8 9", 10000)) << m_states.Joined();
    ASSERT_TRUE(m_manager->PostToSyncThread(WM_SYNC_BACKUP_NOW));
    ASSERT_TRUE(m_source.device->WaitGateHeld("g", 10000));
    ASSERT_TRUE(m_states.WaitForTail("12 13", 10000)) << m_states.Joined();
  }
  // Whether any Backup_* file is in the desktop folder.
  bool HasDesktopBackup() {
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(W((m_local + u"\\Backup_*").c_str()), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
  }
  std::unique_ptr<CSyncManager> m_manager;
};

TEST_F(BackupWaitTest, ShutdownWhileWaitingEndsPromptly) {
  StartBackup();
  const auto begin = std::chrono::steady_clock::now();
  m_manager->Shutdown();
  const auto took = std::chrono::steady_clock::now() - begin;
  // The worker polls every five seconds; its stop event ends the wait.
  EXPECT_LT(took, std::chrono::milliseconds(3000));
  EXPECT_FALSE(HasDesktopBackup());
  EXPECT_EQ(m_manager->GetSyncThreadId(), 0u);
}

TEST_F(BackupWaitTest, StopDuringTheWaitLeavesNoDesktopFile) {
  StartBackup();
  // The notice alone: the device could still be read, but the worker must
  // not fetch anything once stopped.
  m_manager->OnDisconnected();
  ASSERT_TRUE(m_states.WaitForTail("12 13 1", 10000)) << m_states.Joined();
  m_source.device->ReleaseGate("g");
  m_manager->Shutdown();
  EXPECT_FALSE(HasDesktopBackup());
}

}  // namespace

namespace {

constexpr UINT kErrorTextMessage = WM_APP + 100;
constexpr UINT kRestoreResultMessage = WM_APP + 101;

// The restore's outcome reaches the registered status window; none reaches
// a window that has gone.
TEST_F(SyncManagerTest, RestoreResultReachesTheStatusWindow) {
  Configure();
  Fixture(
      "file \\Backups\\Backup_20091230.exe size=3000 marker=yes\n"
      "program \"\\Program Files\\Qor Backup\\QORBackupRestore.exe\" restore");
  const HWND window =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  std::unique_ptr<CSyncManager> manager = Make(30000);
  manager->SetStatusWindow(window, kErrorTextMessage, kRestoreResultMessage);
  ASSERT_TRUE(manager->StartSyncThread());
  manager->OnConnected();
  ASSERT_TRUE(m_states.WaitForTail("3 7 8 9", 10000)) << m_states.Joined();
  {
    CJyxLockGuard guard(manager->GetLock());
    ASSERT_EQ(manager->GetSyncedFiles().GetCount(), 1);
    manager->RequestRestore(manager->GetSyncedFiles()[0]);
  }
  MSG message = {};
  bool received = false;
  for (int waited = 0; waited < 10000 && !received; waited += 10) {
    while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
      if (message.message == kRestoreResultMessage) {
        received = true;
        break;
      }
    }
    if (!received) Sleep(10);
  }
  ASSERT_TRUE(received);
  EXPECT_EQ(message.wParam, WPARAM(RESTORE_RESULT_STARTED));
  EXPECT_EQ(message.lParam, 0);
  ASSERT_TRUE(m_states.WaitForTail("16 18 7 8 9", 10000)) << m_states.Joined();
  manager->ClearStatusWindow();
  DestroyWindow(window);
  manager->Shutdown();
}

}  // namespace
