// CSyncManager on its real threads under Wine, against the simulated device
// behind the link's seam, real desktop folders and known-device records in
// a registry key of the test's own: the start that never loses the first
// notice, the tick after quiet, a disconnection while a copy waits at a gate,
// and a full backup stopped while it waits for the device program.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sys/codepage.h"
#include "foundation/sys/file.h"
#include "foundation/sys/temp.h"
#include "foundation/sys/win32/wide.h"
#include "platform/rapi/sim/sim_script.h"
#include "sync/tests/sim_link.h"
#include "sync/win32/desktop_files_win32.h"
#include "sync/win32/known_device_registry.h"
#include "sync/win32/sync_manager.h"
#include "sync/win32/tests/thread_states.h"

namespace {

constexpr char kGuid[] = "{A1B2C3D4-0000-4000-8000-000000000002}";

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

// A notice posted right after the start is never lost. No device is held:
// the notice's first step, the connecting state, shows it was taken, and no
// device is read for each of the starts.
TEST_F(SyncManagerTest, FirstNoticeAfterTheStartIsNeverLost) {
  m_source.held = false;
  CStateEvent connecting(SYNC_STATE_CONNECTING);
  for (int i = 0; i < 1000; ++i) {
    CSyncManager manager(*m_link, *m_store, nullptr, 30000);
    manager.AddSyncCallBack(&connecting);
    connecting.Reset();
    ASSERT_TRUE(manager.StartSyncThread());
    ASSERT_NE(manager.GetSyncThreadId(), 0u);
    manager.OnConnected();
    ASSERT_TRUE(connecting.Wait(kTestWaitMs)) << "start " << i << ": state " << manager.GetState();
    manager.Shutdown();
    ASSERT_EQ(manager.GetSyncThreadId(), 0u);
  }
}

// The sync thread's quiet interval on a clock of the test's own. Each wait
// of the thread either meets the next message the test scheduled (the clock
// moves to it and the message is posted) or lets the interval it asked for
// pass (the clock moves on by it: a tick). Before Start and after the last
// tick it waits for real input only.
class CClockedSyncManager : public CSyncManager {
 public:
  static constexpr UINT kQuietMessage = WM_APP + 1;  // no request: the engine ignores it

  using CSyncManager::CSyncManager;
  // The thread calls WaitForWork until it has ended.
  ~CClockedSyncManager() override { Shutdown(); }

  // Starts the clock at 0 with a message due at each of arrivals (rising),
  // for ticks ticks.
  void Start(std::vector<DWORD> arrivals, int ticks) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_arrivals = std::move(arrivals);
      m_ticksLeft = ticks;
      m_armed = true;
    }
    PostToSyncThread(kQuietMessage);
  }
  // Waits until the last tick has been handled; its clock times.
  std::vector<DWORD> TickTimes() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_done; });
    return m_tickTimes;
  }
  std::vector<DWORD> Waits() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waits;
  }

 protected:
  DWORD WaitForWork(HANDLE stop, DWORD ms) override {
    const DWORD now = CSyncManager::WaitForWork(stop, 0);
    if (now != WAIT_TIMEOUT) return now;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_armed || m_ticksLeft == 0) {
      m_done = m_armed;
      m_changed.notify_all();
      lock.unlock();
      return CSyncManager::WaitForWork(stop, INFINITE);
    }
    m_waits.push_back(ms);
    if (!m_arrivals.empty() && m_arrivals.front() < m_clock + ms) {
      m_clock = m_arrivals.front();
      m_arrivals.erase(m_arrivals.begin());
      PostThreadMessageW(GetCurrentThreadId(), kQuietMessage, 0, 0);
      return WAIT_OBJECT_0 + 1;
    }
    m_clock += ms;
    m_tickTimes.push_back(m_clock);
    --m_ticksLeft;
    return WAIT_TIMEOUT;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_armed = false;
  bool m_done = false;
  std::vector<DWORD> m_arrivals;
  int m_ticksLeft = 0;
  DWORD m_clock = 0;
  std::vector<DWORD> m_tickTimes;
  std::vector<DWORD> m_waits;
};

