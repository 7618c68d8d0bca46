// The status panel's texts, links and buttons per state, and the file list:
// its rows, its context menu's rules, the restore that reaches the device,
// the settings dialog from the Configure link, and the viewer started with
// a backup.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sys/win32/wide.h"
#include "platform/rapi/sim/sim_script.h"
#include "resources/sync/resource.h"
#include "sync/gui_tests/shell_test_util.h"
#include "sync/sync_engine.h"
#include "sync/win32/desktop_files_win32.h"
#include "sync/win32/device_wait_dlg.h"
#include "sync/win32/program_instance.h"
#include "sync/win32/window_wait.h"
#include "testkit/win32/gui_test_util.h"

namespace {

class ShellPanelsTest : public ShellTestBase {
 protected:
  CStatusWnd& Status() { return m_frame->GetView().GetStatusPanel(); }
  CSyncedFilesView& Files() { return m_frame->GetView().GetFilesPanel(); }

  std::wstring Cell(int row, int column) {
    wchar_t text[128] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(Files().GetList(), LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&item));
    return text;
  }
  int Rows() { return int(SendMessageW(Files().GetList(), LVM_GETITEMCOUNT, 0, 0)); }

  // A click on row (NM_RCLICK or NM_DBLCLK) as the list view reports it.
  void Click(int row, UINT code) {
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = Files().GetList();
    click.hdr.idFrom = IDC_SYNCED_FILES_LIST;
    click.hdr.code = code;
    click.iItem = row;
    SendMessageW(Files().GetHwnd(), WM_NOTIFY, IDC_SYNCED_FILES_LIST, LPARAM(&click));
  }
  void RightClick(int row) { Click(row, NM_RCLICK); }

  // The bytes of a finished backup.
  static std::string BackupBytes() {
    return "device bytes" + std::string("E25890B3-443B-4277-815B-F25FBBB86242");
  }
  // A backup copied whole: its finished bytes on the device (\Backups) and
  // on the desktop as the engine checks it, and its item.
  void AddCopiedBackup(const char16_t* name, const std::u16string& folder = u"C:\\My Backups") {
    PutDeviceFile(u"\\Backups", name, BackupBytes(), Time("2009-01-01T10:00:00"));
    m_desktop.PutFile(folder + u"\\" + name, BackupBytes(), 1);
    AddItem(name, int64_t(BackupBytes().size()), int64_t(BackupBytes().size()), folder);
  }
  void DoubleClick(int row) { Click(row, NM_DBLCLK); }
  // A finished backup of five compare blocks.
  static std::string BigBackupBytes() {
    return std::string(300000 - BackupBytes().size(), 'b') + BackupBytes();
  }
  // Big.qorbkp of bytes copied whole, in a frame that shows it synchronized;
  // a comparison that a test's script does not reach fails at the answering
  // limit.
  bool ShowBigCopiedBackup(const std::string& bytes) {
    AdoptDevice();
    PutDeviceFile(u"\\Backups", u"Big.qorbkp", bytes, Time("2009-01-01T10:00:00"));
    m_desktop.PutFile(u"C:\\My Backups\\Big.qorbkp", bytes, 1);
    AddItem(u"Big.qorbkp", int64_t(bytes.size()), int64_t(bytes.size()));
    if (!MakeFrame()) return false;
    SetState(SYNC_STATE_SYNCHRONIZED);
    return true;
  }

  // A connected device copied automatically from \Backups (holding the
  // files of the fixture lines files, and the restorer) into localFolder by
  // the real sync thread; true once the engine is in state with rows rows.
  bool RunDevice(const std::string& files, const char16_t* localFolder, int state, int rows) {
    Fixture(("device name=Phone id={A1B2C3D4-0000-4000-8000-000000000007}\n"
             "reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Program Files\\Qor Backup\"\n"
             "folder \\Backups\n"
             "program \"\\Program Files\\Qor Backup\\QORBackupRestore.exe\" restore\n" +
             files)
                .c_str());
    m_store.records[u"{A1B2C3D4-0000-4000-8000-000000000007}"] =
        StoredSettings(DEVICE_MODE_AUTOMATIC, u"\\Backups", localFolder);
    if (!MakeFrame() || !m_engine->StartSyncThread()) return false;
    m_engine->OnConnected();
    return gui_test::PumpUntil([&] { return m_engine->GetState() == state && Rows() == rows; });
  }
};

const std::wstring kDeleteQuestion = L"Do you want to delete backup file?";
const std::wstring kNoAnswer =
    L"|The backup was not deleted from the device: it could not be compared with its copy on the desktop.\n"
    L"The device did not answer in time. Nothing was changed on the device; please check its connection "
    L"and try again.";
const std::wstring kCancelledComparison =
    L"|The backup was not deleted from the device: the comparison with its copy on the desktop was "
    L"cancelled.";

