#pragma once
// CDeviceLink: the device operations of the tray program, written against the
// current device's holder (IDeviceSource) and the desktop's files. The Win32
// device link CRAPIManager is one (sync/win32/rapi_manager.h); tests build
// one over a simulated device.
//
// Every operation takes its own reference to the device, opens its own
// session and releases both before it returns, so operations may run on any
// thread at the same time and never use a released device. Each session is
// bounded (CBoundedDeviceCalls::OpenSession): its opening and each of its
// calls is waited for at most the session call limit, so that a device that
// stops answering holds no thread; an operation whose session was given up
// on reports failure as without a device. What an operation needs before
// its session:
//   Held:         a device is held (OpenDeviceSession, RunWithinLimit,
//                 RemoteFileExists, StartFullBackup, StartExternalOpen,
//                 DeleteDeviceFile, the registry operations);
//   Connected:    held, and the connected flag set (GetDeviceInfo,
//                 ScanRemoteFolder);
//   ConnectedNow: connected, and the device reports status 1 at the moment of
//                 the call (IsDeviceConnected, GetDeviceInstallDir,
//                 IsDeviceIdle, DownloadFile, UploadFile).
// Without it an operation reports that there is no device: false, an empty
// or default value, or COPY_NO_DEVICE. Queries never show messages.
//
// The device object's own calls (its connection status, its identity) may
// hang as a session can: each runs on a thread of its own too
// (CBoundedDeviceCalls::AskDevice), waited for at most the call limit on a
// thread whose waiter waits on it (the user-interface thread), else the
// session call limit; a device that does not answer counts as not
// connected.
//
// Everything read from the device (names, texts, sizes) is data: it is never
// used as a format, and strings are read whole.
//
// Which device: a link reaches whichever device is held now; a view made by
// CDeviceOf reaches only the device of one identifier (its holder's
// TakeDeviceRefOf), so that what is done for one device's backups never
// lands on another phone swapped in meanwhile: while another device is
// held, the view's operations report that there is no device.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/string.h"
#include "foundation/sys/sync.h"
#include "sync/desktop_files.h"
#include "sync/device_calls.h"
#include "sync/device_info.h"
#include "sync/device_session.h"
#include "sync/file_lists.h"
#include "sync/link_callbacks.h"
#include "sync/move_aside.h"

enum class EDeviceNeed { Held, Connected, ConnectedNow };

// The product's keys in the device registry (under HKEY_LOCAL_MACHINE).
inline constexpr char16_t kDeviceProductKey[] = u"Software\\Velmora\\Qor Backup";
inline constexpr char16_t kDeviceFullSettingsKey[] = u"Software\\Velmora\\Qor Backup\\FullSettings";
inline constexpr char16_t kDeviceScheduleKey[] = u"Software\\Velmora\\Qor Backup\\ScheduleSettings\\1\\Schedule";
inline constexpr char16_t kDeviceSyncKey[] = u"Software\\Velmora\\Qor Backup\\Sync";
inline constexpr char16_t kDeviceExternalBackupKey[] = u"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup";

// What a device link shares with the views made of it (CDeviceOf): the
// threads of its calls and their settings, and what was learnt of desktop
// volumes.
struct SDeviceLinkShared {
  CDesktopTimeChecks timeChecks;
  CBoundedDeviceCalls calls;
  uint32_t callLimitMs = kDeviceCallLimitMs;
  uint32_t sessionCallLimitMs = kDeviceSessionCallLimitMs;
  IDeviceCallWaiter* callWaiter = nullptr;
};

class CDeviceLink {
 public:
  // source and desktop must outlive the link.
  CDeviceLink(IDeviceSource& source, IDesktopFiles& desktop)
      : m_source(source), m_desktop(desktop), m_link(*this), m_own(std::in_place), m_shared(*m_own) {}
  virtual ~CDeviceLink() = default;
  CDeviceLink(const CDeviceLink&) = delete;
  CDeviceLink& operator=(const CDeviceLink&) = delete;

