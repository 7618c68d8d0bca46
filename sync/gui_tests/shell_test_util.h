#pragma once
// The tray program's window tests: a sync engine over the simulated device
// (no sync thread: the test sets its states), the frame made over it, the
// tray icon's calls and the program starts recorded, and the pop-up menus
// answered with their items' states read back.

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sync/gui_tests/dialog_test_util.h"
#include "sync/tests/memory_store.h"
#include "sync/win32/main_frame.h"
#include "sync/win32/sync_manager.h"
#include "sync/win32/sync_shell.h"

// The engine with its states set by the test.
class CTestSyncManager : public CSyncManager {
 public:
  using CSyncManager::CSyncManager;
  // Changes the state as the sync thread would; the listeners hear it.
  void SetTestState(int state) { ForceState(state); }
};

// The engine's settings host, with the sync-thread messages posted through
// it recorded in order (the windows post every request this way).
class CRecordingSettingsHost : public CSyncManagerSettingsHost {
 public:
  using CSyncManagerSettingsHost::CSyncManagerSettingsHost;
  void PostSyncMessage(uint32_t message) override {
    posted.push_back(message);
    CSyncManagerSettingsHost::PostSyncMessage(message);
  }
  std::vector<uint32_t> posted;
};

// One Shell_NotifyIconW call.
struct STrayCall {
  DWORD message = 0;
  NOTIFYICONDATAW data{};
};
std::vector<STrayCall>& TrayCalls();
// Called inside each recorded tray call, after it was recorded (as the shell
// may call the icon's window back from inside Shell_NotifyIconW).
std::function<void(const STrayCall&)>& DuringTrayCall();

// One pop-up menu as it would have been tracked: its id, its items' ids
// and texts and whether each was enabled, and its default item.
struct SMenuSeen {
  UINT id = 0;
  std::vector<UINT> items;
  std::vector<bool> enabled;
  UINT defaultItem = 0;
  bool Has(UINT command) const;
  bool IsEnabled(UINT command) const;
};
std::vector<SMenuSeen>& MenusSeen();
// The commands the next menus answer with, front first (0: none).
std::vector<UINT>& MenuAnswers();
// Called inside each recorded menu, while it would be up (before it answers).
std::function<void()>& DuringMenu();

// Every program start: program and parameters.
std::vector<std::pair<std::wstring, std::wstring>>& ProgramStarts();
// When not empty, every recorded start fails with this reason.
std::wstring& ProgramStartFailure();

// The settings dialog as a command ran it: its caption and owner (empty and
// null when no dialog came).
struct SSettingsDialogSeen {
  std::wstring caption;
  HWND owner = nullptr;
};

class ShellTestBase : public DialogTestBase {
 protected:
  // Sends window WM_COMMAND with command and closes the settings dialog it
  // runs with button.
  static SSettingsDialogSeen RunSettingsDialog(HWND window, UINT command, int button);
  void SetUp() override;
  void TearDown() override;

  // Makes the frame (not shown); false when it cannot be made.
  bool MakeFrame();
  // Sets the engine's state and handles what the windows were posted.
  void SetState(int state);
  // Adds an item with a desktop file (size desktopSize) in desktopFolder
  // and/or a device file (size deviceSize) in \Backups; a negative size: no
  // such file. Files of one size are known as copy and device file. The
  // engine owns the records.
  void AddItem(const std::u16string& name, int64_t desktopSize, int64_t deviceSize,
               const std::u16string& desktopFolder = u"C:\\My Backups");
  // The engine reads the simulated device as on its connection notice (not
  // configured: state 5); the items added after are that device's, as the
  // file list's commands need.
  void AdoptDevice();
  // Removes item index from the engine's lists, as a scan's pruning would.
  void DropItem(int index);
  // Handles the messages waiting for this thread.
  static void Pump();

  CMemoryStore m_store;
  std::unique_ptr<CTestSyncManager> m_engine;
  std::unique_ptr<CRecordingSettingsHost> m_host;
  std::unique_ptr<SSyncShell> m_shell;
  std::unique_ptr<CMainFrame> m_frame;
};