bool Shown(CJyxWnd& window) {
  return (GetWindowLongPtrW(window.GetHwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
}

TEST_F(ShellPanelsTest, StatusTextsLinksAndButtonsPerState) {
  ASSERT_TRUE(MakeFrame());
  struct SCase {
    int state;
    const wchar_t* text;
    bool configure, install, buttons;
  };
  const SCase cases[] = {
      {SYNC_STATE_NO_DEVICE, L"Please connect the device", false, false, false},
      {SYNC_STATE_NOT_CONFIGURED, L"The device has not been configured yet", true, false, false},
      {SYNC_STATE_PREPARING, L"Preparing synchronization...", false, false, false},
      {SYNC_STATE_SYNCHRONIZING, L"Synchronizing...", false, false, false},
      {SYNC_STATE_SYNCHRONIZED, L"Synchronized", false, false, true},
      {SYNC_STATE_SYNC_ERROR, nullptr, false, false, true},
      {SYNC_STATE_NO_REMOTE_FOLDER, nullptr, false, false, true},
      {SYNC_STATE_BACKUP_CREATING, L"Creating backup...", false, false, false},
      {SYNC_STATE_NOT_INSTALLED, nullptr, false, true, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.state);
    SetState(c.state);
    if (c.text) {
      EXPECT_EQ(gui_test::WindowText(Status().GetStateText().GetHwnd()), c.text);
    }
    EXPECT_EQ(gui_test::WindowText(Status().GetStateText().GetHwnd()),
              gui_test::Wide(CSyncEngine::GetStateText(c.state)));
    EXPECT_EQ(Shown(Status().GetConfigureLink()), c.configure);
    EXPECT_EQ(Shown(Status().GetInstallLink()), c.install);
    // No synchronisation has failed: no error link, also in 10 and 11.
    EXPECT_FALSE(Shown(Status().GetErrorLink()));
    EXPECT_EQ(IsWindowEnabled(Status().GetSyncButton().GetHwnd()) != FALSE, c.buttons);
    EXPECT_EQ(IsWindowEnabled(Status().GetBackupButton().GetHwnd()) != FALSE, c.buttons);
    // No device record was read: the name says so.
    EXPECT_EQ(gui_test::WindowText(Status().GetDeviceName().GetHwnd()), L"Not Connected");
  }
  EXPECT_EQ(gui_test::WindowText(Status().GetSyncButton().GetHwnd()), L"Sync");
  EXPECT_EQ(gui_test::WindowText(Status().GetBackupButton().GetHwnd()), L"Backup");

  // The details link asks the frame and follows its answer.
  EXPECT_EQ(gui_test::WindowText(Status().GetDetailsLink().GetHwnd()), L"Show Details");
  SendMessageW(Status().GetHwnd(), WM_COMMAND, IDC_DETAILS_LINK, 0);
  EXPECT_TRUE(m_frame->AreDetailsShown());
  EXPECT_EQ(gui_test::WindowText(Status().GetDetailsLink().GetHwnd()), L"Hide Details");
}

TEST_F(ShellPanelsTest, ConfigureLinkOpensTheSettingsDialogAndTellsTheEngine) {
  ASSERT_TRUE(MakeFrame());
  SetState(SYNC_STATE_NOT_CONFIGURED);
  ASSERT_TRUE(Shown(Status().GetConfigureLink()));
  m_host->posted.clear();
  const SSettingsDialogSeen seen = RunSettingsDialog(Status().GetHwnd(), IDC_CONFIGURE_LINK, IDCANCEL);
  EXPECT_EQ(seen.caption, L"Sync Settings");
  // The panel owns it, so its top-level window does.
  EXPECT_EQ(seen.owner, m_frame->GetHwnd());
  // Even after Cancel the engine looks at its settings again.
  EXPECT_EQ(m_host->posted, (std::vector<uint32_t>{WM_SYNC_SETTINGS_CHANGED}));
}

TEST_F(ShellPanelsTest, ErrorTextAndRestoreResults) {
  ASSERT_TRUE(MakeFrame());
  const HWND panel = Status().GetHwnd();
  const wchar_t error[] = L"Storage card full";
  auto* text = static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, sizeof(error)));
  ASSERT_NE(text, nullptr);
  CopyMemory(text, error, sizeof(error));
  SendMessageW(panel, WM_SYNC_ERROR_TEXT, 0, LPARAM(text));
  SendMessageW(panel, WM_SYNC_ERROR_TEXT, 0, 0);
  // A notice (a device program that is late) is no error.
  const wchar_t late[] = L"Not begun yet";
  auto* notice = static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, sizeof(late)));
  ASSERT_NE(notice, nullptr);
  CopyMemory(notice, late, sizeof(late));
  SendMessageW(panel, WM_SYNC_ERROR_TEXT, BACKUP_TEXT_NOTICE, LPARAM(notice));
  // 7 is no result: nothing is shown for it.
  for (WPARAM result : {1, 2, 3, 4, 5, 6, 7}) SendMessageW(panel, WM_SYNC_RESTORE_RESULT, result, 7);
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(),
            L"Unable to finish backup due to following error:\nStorage card full|Not begun yet|"
            L"Please follow instructions on screen of your mobile device.|Failed to start restore.|"
            L"Unable to copy backup file to device.|"
            L"The restore was not started: the program or the device was not ready for it. Please try again "
            L"when the status is \"Synchronized\".|"
            L"The device of this backup is no longer the one connected. Nothing was done: please choose the "
            L"backup again.|"
            L"The device did not answer in time, so the restore was not started or its start is not known. "
            L"Please check the connection of the device and try again.");
  EXPECT_EQ(gui_test::Prompts().JoinedMessageTypes(), L"10,40,40,30,30,30,30,30");
  EXPECT_EQ(gui_test::Prompts().messageOwners[0], panel);
}

TEST_F(ShellPanelsTest, FileListRowsFollowTheEngine) {
  AddItem(u"2009-01-01 Backup.qorbkp", 1023, 1023);
  AddItem(u"Device Only.qorbkp", -1, 1048576);
  AddItem(u"Desktop Only.qorbkp", 1536, -1);
  AddItem(u"Large.qorbkp", -1, 0x140000000ll);
  ASSERT_TRUE(MakeFrame());
  ASSERT_EQ(Rows(), 4);
  // 5 GiB, not 1 GiB (the size modulo 4 GiB).
  EXPECT_EQ(Cell(3, 1), L"5.00 GB");
  DropItem(3);
  SetState(SYNC_STATE_SYNCHRONIZED);
  ASSERT_EQ(Rows(), 3);
  EXPECT_EQ(Cell(0, 0), L"2009-01-01 Backup.qorbkp");
  EXPECT_EQ(Cell(0, 1), L"1023");
  EXPECT_EQ(Cell(0, 2), L"Synchronized");
  EXPECT_EQ(Cell(1, 1), L"1.00 MB");
  EXPECT_EQ(Cell(1, 2), L"Device");
  EXPECT_EQ(Cell(2, 1), L"1.50 kB");
  EXPECT_EQ(Cell(2, 2), L"Desktop");

  // Items the engine dropped leave the list at the next notice.
  {
    CJyxLockGuard guard(m_engine->GetLock());
    CSyncedFilesList& items = m_engine->GetSyncedFiles();
    delete items[2];
    items.RemoveAt(2);
  }
  SetState(SYNC_STATE_SYNCHRONIZED);
  EXPECT_EQ(Rows(), 2);
}

