// The tray program's frame: class, title, the two sizes, the frame that
// cannot be resized, hiding to the tray, the tray icon's data and tip, the
// tray menu, the pop-up states, Exit, and the quit and activate messages of
// a process that is no other instance.

#include <gtest/gtest.h>

#include "resources/sync/resource.h"
#include "sync/gui_tests/shell_test_util.h"
#include "sync/sync_engine.h"
#include "testkit/win32/gui_test_util.h"

namespace {

class ShellFrameTest : public ShellTestBase {};

SIZE ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

TEST_F(ShellFrameTest, ClassTitleAndTheTwoSizes) {
  ASSERT_TRUE(MakeFrame());
  const HWND frame = m_frame->GetHwnd();
  wchar_t className[64] = {};
  GetClassNameW(frame, className, 64);
  EXPECT_STREQ(className, L"QOR Backup Sync");
  EXPECT_EQ(gui_test::WindowText(frame), L"QOR Backup Sync");
  EXPECT_FALSE(IsWindowVisible(frame));
  EXPECT_FALSE(m_frame->IsShown());
  EXPECT_NE(GetMenu(frame), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(frame, GWL_STYLE) & WS_MAXIMIZEBOX, 0);

  m_frame->ToggleVisible();
  Pump();
  EXPECT_TRUE(IsWindowVisible(frame));
  SIZE client = ClientSize(frame);
  EXPECT_EQ(client.cx, 390);
  EXPECT_EQ(client.cy, 190);
  // The status panel fills it; the file list is hidden.
  CQorBackupSyncView& view = m_frame->GetView();
  EXPECT_TRUE(IsWindowVisible(view.GetStatusPanel().GetHwnd()));
  EXPECT_FALSE(IsWindowVisible(view.GetFilesPanel().GetHwnd()));

  // The details link toggles the file list through the frame.
  EXPECT_EQ(SendMessageW(frame, WM_TOGGLE_DETAILS, 0, 0), 1);
  Pump();
  client = ClientSize(frame);
  EXPECT_EQ(client.cx, 390);
  EXPECT_EQ(client.cy, 490);
  EXPECT_TRUE(IsWindowVisible(view.GetFilesPanel().GetHwnd()));
  RECT list{};
  GetWindowRect(view.GetFilesPanel().GetHwnd(), &list);
  EXPECT_EQ(list.bottom - list.top, 300);

  // Hiding and showing keeps the details.
  m_frame->ToggleVisible();
  m_frame->ToggleVisible();
  Pump();
  EXPECT_EQ(ClientSize(frame).cy, 490);
  EXPECT_EQ(SendMessageW(frame, WM_TOGGLE_DETAILS, 0, 0), 0);
  Pump();
  EXPECT_EQ(ClientSize(frame).cy, 190);

  // The edges are borders, not sizing handles.
  RECT window{};
  GetWindowRect(frame, &window);
  const POINT edges[] = {{window.right - 1, (window.top + window.bottom) / 2},
                         {window.left, (window.top + window.bottom) / 2},
                         {window.right - 1, window.bottom - 1}};
  for (const POINT& edge : edges) {
    EXPECT_EQ(SendMessageW(frame, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)), HTBORDER);
  }
}