  // A device is held, the flag is set, and it reports status 1 now.
  bool IsDeviceConnected();
  // A device is held and the flag is set, whatever its status says now: a
  // device that answered its status once with something else may still be
  // there.
  bool HoldsConnectedDevice();
  // For a view (CDeviceOf): a connected device is held, and it is not the
  // view's (another phone swapped in). False for a link, while no device or
  // the view's own is held, and while the held device does not tell who it
  // is.
  bool HoldsAnotherDevice();
  // The identity from the device object and the facts from the device
  // registry into out. False without a connected device, when the identity
  // cannot be read, or without a session (identity filled then). A device
  // without the product's key gives true with Installed 0; a value that is
  // missing or not of its type leaves its field as it was.
  bool GetDeviceInfo(CDeviceInfo& out);
  // InstallDir from the product's key, or kDefaultDeviceInstallDir.
  CString GetDeviceInstallDir();
  // The install folder joined with the program's file name (not checked).
  CString GetDeviceBackupProgramPath();
  CString GetDeviceRestoreProgramPath();
  // True when no device program holds the lock file: a stale lock file is
  // deleted, and the device is idle when the file is then found missing.
  bool IsDeviceIdle();
  // Starts the backup program with "/full_backup "<devicePath>"" / the
  // restorer with "/external_open "<devicePath>""; not waited for. False
  // without a session, when the program does not start, or when devicePath
  // holds a double quote.
  bool StartFullBackup(const CString& devicePath);
  bool StartExternalOpen(const CString& devicePath);
  // True when a file or folder is at path.
  bool RemoteFileExists(const CString& path);
  // Device registry values under HKEY_LOCAL_MACHINE key. Delete: true when
  // the key opened and the value was deleted. Dword: a REG_DWORD of 4 bytes.
  // String: a REG_SZ or REG_EXPAND_SZ read whole up to its first NUL (out
  // empty on failure).
  bool DeleteDeviceRegValue(const CString& key, const CString& name);
  bool ReadDeviceRegDword(const CString& key, const CString& name, uint32_t& out);
  bool ReadDeviceRegString(const CString& key, const CString& name, CString& out);
  // Deletes a device file through a session of the held device, within the
  // call limit (RunWithinLimit): false after the limit when the device does
  // not answer, and at once without a device or while a call given up on
  // still waits for its device. Any thread.
  bool DeleteDeviceFile(const CString& path);
  // Runs work with a session of the held device on a thread of its own and
  // waits for it at most the call limit (device_calls.h); how the user-
  // interface thread reaches the device, so that a device that hangs cannot
  // freeze a window. NoAnswer also when the device was not reached because
  // a call given up on still waits for it. Any thread.
  EDeviceAnswer RunWithinLimit(DeviceWork work);
  // Whether a call given up on (a session's too) still waits for its device
  // on a thread of its own: the device has stopped answering, and until it
  // answers again every further call gives up at once (the process ends
  // without waiting for it). Any thread.
  bool HasCallsWaitingForTheDevice() const { return m_shared.calls.HasCallsGivenUp(); }
  // The limit of each call of the operations' sessions
  // (kDeviceSessionCallLimitMs unless set). Before the link is used from
  // other threads.
  void SetSessionCallLimit(uint32_t ms) { m_shared.sessionCallLimitMs = ms; }
  // The limit of RunWithinLimit and DeleteDeviceFile (kDeviceCallLimitMs
  // unless set). Before the link is used from other threads.
  void SetCallLimit(uint32_t ms) { m_shared.callLimitMs = ms; }
  // How the threads it names wait for RunWithinLimit (not owned; null: on
  // the call itself). Before the link is used from other threads.
  void SetCallWaiter(IDeviceCallWaiter* waiter) { m_shared.callWaiter = waiter; }
  // Every device call of the link on the calling thread, without a limit,
  // in place of the link's threads: for fuzz targets over a simulated
  // device that cannot hang (or not yet), which then pay no hand-over
  // between threads per call. While none of the link's operations runs.
  void SetCallsOnCallingThread(bool onCaller) { m_shared.calls.SetRunOnCallingThread(onCaller); }
  // Refreshes the device records from the device folder (folder_scans.h;
  // backups whose names cannot be desktop file names go into *refused when
  // given); false, nothing changed, without a connected device or session.
  bool ScanRemoteFolder(CJyxLock& lock, CRemoteFilesArray& files, const CString& folder,
                        std::vector<CString>* refused = nullptr);
  // The two copies (device_copy.h): their result (ECopyResult), told to
  // callback (may be null) as failures and once at the end.
  int DownloadFile(const CString& devicePath, const CString& desktopPath, int context, ICopyFileCallBack* callback);
  int UploadFile(const CString& desktopPath, const CString& devicePath, int context, ICopyFileCallBack* callback);