TEST_F(ShellPanelsTest, ContextMenuRulesAndTheViewer) {
  AddItem(u"Both.qorbkp", 10, 10);
  AddItem(u"Device Only.qorbkp", -1, 10);
  AddItem(u"Not Finished.qorbkp", 7, 10);
  ASSERT_TRUE(MakeFrame());
  struct SCase {
    int row;
    int state;
    bool unpack, restore, del, delDevice;
  };
  // Delete From Device only where the desktop has a finished copy.
  const SCase cases[] = {
      {0, SYNC_STATE_SYNCHRONIZED, true, true, true, true},
      {0, SYNC_STATE_PREPARING, true, false, true, true},
      {0, SYNC_STATE_SYNCHRONIZING, true, false, true, true},
      {1, SYNC_STATE_NO_REMOTE_FOLDER, false, true, false, false},
      {2, SYNC_STATE_SYNCHRONIZED, true, true, true, false},
      {0, SYNC_STATE_RESTORE_UPLOADING, true, false, false, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.state);
    SetState(c.state);
    MenusSeen().clear();
    RightClick(c.row);
    ASSERT_EQ(MenusSeen().size(), 1u);
    const SMenuSeen& menu = MenusSeen()[0];
    EXPECT_EQ(menu.id, UINT(IDR_SYNCED_FILE_MENU));
    EXPECT_EQ(menu.IsEnabled(ID_UNPACK), c.unpack);
    EXPECT_EQ(menu.IsEnabled(ID_RESTORE), c.restore);
    EXPECT_EQ(menu.IsEnabled(ID_DELETE), c.del);
    EXPECT_EQ(menu.IsEnabled(ID_DELETE_FROM_DEVICE), c.delDevice);
    EXPECT_EQ(SendMessageW(Files().GetList(), LVM_GETITEMSTATE, WPARAM(c.row), LVIS_SELECTED), LVIS_SELECTED);
  }
  // No row: no menu.
  MenusSeen().clear();
  RightClick(-1);
  EXPECT_TRUE(MenusSeen().empty());

  // Unpack starts the viewer with the path in quotes; a row without a
  // desktop file starts nothing.
  MenuAnswers().push_back(ID_UNPACK);
  RightClick(0);
  DoubleClick(1);
  ASSERT_EQ(ProgramStarts().size(), 1u);
  EXPECT_NE(ProgramStarts()[0].first.find(L"\\QorBackupUnpack.exe"), std::wstring::npos);
  EXPECT_EQ(ProgramStarts()[0].second, L"\"C:\\My Backups\\Both.qorbkp\"");
  DoubleClick(0);
  EXPECT_EQ(ProgramStarts().size(), 2u);
  // A viewer that cannot be started is named with the reason.
  gui_test::Prompts().ClearMessages();
  ProgramStartFailure() = L"Access denied.";
  DoubleClick(0);
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(), ProgramStarts()[0].first + L" could not be started.\nAccess denied.");
  ProgramStartFailure().clear();

  // Restore asks first; No leaves the engine alone.
  SetState(SYNC_STATE_SYNCHRONIZED);
  gui_test::Prompts().ClearMessages();
  gui_test::Prompts().messageAnswers.push_back(IDNO);
  MenuAnswers().push_back(ID_RESTORE);
  RightClick(0);
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(), L"Do you want to restore from backup file now?");
}

TEST_F(ShellPanelsTest, RestoreAnsweredYesRunsOnTheDeviceAndTellsTheOutcome) {
  m_desktop.PutFolder(u"C:\\Desktop Backups");
  ASSERT_TRUE(RunDevice("file \\Backups\\Backup_20091230.exe size=3000 marker=yes", u"C:\\Desktop Backups",
                        SYNC_STATE_SYNCHRONIZED, 1));

  gui_test::Prompts().messageAnswers.push_back(IDYES);
  MenuAnswers().push_back(ID_RESTORE);
  RightClick(0);
  // The engine takes the device's own copy to its restorer, and the status
  // panel tells what came of it.
  const std::wstring started = L"Please follow instructions on screen of your mobile device.";
  EXPECT_TRUE(gui_test::PumpUntil([&] { return gui_test::Prompts().messages.size() >= 2; }));
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(), L"Do you want to restore from backup file now?|" + started);
  EXPECT_EQ(gui_test::Prompts().messageOwners.back(), Status().GetHwnd());
  EXPECT_NE(LastCallArgs("CeCreateProcess").find("\\Backups\\Backup_20091230.exe"), std::string::npos)
      << LastCallArgs("CeCreateProcess");
  m_engine->Shutdown();
}