TEST_F(ShellFrameTest, MinimizeHidesToTheTrayAndCloseOnlyHides) {
  ASSERT_TRUE(MakeFrame());
  const HWND frame = m_frame->GetHwnd();
  m_frame->ToggleVisible();
  Pump();
  ASSERT_TRUE(IsWindowVisible(frame));
  // The low four bits of the command are the system's own.
  SendMessageW(frame, WM_SYSCOMMAND, SC_MINIMIZE | 2, 0);
  Pump();
  EXPECT_FALSE(IsWindowVisible(frame));
  EXPECT_FALSE(m_frame->IsShown());

  // The activate message from anyone but another instance is dropped: this
  // process runs the frame itself, so naming it proves nothing.
  for (WPARAM sender : {WPARAM(0), WPARAM(GetCurrentProcessId()), WPARAM(0xFFFFFFF0)}) {
    SendMessageW(frame, GetActivateMessage(), sender, 0);
  }
  Pump();
  EXPECT_FALSE(IsWindowVisible(frame));
  EXPECT_FALSE(m_frame->IsShown());

  SendMessageW(frame, WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDBLCLK);
  Pump();
  ASSERT_TRUE(IsWindowVisible(frame));
  SendMessageW(frame, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_FALSE(IsWindowVisible(frame));
}

TEST_F(ShellFrameTest, QuitFromThisProcessIsDroppedAndExitEndsTheProgram) {
  ASSERT_TRUE(MakeFrame());
  const HWND frame = m_frame->GetHwnd();
  for (WPARAM sender : {WPARAM(0), WPARAM(GetCurrentProcessId())}) {
    PostMessageW(frame, GetQuitMessage(), sender, 0);
  }
  Pump();
  ASSERT_TRUE(IsWindow(frame));
  // Exit takes the way the quit message of another instance takes.
  PostMessageW(frame, WM_COMMAND, ID_APP_EXIT, 0);
  bool quit = false;
  EXPECT_TRUE(gui_test::PumpUntil([&] { return !IsWindow(frame); }, &quit));
  // WM_DESTROY took the icon away and posted WM_QUIT.
  ASSERT_FALSE(TrayCalls().empty());
  EXPECT_EQ(TrayCalls().back().message, DWORD(NIM_DELETE));
  MSG msg;
  EXPECT_TRUE(quit || PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(ShellFrameTest, TrayIconDataTipAndTaskbarRestart) {
  ASSERT_TRUE(MakeFrame());
  const HWND frame = m_frame->GetHwnd();
  ASSERT_GE(TrayCalls().size(), 2u);
  const STrayCall& add = TrayCalls()[0];
  EXPECT_EQ(add.message, DWORD(NIM_ADD));
  EXPECT_EQ(add.data.cbSize, DWORD(NOTIFYICONDATAW_V2_SIZE));
  EXPECT_EQ(add.data.hWnd, frame);
  EXPECT_EQ(add.data.uID, 100u);
  EXPECT_EQ(add.data.uFlags, UINT(NIF_MESSAGE | NIF_ICON));
  EXPECT_EQ(add.data.uCallbackMessage, 0x11C2u);
  EXPECT_NE(add.data.hIcon, nullptr);
  EXPECT_EQ(TrayCalls()[1].message, DWORD(NIM_SETVERSION));
  EXPECT_EQ(TrayCalls()[1].data.uVersion, UINT(NOTIFYICON_VERSION));
  EXPECT_EQ(m_frame->GetTrayIconData().uVersion, 0u);

  SetState(SYNC_STATE_SYNCHRONIZED);
  const STrayCall& modify = TrayCalls().back();
  EXPECT_EQ(modify.message, DWORD(NIM_MODIFY));
  EXPECT_TRUE(modify.data.uFlags & NIF_TIP);
  EXPECT_STREQ(modify.data.szTip, L"QOR Backup Sync: Synchronized");

  // Explorer restarted: the icon comes back with its tip.
  TrayCalls().clear();
  SendMessageW(frame, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  ASSERT_FALSE(TrayCalls().empty());
  EXPECT_EQ(TrayCalls()[0].message, DWORD(NIM_ADD));
  EXPECT_STREQ(TrayCalls()[0].data.szTip, L"QOR Backup Sync: Synchronized");
}

TEST_F(ShellFrameTest, CallbackInsideTheIconsAddFindsTheFrameReady) {
  SIZE sizeAtAdd{};
  DuringTrayCall() = [&](const STrayCall& call) {
    if (call.message != NIM_ADD) return;
    RECT client{};
    GetClientRect(call.data.hWnd, &client);
    sizeAtAdd = SIZE{client.right, client.bottom};
    // A right click that the shell delivers while the icon is being added.
    SendMessageW(call.data.hWnd, WM_TRAY_NOTIFY, kTrayIconId, WM_RBUTTONUP);
  };
  ASSERT_TRUE(MakeFrame());
  EXPECT_EQ(sizeAtAdd.cx, 390);
  EXPECT_EQ(sizeAtAdd.cy, 190);
  ASSERT_EQ(MenusSeen().size(), 1u);
  EXPECT_EQ(MenusSeen()[0].id, UINT(IDR_TRAY_MENU));
  EXPECT_TRUE(MenusSeen()[0].Has(ID_SHOW_STATUS));
  // The frame already hears the engine.
  DuringTrayCall() = nullptr;
  SetState(SYNC_STATE_CONNECTING);
  EXPECT_EQ(TrayCalls().back().message, DWORD(NIM_MODIFY));
  EXPECT_STREQ(TrayCalls().back().data.szTip, L"QOR Backup Sync: Connecting...");
}

TEST_F(ShellFrameTest, PopUpStatesShowTheHiddenWindow) {
  ASSERT_TRUE(MakeFrame());
  const HWND frame = m_frame->GetHwnd();
  struct SCase {
    int state;
    bool popsUp;
  };
  const SCase cases[] = {{SYNC_STATE_SYNCHRONIZED, false}, {SYNC_STATE_NOT_CONFIGURED, true},
                         {SYNC_STATE_CONNECTING, false},   {SYNC_STATE_NOT_INSTALLED, true},
                         {SYNC_STATE_NO_DEVICE, false},    {SYNC_STATE_NOT_SYNCED_3_DAYS, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.state);
    if (m_frame->IsShown()) m_frame->ToggleVisible();
    SetState(c.state);
    EXPECT_EQ(IsWindowVisible(frame) != FALSE, c.popsUp);
  }
}

TEST_F(ShellFrameTest, TrayMenuOffersShowOrHideAndBackupOnlyWhenSynchronized) {
  ASSERT_TRUE(MakeFrame());
  const HWND frame = m_frame->GetHwnd();
  SetState(SYNC_STATE_SYNCHRONIZING);
  SendMessageW(frame, WM_TRAY_NOTIFY, kTrayIconId, WM_RBUTTONUP);
  ASSERT_EQ(MenusSeen().size(), 1u);
  const SMenuSeen hidden = MenusSeen()[0];
  EXPECT_EQ(hidden.id, UINT(IDR_TRAY_MENU));
  EXPECT_TRUE(hidden.Has(ID_SHOW_STATUS));
  EXPECT_FALSE(hidden.Has(ID_HIDE_STATUS));
  EXPECT_EQ(hidden.defaultItem, UINT(ID_SHOW_STATUS));
  EXPECT_FALSE(hidden.IsEnabled(ID_BACKUP_NOW));

  SetState(SYNC_STATE_SYNCHRONIZED);
  m_frame->ToggleVisible();
  // The keyboard's selection shows the menu too; its Hide hides the window.
  MenuAnswers().push_back(ID_HIDE_STATUS);
  SendMessageW(frame, WM_TRAY_NOTIFY, kTrayIconId, NIN_KEYSELECT);
  ASSERT_EQ(MenusSeen().size(), 2u);
  const SMenuSeen shown = MenusSeen()[1];
  EXPECT_TRUE(shown.Has(ID_HIDE_STATUS));
  EXPECT_FALSE(shown.Has(ID_SHOW_STATUS));
  EXPECT_EQ(shown.defaultItem, UINT(ID_HIDE_STATUS));
  EXPECT_TRUE(shown.IsEnabled(ID_BACKUP_NOW));
  Pump();
  EXPECT_FALSE(IsWindowVisible(frame));

  // A double click toggles; other mouse events do nothing.
  SendMessageW(frame, WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(m_frame->IsShown());
  SendMessageW(frame, WM_TRAY_NOTIFY, kTrayIconId, WM_MOUSEMOVE);
  EXPECT_TRUE(m_frame->IsShown());
  EXPECT_EQ(MenusSeen().size(), 2u);
}

TEST_F(ShellFrameTest, SyncSettingsOpensTheSettingsDialogOnlyWithADevice) {
  ASSERT_TRUE(MakeFrame());
  const HWND frame = m_frame->GetHwnd();
  const HMENU tools = GetSubMenu(GetMenu(frame), 1);
  ASSERT_NE(tools, nullptr);
  SendMessageW(frame, WM_INITMENUPOPUP, WPARAM(tools), 1);
  EXPECT_FALSE(GetMenuState(tools, ID_SYNC_SETTINGS, MF_BYCOMMAND) & MF_GRAYED);
  m_host->posted.clear();

  // Tools > Sync Settings runs the dialog over the frame; after OK the frame
  // tells the engine once more than the dialog did, after Cancel never.
  for (int button : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(button);
    const SSettingsDialogSeen seen = RunSettingsDialog(frame, ID_SYNC_SETTINGS, button);
    EXPECT_EQ(seen.caption, L"Sync Settings");
    EXPECT_EQ(seen.owner, frame);
  }
  EXPECT_EQ(m_host->posted, (std::vector<uint32_t>{WM_SYNC_SETTINGS_CHANGED, WM_SYNC_SETTINGS_CHANGED}));

  // Without a device the item is grey and the command does nothing.
  m_source.held = false;
  SendMessageW(frame, WM_INITMENUPOPUP, WPARAM(tools), 1);
  EXPECT_TRUE(GetMenuState(tools, ID_SYNC_SETTINGS, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(RunSettingsDialog(frame, ID_SYNC_SETTINGS, IDCANCEL).owner, nullptr);
}

// Backup Now is for the device shown when the user chose it: answered yes,
// the engine is asked for that device's backup; a phone swapped in while
// the question is up gets none, nothing is asked of the engine, and the
// user is told.
TEST_F(ShellFrameTest, BackupNowIsForTheDeviceItWasChosenFor) {
  ASSERT_TRUE(MakeFrame());
  AdoptDevice();
  const HWND frame = m_frame->GetHwnd();
  m_host->posted.clear();
  gui_test::Prompts().messageAnswers.push_back(IDYES);
  SendMessageW(frame, WM_COMMAND, ID_BACKUP_NOW, 0);
  EXPECT_EQ(m_host->posted, (std::vector<uint32_t>{WM_SYNC_BACKUP_NOW}));

  std::string error;
  std::shared_ptr<CSimDevice> second = CSimDevice::Create(m_temp + u"\\second", &error);
  ASSERT_TRUE(second) << error;
  SSimFacts facts = second->Facts();
  facts.id.Data1 ^= 1;
  second->SetFacts(facts);
  const std::shared_ptr<CSimDevice> first = m_source.device;
  m_host->posted.clear();
  gui_test::Prompts().ClearMessages();
  gui_test::Prompts().messageAnswers.push_back(IDYES);
  gui_test::Prompts().whileMessage = [&](HWND) { m_source.device = second; };
  SendMessageW(frame, WM_COMMAND, ID_BACKUP_NOW, 0);
  gui_test::Prompts().whileMessage = nullptr;
  m_source.device = first;
  EXPECT_TRUE(m_host->posted.empty());
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(),
            L"Do you want to start backup now?|The backup was not started: the device it was asked for is no "
            L"longer the one connected. Nothing was done on this device; please try again.");
}

TEST_F(ShellFrameTest, BackupAsksFirstAndAboutShowsTheVersion) {
  ASSERT_TRUE(MakeFrame());
  const HWND frame = m_frame->GetHwnd();
  gui_test::Prompts().messageAnswers.push_back(IDNO);
  SendMessageW(frame, WM_COMMAND, ID_BACKUP_NOW, 0);
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(), L"Do you want to start backup now?");
  EXPECT_EQ(gui_test::Prompts().messageTypes[0], UINT(MB_ICONQUESTION | MB_YESNO));
  EXPECT_EQ(gui_test::Prompts().messageOwners[0], frame);

  HWND about = nullptr;
  HWND focus = nullptr;
  HWND ok = nullptr;
  std::wstring text;
  gui_test::RunScript({FindDialog(IDC_ABOUT_TEXT, &about), [&] {
                         text = gui_test::WindowText(GetDlgItem(about, IDC_ABOUT_TEXT));
                         focus = gui_test::FocusWhenActive(about);
                         ok = GetDlgItem(about, IDOK);
                         PostMessageW(about, WM_COMMAND, IDOK, 0);
                         return true;
                       }});
  SendMessageW(frame, WM_COMMAND, ID_APP_ABOUT, 0);
  EXPECT_NE(text.find(L"Version 2.1.0, Build 3536"), std::wstring::npos) << text;
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(focus, ok);

  // The device setup program of the install folder.
  gui_test::Prompts().ClearMessages();
  SendMessageW(frame, WM_INSTALL_DEVICE_PROGRAM, 0, 0);
  ASSERT_EQ(ProgramStarts().size(), 1u);
  // A copy: the next start adds to the list, which may move its entries.
  const std::wstring program = ProgramStarts()[0].first;
  EXPECT_NE(program.find(L"\\QORBackup2_device_setup.exe"), std::wstring::npos) << program;
  EXPECT_EQ(ProgramStarts()[0].second, L"");
  EXPECT_TRUE(gui_test::Prompts().messages.empty());

  // A setup program that cannot be started is named with the reason.
  ProgramStartFailure() = L"The system cannot find the file specified.";
  SendMessageW(frame, WM_INSTALL_DEVICE_PROGRAM, 0, 0);
  EXPECT_EQ(gui_test::Prompts().JoinedMessages(),
            program + L" could not be started.\nThe system cannot find the file specified.");
  EXPECT_EQ(gui_test::Prompts().JoinedMessageTypes(), L"10");
}

}  // namespace
