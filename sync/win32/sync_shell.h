#pragma once
// What the tray program's windows work with: the sync engine (state, lock,
// lists, listeners, the status target), the device link (the device-connected test) and the
// settings host (the settings dialog's view of the engine, which also posts
// the sync thread's messages). The program gives them GetSyncManager and
// GetRAPIManager; tests give their own engine over a simulated device.
//
// Also the two seams of the shell that tests answer in-process: the tray
// icon calls and the start of another program.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "foundation/string.h"
#include "sync/device_link.h"
#include "sync/device_settings.h"
#include "sync/win32/sync_manager.h"

struct SSyncShell {
  CSyncManager& engine;
  CDeviceLink& link;
  ISyncSettingsHost& settings;
};

// ISyncSettingsHost over a CSyncManager and its record store.
class CSyncManagerSettingsHost : public ISyncSettingsHost {
 public:
  // manager and store must outlive the host.
  CSyncManagerSettingsHost(CSyncManager& manager, IKnownDeviceStore& store);

  CJyxLock& GetSettingsLock() override;
  CKnownDevice* GetCurrentKnownDevice() override;
  IKnownDeviceStore& GetKnownDeviceStore() override { return m_store; }
  int GetSyncState() override;
  void PostSyncMessage(uint32_t message) override;

 private:
  CSyncManager& m_manager;
  IKnownDeviceStore& m_store;
};

// The program's shell: GetSyncManager, GetRAPIManager and the per-user
// record store.
SSyncShell& GetProgramSyncShell();

// Replaces Shell_NotifyIconW (message NIM_*, the icon's data as it would be
// passed); returns what the call would. Null restores the real call.
using TrayNotifyHook = BOOL (*)(DWORD message, const NOTIFYICONDATAW& data);
void SetTrayNotifyHook(TrayNotifyHook hook);
// Shell_NotifyIconW through the hook.
BOOL NotifyTrayIcon(DWORD message, NOTIFYICONDATAW* data);

// How the start of a program ended: started, or not with the system's
// words for why.
struct SProgramStart {
  bool started = true;
  CString reason;
};

// Replaces the start of program with parameters (ShellExecuteW "open",
// SW_SHOW). Null restores the real start.
using ProgramStartHook = SProgramStart (*)(const CString& program, const CString& parameters);
void SetProgramStartHook(ProgramStartHook hook);
// Starts program with parameters (may be empty) through the hook.
SProgramStart StartProgram(const CString& program, const CString& parameters);
// StartProgram; when the program does not start, a message box over owner
// names it and says why (string IDS_PROGRAM_NOT_STARTED). Whether it
// started.
bool StartProgramOrTell(HWND owner, const CString& program, const CString& parameters);
// The system error that a failed ShellExecuteW result (32 or less) stands
// for, so that its words can be told.
DWORD ShellExecuteError(INT_PTR result);