// A backup only on the desktop whose copy to the device fails: the status
// panel tells that, and why, on the real sync thread.
TEST_F(ShellPanelsTest, FailedUploadOfARestoreTellsWhy) {
  static const char kMarker[] = "E25890B3-443B-4277-815B-F25FBBB86242";
  m_desktop.PutFolder(u"C:\\Desktop Backups");
  m_desktop.PutFile(u"C:\\Desktop Backups\\Backup_20091201.exe", std::string(3000, 'd') + kMarker, 1);
  ASSERT_TRUE(RunDevice("fault short-write path=\\Backups\\Backup_20091201.exe at=100",
                        u"C:\\Desktop Backups", SYNC_STATE_SYNCHRONIZED, 1));
  gui_test::Prompts().messageAnswers.push_back(IDYES);
  MenuAnswers().push_back(ID_RESTORE);
  RightClick(0);
  EXPECT_TRUE(gui_test::PumpUntil([&] { return gui_test::Prompts().messages.size() >= 2; }));
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(),
            L"Do you want to restore from backup file now?|Unable to copy backup file to device.\n"
            L"Backup_20091201.exe could not be written to the device folder \\Backups.");
  m_engine->Shutdown();
}

// Two backups on the device; the user restores the second, and the first
// leaves the list during the question: the second is restored.
TEST_F(ShellPanelsTest, RestoreReachesTheChosenBackup) {
  m_desktop.PutFolder(u"C:\\Desktop Backups");
  ASSERT_TRUE(
      RunDevice("file \\Backups\\Backup_20091229.exe size=3000 marker=yes\n"
                "file \\Backups\\Backup_20091230.exe size=3000 marker=yes",
                u"C:\\Desktop Backups", SYNC_STATE_SYNCHRONIZED, 2));
  ASSERT_EQ(Cell(1, 0), L"Backup_20091230.exe");
  gui_test::Prompts().messageAnswers.push_back(IDYES);
  bool dropped = false;
  gui_test::Prompts().whileMessage = [&](HWND) {
    if (!dropped) DropItem(0);
    dropped = true;
  };
  MenuAnswers().push_back(ID_RESTORE);
  RightClick(1);
  gui_test::Prompts().whileMessage = nullptr;
  EXPECT_TRUE(gui_test::PumpUntil([&] { return gui_test::Prompts().messages.size() >= 2; }));
  EXPECT_EQ(gui_test::Prompts().messages.back(),
            u"Please follow instructions on screen of your mobile device.");
  EXPECT_NE(LastCallArgs("CeCreateProcess").find("\\Backups\\Backup_20091230.exe"), std::string::npos)
      << LastCallArgs("CeCreateProcess");
  m_engine->Shutdown();
}

// A synchronisation that could not copy a backup shows the error link in
// its error state; the link opens the reason, which names the desktop folder
// and the system's words.
TEST_F(ShellPanelsTest, ErrorLinkOpensWhyABackupWasNotCopied) {
  m_desktop.needFolders = true;
  m_desktop.failureText = u"The system cannot find the path specified.";
  ASSERT_TRUE(RunDevice("file \\Backups\\Backup_20091230.exe size=3000 marker=yes", u"C:\\Gone",
                        SYNC_STATE_SYNC_ERROR, 1));
  ASSERT_TRUE(gui_test::PumpUntil([&] { return Shown(Status().GetErrorLink()); }));
  EXPECT_EQ(gui_test::WindowText(Status().GetErrorLink().GetHwnd()), L"Show Error");
  EXPECT_EQ(gui_test::WindowText(Status().GetStateText().GetHwnd()), L"Unknown synchronization error");
  gui_test::Prompts().ClearMessages();
  SendMessageW(Status().GetHwnd(), WM_COMMAND, IDC_SYNC_ERROR_LINK, 0);
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(),
            L"Backup_20091230.exe could not be written to the desktop folder C:\\Gone.\n"
            L"The system cannot find the path specified.");
  EXPECT_EQ(gui_test::Prompts().messageTypes.back(), UINT(MB_ICONWARNING));
  m_engine->Shutdown();
}

TEST_F(ShellPanelsTest, DeletesAskFirstAndTellFailures) {
  AdoptDevice();
  Fixture("folder \\Backups");
  AddCopiedBackup(u"Both.qorbkp");
  AddItem(u"Missing.qorbkp", 10, -1);
  ASSERT_TRUE(MakeFrame());
  SetState(SYNC_STATE_SYNCHRONIZED);

  // No keeps the file.
  gui_test::Prompts().messageAnswers.push_back(IDNO);
  MenuAnswers().push_back(ID_DELETE_FROM_DEVICE);
  RightClick(0);
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(), L"Do you want to delete backup file?");
  EXPECT_EQ(DeviceContent(u"\\Backups\\Both.qorbkp"), BackupBytes());

  // Yes deletes only the device file; the row keeps its desktop file.
  gui_test::Prompts().ClearMessages();
  gui_test::Prompts().messageAnswers.push_back(IDYES);
  MenuAnswers().push_back(ID_DELETE_FROM_DEVICE);
  RightClick(0);
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(), L"Do you want to delete backup file?");
  SSimFindData entry;
  EXPECT_NE(m_source.device->Stat(u"\\Backups\\Both.qorbkp", &entry), kSimOk);
  EXPECT_EQ(Cell(0, 2), L"Desktop");

  // A desktop file that cannot be deleted is told.
  gui_test::Prompts().ClearMessages();
  gui_test::Prompts().messageAnswers.push_back(IDYES);
  MenuAnswers().push_back(ID_DELETE);
  RightClick(1);
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(),
            L"Do you want to delete backup file?|Failed to delete file.");
  EXPECT_EQ(gui_test::Prompts().messageTypes.back(), UINT(MB_ICONWARNING));
}

