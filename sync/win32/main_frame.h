#pragma once
// CMainFrame: the tray program's main window. It lives mostly in the
// notification area: the tray icon with its tip and menu, a small window of
// fixed size with the status panel and, on demand, the file list
// (CQorBackupSyncView), the main menu and the commands. It hears the engine
// as a listener and asks it for work only by posting the sync thread's
// messages.
//
// Closing the window (caption button, Alt+F4, WM_CLOSE from outside) only
// hides it; Exit and the quit message end the program. User-interface
// thread only; the object outlives its window.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "foundation/win32/wnd.h"
#include "sync/sync_engine.h"
#include "sync/win32/sync_shell.h"
#include "sync/win32/sync_view.h"

// The frame's class and the titles a running instance is looked for by.
inline constexpr wchar_t kSyncFrameClassName[] = L"QOR Backup Sync";
inline constexpr const wchar_t* kSyncFrameTitles[] = {L"Qor BackupSync", L"Qor Backup Sync", L"QOR BackupSync",
                                                      L"QOR Backup Sync"};
// The registered messages of another instance, and their names. wParam is
// the sender's process id; the frame acts on them only when that process
// runs this program's .exe (program_instance.h).
inline constexpr wchar_t kActivateMessageName[] = L"QorBackupSyncActivate";
inline constexpr wchar_t kQuitMessageName[] = L"QorBackupSyncQuit";
UINT GetActivateMessage();
UINT GetQuitMessage();

// The frame's own messages.
enum : UINT {
  WM_SYNC_NOTIFY = WM_USER + 201,
  WM_TRAY_NOTIFY = 0x11C2,
  WM_TOGGLE_DETAILS = 0x86B5,
  WM_INSTALL_DEVICE_PROGRAM = 0x86B6,
};
inline constexpr UINT kTrayIconId = 100;
// The client sizes without and with the file list.
inline constexpr int kFrameClientWidth = 390;
inline constexpr int kFrameClientHeight = 190;
inline constexpr int kDetailsHeight = 300;

class CMainFrame : public CJyxWnd, public CSyncEngine::ISyncCallBack {
 public:
  // shell must outlive the frame.
  explicit CMainFrame(SSyncShell& shell);
  ~CMainFrame() override;

  // Registers the class once and creates the hidden window; false when
  // either fails.
  bool Create();
  // Shows and raises a hidden window, hides a shown one.
  void ToggleVisible();
  // Shows or hides the file list (the window grows or shrinks by
  // kDetailsHeight); the new state.
  bool ToggleDetails();

  bool IsShown() const { return m_visible; }
  bool AreDetailsShown() const { return m_detailsShown; }
  CQorBackupSyncView& GetView() { return m_view; }
  // The tray icon's data as last given to the shell.
  const NOTIFYICONDATAW& GetTrayIconData() const { return m_trayIcon; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ISyncCallBack (any thread): only posts to the window.
  void OnStateChanged(int state) override;
  void OnFilesChanged() override {}

 private:
  LRESULT OnCreate();
  void OnDestroy();
  void OnSize();
  void OnGetMinMaxInfo(MINMAXINFO* info) const;
  SIZE GetFrameSize() const;
  void OnInitMenuPopup(HMENU menu) const;
  void OnCommand(UINT id);
  void OnSyncNotify(int state);
  LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
  LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
  void OnTrayNotify(LPARAM lParam);
  bool OnRegisteredMessage(UINT message, WPARAM wParam);
  void ShowTrayMenu();
  void AddTrayIcon();
  void SetTrayTip(const CString& tip);
  void OnBackupNow();
  void OnSyncSettings();
  void OnInstallDeviceProgram();
  void OnAbout();
  void PlaceView();
  void PostToEngine(UINT message);
  // The messages handled only once no device wait runs on this thread.
  static bool IsPutOffDuringDeviceWait(UINT message);

  SSyncShell& m_shell;
  HICON m_icon = nullptr;
  HICON m_trayIconHandle = nullptr;
  bool m_reallyClose = false;
  bool m_detailsShown = false;
  bool m_visible = false;
  UINT m_taskbarCreatedMessage = 0;
  CQorBackupSyncView m_view;
  NOTIFYICONDATAW m_trayIcon{};
};