  // The system's words for an error number the device gave (the device and
  // the desktop share their error numbers); empty where none are known, as
  // here: the Win32 link gives them (a view gives its link's).
  virtual CString DeviceErrorWords(uint32_t error);
  // What the device said of the last failure of a copy on the calling
  // thread, for the user (DescribeDeviceError); empty when the failure lay
  // elsewhere or the device gave no error. Called from the copy's OnError.
  CString LastCopyDeviceReason();

  // Forgets what was learnt of desktop volumes' creation times.
  void ForgetDesktopTimeChecks() { m_shared.timeChecks.Forget(); }
  IDesktopFiles& GetDesktopFiles() { return m_desktop; }

  // An initialised, bounded session on the current device when need is met,
  // else null; the caller's own, for single operations of its own.
  std::unique_ptr<IDeviceSession> OpenDeviceSession(EDeviceNeed need);

 protected:
  // A view of link (CDeviceOf) that reaches only the device of id. It uses
  // link's call limit, waiter, calls given up on and desktop checks (a
  // view's setters change link's); link must outlive it.
  CDeviceLink(CDeviceLink& link, const SJyxGuid& id);
  // A reference to the current device (to the device of the view's
  // identifier, for a view) when need is met, else null.
  std::shared_ptr<IDeviceRef> TakeDevice(EDeviceNeed need);
  // The device object's status (0 when it does not answer in time) and
  // identity into out (false, out as it was, when it does not answer in
  // time or fails), each within the device-object limit. Any thread.
  int StatusWithinLimit(const std::shared_ptr<IDeviceRef>& device);
  bool IdentityWithinLimit(const std::shared_ptr<IDeviceRef>& device, CDeviceInfo& out);
  // What the link's own threads do around their device calls.
  void SetThreadScope(DeviceThreadScope scope) { m_shared.calls.SetThreadScope(scope); }

 private:
  // A bounded session on device (null without one).
  std::unique_ptr<IBoundedSession> OpenBoundedSession(std::shared_ptr<IDeviceRef> device);
  // The limit of a call into the device object on the calling thread.
  uint32_t DeviceObjectLimitMs();
  // The reference of the view's device when the holder knows which device
  // it holds, else the device held once it tells the view's identifier.
  std::shared_ptr<IDeviceRef> TakeViewDevice(bool* connected);
  bool StartProgram(const CString& program, const char16_t* sw, const CString& devicePath);
  int RunCopy(bool download, const CString& from, const CString& to, int context, ICopyFileCallBack* callback);

  IDeviceSource& m_source;
  IDesktopFiles& m_desktop;
  // This link, or the one a view was made of.
  CDeviceLink& m_link;
  // A link's own; a view has none (no threads of its own either) and uses
  // its link's.
  std::optional<SDeviceLinkShared> m_own;
  SDeviceLinkShared& m_shared;
  bool m_oneDevice = false;  // a view: only the device of m_deviceId
  SJyxGuid m_deviceId;
};

// The device link for the backups of one device: every operation of
// CDeviceLink, but reaching the device only while link holds the device of
// id (another device, or none, counts as no device: false, an empty or
// default value, COPY_NO_DEVICE, EDeviceAnswer::Failed). The engine makes
// one for each command and each worker's run, of the device whose records
// they act on. link must outlive it; the view itself is used by one thread
// at a time, like any object of its own.
class CDeviceOf : public CDeviceLink {
 public:
  CDeviceOf(CDeviceLink& link, const SJyxGuid& id) : CDeviceLink(link, id) {}
};