// Delete From Device on a device that hangs while a session is made: the
// comparison gives up at the link's limit and tells that the device did not
// answer, the late session deletes nothing, and while the delete waits the
// window answers what other threads send it, as a window that is not frozen
// does. The limit is the program's own, so that what is sent reaches the
// window within the wait on a loaded machine too (the wait's thread asks
// the device who it is first, on the same limit).
TEST_F(ShellPanelsTest, DeleteOnAHangingDeviceKeepsTheWindowAnswering) {
  AdoptDevice();
  Fixture("folder \\Backups");
  AddCopiedBackup(u"Both.qorbkp");
  ASSERT_TRUE(MakeFrame());
  SetState(SYNC_STATE_SYNCHRONIZED);
  CWindowThreadWaiter waiter;
  m_link->SetCallWaiter(&waiter);
  m_link->SetSessionCallLimit(kDeviceSessionCallLimitMs);
  m_source.device->ClearCalls();
  Fixture("fault session-hang count=1");
  const HWND frame = m_frame->GetHwnd();
  std::atomic<int> answered{-1};
  std::thread probe([&] {
    if (!m_source.device->WaitForCall("fault", kTestWaitMs)) return;
    DWORD_PTR result = 0;
    answered = SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_BLOCK, kDeviceSessionCallLimitMs, &result) != 0;
  });
  gui_test::Prompts().messageAnswers.push_back(IDYES);
  MenuAnswers().push_back(ID_DELETE_FROM_DEVICE);
  RightClick(0);
  probe.join();
  m_link->SetCallWaiter(nullptr);
  EXPECT_EQ(answered, 1) << "the window did not answer while the delete waited";
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(), kDeleteQuestion + kNoAnswer);
  m_source.device->ClearFaults();
  ASSERT_TRUE(m_source.device->WaitForCall("CeRapiUninit", kTestWaitMs));
  EXPECT_EQ(DeviceContent(u"\\Backups\\Both.qorbkp"), BackupBytes());
}

// The tray icon's right-click, sent as the shell sends it, while Delete From
// Device waits for a device that hangs while a session is made: it is
// answered at once, and the tray menu comes only after the wait, once the
// failure has been told (a menu inside the wait would run its own loop over
// windows that a queued Exit may destroy). The limit is the program's own,
// as above.
TEST_F(ShellPanelsTest, TrayCallbackDuringADeviceWaitIsHandledAfterTheWait) {
  AdoptDevice();
  Fixture("folder \\Backups");
  AddCopiedBackup(u"Both.qorbkp");
  ASSERT_TRUE(MakeFrame());
  SetState(SYNC_STATE_SYNCHRONIZED);
  CWindowThreadWaiter waiter;
  m_link->SetCallWaiter(&waiter);
  m_link->SetSessionCallLimit(kDeviceSessionCallLimitMs);
  Fixture("fault session-hang count=1");
  const HWND frame = m_frame->GetHwnd();
  std::atomic<bool> waiting{false};
  std::atomic<int> answered{-1};
  std::vector<std::wstring> menus;
  DuringMenu() = [&] { menus.push_back(waiting ? L"inside the wait" : L"outside"); };
  std::thread shell([&] {
    if (!m_source.device->WaitForCall("fault", kTestWaitMs)) return;
    waiting = true;
    DWORD_PTR result = 0;
    answered = SendMessageTimeoutW(frame, WM_TRAY_NOTIFY, kTrayIconId, WM_RBUTTONUP, SMTO_BLOCK,
                                   kDeviceSessionCallLimitMs, &result) != 0;
  });
  gui_test::Prompts().messageAnswers.push_back(IDYES);
  MenuAnswers() = {ID_DELETE_FROM_DEVICE, 0};
  RightClick(0);
  waiting = false;
  shell.join();
  m_link->SetCallWaiter(nullptr);
  EXPECT_EQ(answered, 1) << "the tray callback was not answered during the wait";
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(), kDeleteQuestion + kNoAnswer);
  // Put off, not lost.
  EXPECT_TRUE(gui_test::PumpUntil([&] { return MenusSeen().size() == 2; }));
  ASSERT_EQ(MenusSeen().size(), 2u);
  EXPECT_EQ(MenusSeen()[0].id, UINT(IDR_SYNCED_FILE_MENU));
  EXPECT_EQ(MenusSeen()[1].id, UINT(IDR_TRAY_MENU));
  EXPECT_EQ(menus, (std::vector<std::wstring>{L"outside", L"outside"}));
  m_source.device->ClearFaults();
  ASSERT_TRUE(m_source.device->WaitForCall("CeRapiUninit", kTestWaitMs));
  EXPECT_EQ(DeviceContent(u"\\Backups\\Both.qorbkp"), BackupBytes());
}

// Delete From Device compares the whole backup behind the wait dialog: over
// the disabled frame it shows its text and how far the comparison got (the
// third block of five waits on the device), and Cancel refuses the delete
// and tells it; left alone, the equal backup is deleted from the device.
TEST_F(ShellPanelsTest, DeleteFromDeviceShowsTheComparisonAndHonoursCancel) {
  const std::string bytes = BigBackupBytes();
  ASSERT_TRUE(ShowBigCopiedBackup(bytes));
  const HWND frame = m_frame->GetHwnd();
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel);
    m_source.device->ArmGate("g");
    Fixture("fault gate gate=g block=3");
    LRESULT percent = -1;
    std::wstring text;
    bool frameEnabled = true;
    gui_test::RunScript({[&] {
      CDeviceWaitDialog* wait = CDeviceWaitDialog::GetActive();
      if (!wait || !wait->GetHwnd() || !m_source.device->WaitGateHeld("g", 0)) return false;
      const HWND dialog = wait->GetHwnd();
      percent = SendDlgItemMessageW(dialog, IDC_WAIT_PROGRESS, PBM_GETPOS, 0, 0);
      if (percent != 43 || !IsWindowVisible(dialog)) return false;
      text = gui_test::WindowText(GetDlgItem(dialog, IDC_WAIT_TEXT));
      frameEnabled = IsWindowEnabled(frame) != FALSE;
      if (cancel) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     LPARAM(GetDlgItem(dialog, IDCANCEL)));
      }
      m_source.device->ReleaseGate("g");
      return true;
    }});
    gui_test::Prompts().ClearMessages();
    gui_test::Prompts().messageAnswers.push_back(IDYES);
    MenuAnswers().push_back(ID_DELETE_FROM_DEVICE);
    RightClick(0);
    EXPECT_TRUE(gui_test::ScriptDone());
    gui_test::StopScript();
    EXPECT_EQ(percent, 43);
    EXPECT_EQ(text, L"Comparing the backup on the device with its copy on the desktop...");
    EXPECT_FALSE(frameEnabled);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_EQ(CDeviceWaitDialog::GetActive(), nullptr);
    SSimFindData entry;
    if (cancel) {
      EXPECT_EQ(gui_test::Prompts().JoinedMessages(), kDeleteQuestion + kCancelledComparison);
      EXPECT_EQ(DeviceContent(u"\\Backups\\Big.qorbkp"), bytes);
      EXPECT_EQ(Cell(0, 2), L"Synchronized");
    } else {
      EXPECT_EQ(gui_test::Prompts().JoinedMessages(), kDeleteQuestion);
      EXPECT_NE(m_source.device->Stat(u"\\Backups\\Big.qorbkp", &entry), kSimOk);
      EXPECT_EQ(Cell(0, 2), L"Desktop");
    }
  }
}