// The tick comes only after a whole quiet interval: messages every 100 ms
// for a second hold it off, however long they keep coming, and then it comes
// every 300 ms of quiet. Each tick reads the not-configured device again.
TEST_F(SyncManagerTest, TickAfterQuietScansAgain) {
  auto manager = std::make_unique<CClockedSyncManager>(*m_link, *m_store, nullptr, 300);
  manager->AddSyncCallBack(&m_states);
  ASSERT_TRUE(manager->StartSyncThread());
  manager->OnConnected();
  ASSERT_TRUE(m_states.WaitForTail("3 5", kTestWaitMs)) << m_states.Joined();
  const int reads = CallCount(*m_source.device, "GetDeviceInfo");
  manager->Start({100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, 3);
  EXPECT_EQ(manager->TickTimes(), (std::vector<DWORD>{1300, 1600, 1900}));
  // Every wait, after a message as after a tick, asks for the whole interval.
  EXPECT_EQ(manager->Waits(), std::vector<DWORD>(13, 300));
  EXPECT_EQ(CallCount(*m_source.device, "GetDeviceInfo"), reads + 3);
  EXPECT_EQ(m_states.Joined(), "3 5");
  manager->Shutdown();
}

// A desktop folder that has gone: the run ends in the error state, and its
// reason names the folder and gives the system's words for the failure.
TEST_F(SyncManagerTest, MissingDesktopFolderIsNamedWithTheSystemsReason) {
  Configure();
  Fixture("file \\Backups\\Backup_20091230.exe size=100000 marker=yes");
  ASSERT_TRUE(RemoveDirectoryW(W(m_local.c_str())));
  std::unique_ptr<CSyncManager> manager = Make(30000);
  ASSERT_TRUE(manager->StartSyncThread());
  manager->OnConnected();
  ASSERT_TRUE(m_states.WaitForTail("3 7 8 10", kTestWaitMs)) << m_states.Joined();
  const CString expected = CString(u"Backup_20091230.exe could not be written to the desktop folder ") +
                           m_local.c_str() + u".\n" + SystemErrorText(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(JyxUtf16ToUtf8(manager->GetSyncErrorText().GetString()), JyxUtf16ToUtf8(expected.GetString()));
  manager->Shutdown();
}

// A synchronised device is scanned again after every quiet interval.
TEST_F(SyncManagerTest, SynchronizedDeviceIsScannedAgainByTheTick) {
  Configure();
  Fixture("file \\Backups\\Backup_20091230.exe size=100000 marker=yes");
  std::unique_ptr<CSyncManager> manager = Make(150);
  ASSERT_TRUE(manager->StartSyncThread());
  manager->OnConnected();
  ASSERT_TRUE(m_states.WaitForTail("3 7 8 9 7 8 9", kTestWaitMs)) << m_states.Joined();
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
  ASSERT_TRUE(m_source.device->WaitGateHeld("g", kTestWaitMs));
  EXPECT_EQ(m_states.Joined(), "3 7 8");
  m_source.device->Disconnect();
  m_source.held = false;
  manager->OnDisconnected();
  ASSERT_TRUE(m_states.WaitForTail("1", kTestWaitMs)) << m_states.Joined();
  // Whatever the worker posted before it was joined is queued ahead of a
  // second notice: once that is heard, its end has been handled.
  manager->OnDisconnected();
  ASSERT_TRUE(m_states.WaitForTail("1 1", kTestWaitMs)) << m_states.Joined();
  EXPECT_EQ(m_states.Joined(), "3 7 8 1 1");
  {
    CJyxLockGuard guard(manager->GetLock());
    EXPECT_EQ(manager->GetSyncedFiles().GetCount(), 0);
    EXPECT_EQ(manager->GetCurrentDevice(), nullptr);
  }
  manager->Shutdown();
}

// A sync thread that does not see its stop event until the test lets it go
// on, as one held by a call that does not answer.
class CStuckSyncManager : public CSyncManager {
 public:
  using CSyncManager::CSyncManager;
  ~CStuckSyncManager() override {
    SetEvent(m_goOn);
    Shutdown();
    CloseHandle(m_goOn);
  }
  void GoOn() { SetEvent(m_goOn); }

 protected:
  DWORD WaitForWork(HANDLE, DWORD) override {
    WaitForSingleObject(m_goOn, INFINITE);
    return WAIT_OBJECT_0;
  }

 private:
  HANDLE m_goOn = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// Shutdown gives up on a thread that does not end within its limit and
// says so (the program then ends its process); once the thread has gone
// on and ended, a second Shutdown finds everything ended.
TEST_F(SyncManagerTest, ShutdownGivesUpOnAThreadThatDoesNotEnd) {
  CStuckSyncManager manager(*m_link, *m_store, nullptr, 30000, 200);
  ASSERT_TRUE(manager.StartSyncThread());
  const int ended = CallBesideTheTest([&] { return manager.Shutdown() ? 1 : 0; }, [] {}, [&] { manager.GoOn(); });
  EXPECT_EQ(ended, 0) << "1: the thread ended; -1: Shutdown waited for it";
  EXPECT_NE(manager.GetSyncThreadId(), 0u);
  manager.GoOn();
  EXPECT_TRUE(manager.Shutdown());
  EXPECT_EQ(manager.GetSyncThreadId(), 0u);
}

// On the real threads, a device that hangs while its session is made is a
// connection error at the session call limit; once it answers again, a
// settings change reads it and synchronises. The limit is the program's
// own: the device's identity, asked first on the same limit, answers
// within it on a loaded machine.
TEST_F(SyncManagerTest, DeviceThatHangsIsAConnectionErrorUntilItAnswers) {
  Configure();
  Fixture("file \\Backups\\Backup_20091230.exe size=3000 marker=yes\nfault session-hang count=1");
  std::unique_ptr<CSyncManager> manager = Make(30000);
  ASSERT_TRUE(manager->StartSyncThread());
  manager->OnConnected();
  ASSERT_TRUE(m_states.WaitForTail("3 4", kTestWaitMs)) << m_states.Joined();
  m_source.device->ClearFaults();
  ASSERT_TRUE(WaitUntilAnswering(*m_link));
  manager->PostToSyncThread(WM_SYNC_SETTINGS_CHANGED);
  ASSERT_TRUE(m_states.WaitForTail("3 4 3 7 8 9", kTestWaitMs)) << m_states.Joined();
  EXPECT_TRUE(HasDesktopFile(u"Backup_20091230.exe"));
  EXPECT_TRUE(manager->Shutdown());
}

// Shutdown while the sync thread waits for a call the device does not
// answer (however long the limit): the thread gives the call up as soon as
// it is told to stop, and everything ends within the shutdown limit.
TEST_F(SyncManagerTest, ShutdownWhileACallHangsEndsEveryThread) {
  Configure();
  Fixture("fault session-hang");
  m_link->SetSessionCallLimit(60000);
  CSyncManager manager(*m_link, *m_store, nullptr, 30000);
  manager.AddSyncCallBack(&m_states);
  ASSERT_TRUE(manager.StartSyncThread());
  manager.OnConnected();
  ASSERT_TRUE(m_source.device->WaitForCall("fault", kTestWaitMs));
  EXPECT_TRUE(manager.Shutdown());
  EXPECT_EQ(manager.GetSyncThreadId(), 0u);
  m_source.device->ClearFaults();
  EXPECT_TRUE(WaitUntilAnswering(*m_link));
}

class BackupWaitTest : public SyncManagerTest {
 protected:
  void StartBackup() {
    Configure();
    Fixture("program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup outcome=hang gate=g gate-block=1");
    m_manager = Make(30000);
    ASSERT_TRUE(m_manager->StartSyncThread());
    m_manager->OnConnected();
    ASSERT_TRUE(m_states.WaitForTail("3 7 8 9", kTestWaitMs)) << m_states.Joined();
    SJyxGuid id;
    {
      CJyxLockGuard guard(m_manager->GetLock());
      ASSERT_TRUE(m_manager->GetCurrentDevice());
      id = m_manager->GetCurrentDevice()->DeviceId;
    }
    ASSERT_EQ(m_manager->RequestBackup(true, id), ESyncedItemResult::kDone);
    ASSERT_TRUE(m_manager->PostToSyncThread(WM_SYNC_BACKUP_NOW));
    ASSERT_TRUE(m_source.device->WaitGateHeld("g", kTestWaitMs));
    ASSERT_TRUE(m_states.WaitForTail("12 13", kTestWaitMs)) << m_states.Joined();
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
  ASSERT_TRUE(m_states.WaitForTail("12 13 1", kTestWaitMs)) << m_states.Joined();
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
  ASSERT_TRUE(m_states.WaitForTail("3 7 8 9", kTestWaitMs)) << m_states.Joined();
  {
    CJyxLockGuard guard(manager->GetLock());
    ASSERT_EQ(manager->GetSyncedFiles().GetCount(), 1);
    EXPECT_EQ(manager->RequestRestore(manager->IdentityOf(manager->GetSyncedFiles()[0])),
              ESyncedItemResult::kDone);
  }
  MSG message = {};
  bool received = false;
  for (uint32_t waited = 0; waited < kTestWaitMs && !received; waited += 10) {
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
  ASSERT_TRUE(m_states.WaitForTail("16 18 7 8 9", kTestWaitMs)) << m_states.Joined();
  manager->ClearStatusWindow();
  DestroyWindow(window);
  manager->Shutdown();
}

}  // namespace
