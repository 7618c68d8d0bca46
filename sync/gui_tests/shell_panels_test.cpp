// The status panel's texts, links and buttons per state, and the file list:
// its rows, its context menu's rules, and the viewer started with a backup.

#include <gtest/gtest.h>

#include "resources/sync/resource.h"
#include "sync/gui_tests/shell_test_util.h"
#include "sync/sync_engine.h"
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
  void DoubleClick(int row) { Click(row, NM_DBLCLK); }
};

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

TEST_F(ShellPanelsTest, ErrorTextAndRestoreResults) {
  ASSERT_TRUE(MakeFrame());
  const HWND panel = Status().GetHwnd();
  const wchar_t error[] = L"Storage card full";
  auto* text = static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, sizeof(error)));
  ASSERT_NE(text, nullptr);
  CopyMemory(text, error, sizeof(error));
  SendMessageW(panel, WM_SYNC_ERROR_TEXT, 0, LPARAM(text));
  SendMessageW(panel, WM_SYNC_ERROR_TEXT, 0, 0);
  for (WPARAM result : {1, 2, 3, 4}) SendMessageW(panel, WM_SYNC_RESTORE_RESULT, result, 7);
  EXPECT_EQ(Messages().Joined(),
            L"Unable to finish backup due to following error:\nStorage card full|"
            L"Please follow instructions on screen of your mobile device.|Failed to start restore.|"
            L"Unable to copy backup file to device.");
  EXPECT_EQ(Messages().Types(), L"10,40,30,30");
  EXPECT_EQ(Messages().owners[0], panel);
}

TEST_F(ShellPanelsTest, FileListRowsFollowTheEngine) {
  AddItem(u"2009-01-01 Backup.qorbkp", 1023, 1023);
  AddItem(u"Device Only.qorbkp", -1, 1048576);
  AddItem(u"Desktop Only.qorbkp", 1536, -1);
  ASSERT_TRUE(MakeFrame());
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
  ASSERT_TRUE(MakeFrame());
  struct SCase {
    int row;
    int state;
    bool unpack, restore, del, delDevice;
  };
  const SCase cases[] = {
      {0, SYNC_STATE_SYNCHRONIZED, true, true, true, true},
      {0, SYNC_STATE_PREPARING, true, false, true, true},
      {0, SYNC_STATE_SYNCHRONIZING, true, false, true, true},
      {1, SYNC_STATE_NO_REMOTE_FOLDER, false, true, false, true},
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

  // Restore asks first; No leaves the engine alone.
  SetState(SYNC_STATE_SYNCHRONIZED);
  Messages().Reset();
  Messages().answers.push_back(IDNO);
  MenuAnswers().push_back(ID_RESTORE);
  RightClick(0);
  EXPECT_EQ(Messages().Joined(), L"Do you want to restore from backup file now?");
}

TEST_F(ShellPanelsTest, DeletesAskFirstAndTellFailures) {
  Fixture("folder \\Backups");
  PutDeviceFile(u"\\Backups", u"Both.qorbkp", "device bytes", Time("2009-01-01T10:00:00"));
  AddItem(u"Both.qorbkp", 10, 12);
  AddItem(u"Missing.qorbkp", 10, -1);
  ASSERT_TRUE(MakeFrame());
  SetState(SYNC_STATE_SYNCHRONIZED);

  // No keeps the file.
  Messages().answers.push_back(IDNO);
  MenuAnswers().push_back(ID_DELETE_FROM_DEVICE);
  RightClick(0);
  EXPECT_EQ(Messages().Joined(), L"Do you want to delete backup file?");
  EXPECT_EQ(DeviceContent(u"\\Backups\\Both.qorbkp"), "device bytes");

  // Yes deletes only the device file; the row keeps its desktop file.
  Messages().Reset();
  Messages().answers.push_back(IDYES);
  MenuAnswers().push_back(ID_DELETE_FROM_DEVICE);
  RightClick(0);
  EXPECT_EQ(Messages().Joined(), L"Do you want to delete backup file?");
  SSimFindData entry;
  EXPECT_NE(m_source.device->Stat(u"\\Backups\\Both.qorbkp", &entry), kSimOk);
  EXPECT_EQ(Cell(0, 2), L"Desktop");

  // A desktop file that cannot be deleted is told.
  Messages().Reset();
  Messages().answers.push_back(IDYES);
  MenuAnswers().push_back(ID_DELETE);
  RightClick(1);
  EXPECT_EQ(Messages().Joined(), L"Do you want to delete backup file?|Failed to delete file.");
  EXPECT_EQ(Messages().types.back(), UINT(MB_ICONWARNING));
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

}  // namespace