// The program asked to end during the comparison: the command stops
// without deleting, and the quit message is there for the program's loop.
TEST_F(ShellPanelsTest, DeleteFromDeviceKeepsTheQuitMessage) {
  const std::string bytes = BigBackupBytes();
  ASSERT_TRUE(ShowBigCopiedBackup(bytes));
  m_source.device->ArmGate("g");
  Fixture("fault gate gate=g block=2");
  const auto postQuit = [&] {
    if (!CDeviceWaitDialog::GetActive() || !m_source.device->WaitGateHeld("g", 0)) return false;
    PostQuitMessage(7);
    return true;
  };
  // The loop has taken the quit message: the command hears of it.
  const auto release = [&] {
    if (!CDeviceWaitDialog::GetActive()->IsCompareCancelled()) return false;
    m_source.device->ReleaseGate("g");
    return true;
  };
  gui_test::RunScript({postQuit, release});
  gui_test::Prompts().messageAnswers.push_back(IDYES);
  MenuAnswers().push_back(ID_DELETE_FROM_DEVICE);
  RightClick(0);
  EXPECT_TRUE(gui_test::ScriptDone());
  gui_test::StopScript();
  MSG quit{};
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, WPARAM(7));
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(), kDeleteQuestion + kCancelledComparison);
  EXPECT_EQ(DeviceContent(u"\\Backups\\Big.qorbkp"), bytes);
  EXPECT_EQ(Cell(0, 2), L"Synchronized");
}

TEST_F(ShellPanelsTest, ConnectedDeviceShowsItsNameAndAsksToBeConfigured) {
  Fixture("device name=\"Ann's Phone\" id={A1B2C3D4-0000-4000-8000-000000000007}\n"
          "reg HKLM \"Software\\Velmora\\Qor Backup\" InstallDir sz \"\\Program Files\\Qor Backup\"");
  ASSERT_TRUE(MakeFrame());
  ASSERT_TRUE(m_engine->StartSyncThread());
  m_engine->OnConnected();
  // A device without a record: not configured, the window pops up.
  EXPECT_TRUE(gui_test::PumpUntil([&] {
    return gui_test::WindowText(Status().GetDeviceName().GetHwnd()) == L"Ann's Phone" &&
           Shown(Status().GetConfigureLink()) && IsWindowVisible(m_frame->GetHwnd());
  }));
  EXPECT_EQ(m_engine->GetState(), SYNC_STATE_NOT_CONFIGURED);
  EXPECT_FALSE(Shown(Status().GetInstallLink()));
  m_engine->Shutdown();
}

