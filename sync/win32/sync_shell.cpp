// The windows' view of the engine and the shell's seams.

#include "sync/win32/sync_shell.h"

#include "foundation/sys/win32/wide.h"
#include "sync/win32/known_device_registry.h"
#include "sync/win32/rapi_manager.h"
#include "sync/win32/sync_manager.h"

CSyncManagerSettingsHost::CSyncManagerSettingsHost(CSyncManager& manager, IKnownDeviceStore& store)
    : m_manager(manager), m_store(store) {}

CJyxLock& CSyncManagerSettingsHost::GetSettingsLock() {
  return m_manager.GetLock();
}

CKnownDevice* CSyncManagerSettingsHost::GetCurrentKnownDevice() {
  return m_manager.GetCurrentDevice();
}

int CSyncManagerSettingsHost::GetSyncState() {
  return m_manager.GetState();
}

void CSyncManagerSettingsHost::PostSyncMessage(uint32_t message) {
  m_manager.PostToSyncThread(UINT(message));
}

SSyncShell& GetProgramSyncShell() {
  static CSyncManagerSettingsHost host(GetSyncManager(), GetRegistryKnownDeviceStore());
  static SSyncShell shell{GetSyncManager(), GetRAPIManager(), host};
  return shell;
}

namespace {

TrayNotifyHook g_trayHook = nullptr;
ProgramStartHook g_startHook = nullptr;

}  // namespace

void SetTrayNotifyHook(TrayNotifyHook hook) {
  g_trayHook = hook;
}

BOOL NotifyTrayIcon(DWORD message, NOTIFYICONDATAW* data) {
  if (g_trayHook) return g_trayHook(message, *data);
  return Shell_NotifyIconW(message, data);
}

void SetProgramStartHook(ProgramStartHook hook) {
  g_startHook = hook;
}

void StartProgram(const CString& program, const CString& parameters) {
  if (g_startHook) {
    g_startHook(program, parameters);
    return;
  }
  ShellExecuteW(nullptr, L"open", W(program), parameters.IsEmpty() ? nullptr : W(parameters), nullptr, SW_SHOW);
}
