// The windows' view of the engine and the shell's seams.

#include "sync/win32/sync_shell.h"

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/ui_hooks.h"
#include "resources/sync/strings.h"
#include "sync/win32/desktop_files_win32.h"
#include "sync/win32/known_device_registry.h"
#include "sync/win32/rapi_manager.h"
#include "sync/win32/sync_manager.h"

// Binds the program's windows to one engine and lets two shell calls be answered by replaceable
// functions. The settings host forwards the lock, the current device, the state and posted
// messages to the manager it was given, so they all concern the same engine. Tray calls and
// program starts look at a process-wide hook first and reach the system only when it is null. A
// failed start becomes a system error number, then that error's words, and can end in a message
// box.
CSyncManagerSettingsHost::CSyncManagerSettingsHost(CSyncManager& manager, IKnownDeviceStore& store)
    : m_manager(manager), m_store(store) {}

CJyxLock& CSyncManagerSettingsHost::GetSettingsLock() {
  return m_manager.GetLock();
}

// Hold GetSettingsLock while fetching and using this pointer; the engine's record is shared with
// the sync thread.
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
  // Both objects are made once, on the first call; the host comes first because the shell keeps a
  // reference to it.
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

// The shell's own numbers clash with the system's: 31 is SE_ERR_NOASSOC here but ERROR_GEN_FAILURE
// to the system. A 5 passes through unchanged as ERROR_ACCESS_DENIED.
DWORD ShellExecuteError(INT_PTR result) {
  switch (result) {
    // As a system error 0 means success, so its words would contradict the failure.
    case 0:
      return ERROR_OUTOFMEMORY;
    case SE_ERR_SHARE:
      return ERROR_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
      return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
      return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND:
      return ERROR_DLL_NOT_FOUND;
    default:
      // The others (file or path not found, access denied, out of memory,
      // bad format) are the system's own numbers.
      return DWORD(result);
  }
}

SProgramStart StartProgram(const CString& program, const CString& parameters) {
  if (g_startHook) return g_startHook(program, parameters);
  const INT_PTR result = INT_PTR(
      ShellExecuteW(nullptr, L"open", W(program), parameters.IsEmpty() ? nullptr : W(parameters), nullptr, SW_SHOW));
  SProgramStart start;
  start.started = result > 32;
  if (!start.started) start.reason = SystemErrorText(ShellExecuteError(result));
  return start;
}

bool StartProgramOrTell(HWND owner, const CString& program, const CString& parameters) {
  const SProgramStart start = StartProgram(program, parameters);
  if (start.started) return true;
  CString text;
  // When the text cannot be formatted, the bare program name still tells the user what failed.
  if (!text.Format(LoadLocalizedString(IDS_PROGRAM_NOT_STARTED), program.GetString())) text = program;
  if (!start.reason.IsEmpty()) text += u"\n" + start.reason;
  ShowMessageBox(owner, text, LoadLocalizedString(IDS_APP_TITLE), MB_OK | MB_ICONERROR);
  return false;
}