// The file list's commands act on the backup the user chose, wherever the
// list has moved it while the question was up, and on nothing once it is
// gone: three backups, the second chosen, the first removed (both sides,
// pruned) during the question.
class ShellChosenItemTest : public ShellPanelsTest {
 protected:
  void SetUp() override {
    ShellPanelsTest::SetUp();
    AdoptDevice();
    m_folder = m_temp + u"\\Desktop Backups";
    ASSERT_TRUE(CreateDirectoryW(W(m_folder.c_str()), nullptr));
    Fixture("folder \\Backups");
    for (const char16_t* name : kNames) {
      const std::u16string path = m_folder + u"\\" + name;
      const HANDLE file = CreateFileW(W(path.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      CloseHandle(file);
      AddCopiedBackup(name, m_folder);
    }
    ASSERT_TRUE(MakeFrame());
    SetState(SYNC_STATE_SYNCHRONIZED);
  }
  // Right-clicks row, chooses command and answers its question with Yes
  // while drop removes items.
  void ChooseDuringChange(int row, UINT command, const std::vector<int>& drop) {
    gui_test::Prompts().ClearMessages();
    gui_test::Prompts().messageAnswers.push_back(IDYES);
    bool dropped = false;
    gui_test::Prompts().whileMessage = [&](HWND) {
      if (dropped) return;
      dropped = true;
      for (int index : drop) DropItem(index);
      m_engine->SetTestState(SYNC_STATE_SYNCHRONIZED);
      Pump();
    };
    MenuAnswers().push_back(command);
    RightClick(row);
    gui_test::Prompts().whileMessage = nullptr;
    Pump();
  }
  bool OnDesktop(const char16_t* name) {
    return GetFileAttributesW(W((m_folder + u"\\" + name).c_str())) != INVALID_FILE_ATTRIBUTES;
  }
  bool OnDevice(const char16_t* name) {
    SSimFindData entry;
    return m_source.device->Stat(u"\\Backups\\" + std::u16string(name), &entry) == kSimOk;
  }

  static constexpr const char16_t* kNames[] = {u"Backup_1.qorbkp", u"Backup_2.qorbkp", u"Backup_3.qorbkp"};
  std::u16string m_folder;
};

TEST_F(ShellChosenItemTest, DeleteReachesTheChosenBackup) {
  ChooseDuringChange(1, ID_DELETE, {0});
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(), L"Do you want to delete backup file?");
  EXPECT_FALSE(OnDesktop(kNames[1]));
  EXPECT_FALSE(OnDevice(kNames[1]));
  EXPECT_TRUE(OnDesktop(kNames[2]));
  EXPECT_TRUE(OnDevice(kNames[2]));
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(Cell(0, 0), L"Backup_3.qorbkp");
}

TEST_F(ShellChosenItemTest, DeleteFromDeviceReachesTheChosenBackup) {
  ChooseDuringChange(1, ID_DELETE_FROM_DEVICE, {0});
  EXPECT_FALSE(OnDevice(kNames[1]));
  EXPECT_TRUE(OnDevice(kNames[2]));
  EXPECT_TRUE(OnDesktop(kNames[1]));
  EXPECT_EQ(Cell(0, 2), L"Desktop");
  EXPECT_EQ(Cell(1, 2), L"Synchronized");
}

// The chosen backup itself went during the question: nothing is done, and
// the user is told the list has changed.
TEST_F(ShellChosenItemTest, ChosenBackupGoneMeansNothingIsDone) {
  const std::wstring changed =
      L"The list of backups has changed meanwhile. Nothing was done: please choose the backup again.";
  for (UINT command : {ID_DELETE, ID_DELETE_FROM_DEVICE, ID_RESTORE}) {
    SCOPED_TRACE(command);
    ChooseDuringChange(2, command, {2});
    ASSERT_EQ(gui_test::Prompts().messages.size(), 2u);
    EXPECT_EQ(gui_test::Wide(CString(gui_test::Prompts().messages[1].c_str())), changed);
    EXPECT_EQ(gui_test::Prompts().messageTypes[1], UINT(MB_ICONWARNING));
    // Put back as it was for the next command.
    AddItem(kNames[2], int64_t(BackupBytes().size()), int64_t(BackupBytes().size()), m_folder);
  }
  for (const char16_t* name : kNames) {
    EXPECT_TRUE(OnDesktop(name));
    EXPECT_TRUE(OnDevice(name));
  }
  // Unpack asks nothing; its backup goes while the menu is up.
  gui_test::Prompts().ClearMessages();
  ProgramStarts().clear();
  DuringMenu() = [&] { DropItem(1); };
  MenuAnswers().push_back(ID_UNPACK);
  RightClick(1);
  DuringMenu() = nullptr;
  EXPECT_TRUE(ProgramStarts().empty());
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(), changed);
}

// The desktop copy is spoilt, or held by another program so that it cannot
// be read, while the question is up: the device file stays, and the user is
// told which it was.
TEST_F(ShellChosenItemTest, DeleteFromDeviceWithoutAReadableDesktopCopyIsRefused) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held);
    gui_test::Prompts().ClearMessages();
    gui_test::Prompts().messageAnswers.push_back(IDYES);
    gui_test::Prompts().whileMessage = [&](HWND) {
      if (held) {
        m_desktop.failReads = true;
      } else {
        m_desktop.PutFile(m_folder + u"\\" + kNames[1], "cut", 1);
      }
    };
    MenuAnswers().push_back(ID_DELETE_FROM_DEVICE);
    RightClick(held ? 2 : 1);
    gui_test::Prompts().whileMessage = nullptr;
    Pump();
    m_desktop.failReads = false;
    const std::wstring told =
        held ? L"|The backup was not deleted from the device: it could not be compared with its copy on the "
               L"desktop.\nBackup_3.qorbkp could not be read from the desktop folder " +
                   gui_test::Wide(CString(m_folder.c_str())) + L".\nThe fake desktop failed."
             : L"|The backup was not deleted from the device: the desktop has no finished copy of it, and it "
               L"would be lost. Please synchronize, then try again.";
    EXPECT_EQ(gui_test::Prompts().JoinedMessages(), L"Do you want to delete backup file?" + told);
  }
  EXPECT_TRUE(OnDevice(kNames[1]));
  EXPECT_TRUE(OnDevice(kNames[2]));
}

// Another phone, with backups of the same paths, is swapped in while the
// question is up (before its notice is handled): nothing is deleted on
// either phone or the desktop, and the user is told.
TEST_F(ShellChosenItemTest, AnotherPhoneSwappedInMeansNothingIsDone) {
  std::string error;
  const std::shared_ptr<CSimDevice> first = m_source.device;
  const std::shared_ptr<CSimDevice> second = CSimDevice::Create(m_temp + u"\\second", &error);
  ASSERT_TRUE(second) << error;
  ASSERT_TRUE(RunSimScript(*second, "device id={A1B2C3D4-0000-4000-8000-0000000000BB}\nfolder \\Backups", &error))
      << error;
  m_source.device = second;
  for (const char16_t* name : kNames) PutDeviceFile(u"\\Backups", name, "other phone", Time("2009-01-01T10:00:00"));
  const std::wstring gone =
      L"The device of this backup is no longer the one connected. Nothing was done: please choose the backup "
      L"again.";
  for (UINT command : {ID_DELETE, ID_DELETE_FROM_DEVICE}) {
    SCOPED_TRACE(command);
    m_source.device = first;
    gui_test::Prompts().ClearMessages();
    gui_test::Prompts().messageAnswers.push_back(IDYES);
    gui_test::Prompts().whileMessage = [&](HWND) { m_source.device = second; };
    MenuAnswers().push_back(command);
    RightClick(1);
    gui_test::Prompts().whileMessage = nullptr;
    Pump();
    ASSERT_EQ(gui_test::Prompts().messages.size(), 2u);
    EXPECT_EQ(gui_test::Wide(CString(gui_test::Prompts().messages[1].c_str())), gone);
  }
  for (const char16_t* name : kNames) {
    EXPECT_TRUE(OnDesktop(name));
    SSimFindData entry;
    EXPECT_EQ(first->Stat(u"\\Backups\\" + std::u16string(name), &entry), kSimOk);
    EXPECT_EQ(second->Stat(u"\\Backups\\" + std::u16string(name), &entry), kSimOk);
  }
  m_source.device = first;
}

// Unpack starts the viewer with the chosen backup, also when the rows have
// moved while the menu was up.
TEST_F(ShellChosenItemTest, UnpackOpensTheChosenBackup) {
  DuringMenu() = [&] { DropItem(0); };
  MenuAnswers().push_back(ID_UNPACK);
  RightClick(1);
  DuringMenu() = nullptr;
  ASSERT_EQ(ProgramStarts().size(), 1u);
  EXPECT_EQ(ProgramStarts()[0].second,
            L"\"" + gui_test::Wide(CString((m_folder + u"\\Backup_2.qorbkp").c_str())) + L"\"");
}

// The viewer started for real (ShellExecuteW) from the install folder the
// program reads, HKLM "SOFTWARE\\Velmora\\Qor Backup" InstallDir: there a
// stand-in QorBackupUnpack.exe records how it was started. Machine-wide
// state: this suite runs as its own ctest entry under the prefix's lock.
class ShellViewerTest : public ShellPanelsTest {
 protected:
  static constexpr wchar_t kKey[] = L"SOFTWARE\\Velmora\\Qor Backup";

  void SetUp() override {
    ShellPanelsTest::SetUp();
    const std::wstring temp = gui_test::Wide(CString(m_temp.c_str()));
    m_install = temp + L"\\Install Folder";
    m_record = temp + L"\\started.txt";
    ASSERT_TRUE(CreateDirectoryW(m_install.c_str(), nullptr));
    wchar_t standIn[MAX_PATH] = {};
    ASSERT_TRUE(GetEnvironmentVariableW(L"QOR_RECORD_ARGS_EXE", standIn, MAX_PATH));
    ASSERT_TRUE(CopyFileW(standIn, (m_install + L"\\QorBackupUnpack.exe").c_str(), FALSE));
    wchar_t old[MAX_PATH] = {};
    DWORD size = sizeof(old);
    m_hadInstallDir = RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"InstallDir", RRF_RT_REG_SZ, nullptr, old,
                                   &size) == ERROR_SUCCESS;
    m_oldInstallDir = m_hadInstallDir ? old : L"";
    ASSERT_EQ(SetInstallDir(m_install), ERROR_SUCCESS);
    ASSERT_TRUE(SetEnvironmentVariableW(L"QOR_RECORD_ARGS", m_record.c_str()));
    // The real start, not the recording seam.
    SetProgramStartHook(nullptr);
  }
  void TearDown() override {
    if (m_hadInstallDir) {
      SetInstallDir(m_oldInstallDir);
    } else {
      RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"InstallDir");
    }
    SetEnvironmentVariableW(L"QOR_RECORD_ARGS", nullptr);
    ShellPanelsTest::TearDown();
  }
  static LSTATUS SetInstallDir(const std::wstring& folder) {
    return RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"InstallDir", REG_SZ, folder.c_str(),
                           DWORD((folder.size() + 1) * sizeof(wchar_t)));
  }
  // The stand-in's first recorded command line split into arguments; empty
  // when it did not record one within the guard of 30 seconds.
  std::vector<std::wstring> WaitForStart() {
    for (int i = 0; i < 600; ++i) {
      std::string text;
      const HANDLE file = CreateFileW(m_record.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD got = 0;
        if (ReadFile(file, buffer, sizeof(buffer), &got, nullptr)) text.assign(buffer, got);
        CloseHandle(file);
      }
      const size_t end = text.find('\n');
      if (end != std::string::npos) return Arguments(text.substr(0, end));
      Sleep(50);
    }
    return {};
  }
  static std::vector<std::wstring> Arguments(const std::string& line) {
    std::wstring wide(line.size(), L'\0');
    wide.resize(size_t(
        MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), wide.data(), int(wide.size()))));
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::wstring> out(args, args + (args ? count : 0));
    LocalFree(args);
    return out;
  }

  std::wstring m_install;
  std::wstring m_record;
  bool m_hadInstallDir = false;
  std::wstring m_oldInstallDir;
};

TEST_F(ShellViewerTest, DoubleClickStartsTheInstalledViewerWithTheBackup) {
  AddItem(u"2009-01-01 Backup.qorbkp", 10, 10);
  ASSERT_TRUE(MakeFrame());
  DoubleClick(0);
  const std::vector<std::wstring> args = WaitForStart();
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(gui_test::Wide(NormalizeProgramPath(CString(U(args[0].c_str())))),
            gui_test::Wide(NormalizeProgramPath(CString(U((m_install + L"\\QorBackupUnpack.exe").c_str())))));
  // One argument, blanks and all.
  EXPECT_EQ(args[1], L"C:\\My Backups\\2009-01-01 Backup.qorbkp");
  EXPECT_TRUE(gui_test::Prompts().messages.empty());
}

// No viewer in the install folder: the double-click names the program that
// could not be started and the system's reason.
TEST_F(ShellViewerTest, ViewerThatCannotBeStartedIsTold) {
  ASSERT_TRUE(DeleteFileW((m_install + L"\\QorBackupUnpack.exe").c_str()));
  AddItem(u"2009-01-01 Backup.qorbkp", 10, 10);
  ASSERT_TRUE(MakeFrame());
  gui_test::Prompts().ClearMessages();
  DoubleClick(0);
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(),
            m_install + L"\\QorBackupUnpack.exe could not be started.\n" +
                gui_test::Wide(SystemErrorText(ERROR_FILE_NOT_FOUND)));
}

}  // namespace
