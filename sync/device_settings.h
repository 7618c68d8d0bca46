#pragma once
// The settings of the connected device as the settings dialog reads, checks
// and stores them, apart from its window: what it needs of the sync engine
// (ISyncSettingsHost), the default local folder, and the checks of OK in
// their order.
//
// The settings are stored for the device the dialog was opened for, also
// when another device has connected (or the device has gone) while the
// dialog was open: the record of the device now connected is left alone.
//
// Threads: the user-interface thread; the current record is read and written
// only under the engine's lock.

#include <cstdint>

#include "foundation/string.h"
#include "foundation/sys/sync.h"
#include "sync/device_calls.h"
#include "sync/device_info.h"
#include "sync/known_device.h"

// The engine's state while it copies backups, and its two thread messages
// for the settings (WM_APP + 7 and WM_APP + 8).
inline constexpr int kSyncStateSynchronizing = 8;
inline constexpr uint32_t kSyncMessageConfigured = 0x8007;
inline constexpr uint32_t kSyncMessageSettingsChanged = 0x8008;

// What the settings dialog needs of the sync engine; the engine implements
// it, tests give their own.
class ISyncSettingsHost {
 public:
  virtual ~ISyncSettingsHost() = default;
  // The engine's re-entrant lock, which guards the current record.
  virtual CJyxLock& GetSettingsLock() = 0;
  // The record of the connected device; null while there is none. The
  // caller holds the lock.
  virtual CKnownDevice* GetCurrentKnownDevice() = 0;
  // The store behind the engine's records.
  virtual IKnownDeviceStore& GetKnownDeviceStore() = 0;
  // The engine's state, read without the lock.
  virtual int GetSyncState() = 0;
  // Posts message (wParam and lParam 0) to the sync thread; nothing while
  // there is no sync thread.
  virtual void PostSyncMessage(uint32_t message) = 0;
};

// The settings of one device as the dialog shows them.
struct SDeviceSettings {
  bool hasDevice = false;  // false: no device was connected
  CDeviceInfo device;      // the facts of the device the dialog opened for
  bool ignored = false;    // stored as ignored (mode 3)
  CString remoteFolder;
  CString localFolder;
};

// The current device's settings, read under the lock; hasDevice false
// without a current device.
SDeviceSettings ReadDeviceSettings(ISyncSettingsHost& host);

// Stores the choice for opened.device (nothing without one): automatic
// copying sets both folders and mode 4, ignoring sets mode 3 and keeps the
// folders; then the record is saved. The current record is changed when it
// is that device's; otherwise that device's stored record is loaded,
// changed and saved, and the current record stays as it is. Then, when the
// current record was changed and the engine copies (state 8), the engine is
// told kSyncMessageConfigured; in every case kSyncMessageSettingsChanged.
// When the save fails, the record keeps its earlier settings, the engine is
// told nothing, and the failure is the result (the caller tells the user).
SKnownDeviceWrite StoreDeviceSettings(ISyncSettingsHost& host, const SDeviceSettings& opened, bool autoCopy,
                                      const CString& remoteFolder, const CString& localFolder);

// deviceName made into one folder name on the PC: each '\', '/', ':', '*',
// '?', '"', '<', '>', '|' and control character becomes '_', trailing dots
// and spaces go, a reserved device name ("CON", "nul.txt") gets a '_' put
// in front, and an empty result becomes fallback. The result passes
// IsSafePathComponent whenever fallback does.
CString MakeSafeFolderName(const CString& deviceName, const CString& fallback);

// The default local folder of a device: documents\backupsFolder\the device
// name made safe (MakeSafeFolderName).
CString MakeDefaultLocalFolder(const CString& documents, const CString& backupsFolder,
                               const CString& deviceName, const CString& fallback);

// True for a full desktop path: a drive letter, ":" and "\" ("C:\x"), or a
// network path "\\server\share". "x", "C:x" and "\x" are relative.
bool IsFullDesktopPath(const CString& path);

// What the checks of OK need: the device, the desktop folders and the
// user's answers.
class ISettingsChecks {
 public:
  virtual ~ISettingsChecks() = default;
  // Done when path is a device folder, Failed when it is not (or there is
  // no device), NoAnswer when the device did not answer in time.
  virtual EDeviceAnswer CheckRemoteDirectory(const CString& path) = 0;
  // Whether something is at path, and whether it is a folder.
  virtual bool LocalExists(const CString& path, bool* isFolder) = 0;
  // Creates the one folder path (its parent must exist).
  virtual bool CreateLocalFolder(const CString& path) = 0;
  // Tells the user string id (a warning or an error).
  virtual void Tell(uint32_t stringId, bool error) = 0;
  // Asks the question string id; true for Yes.
  virtual bool Ask(uint32_t stringId) = 0;
};

// The checks of OK with automatic copying, in order, each stopping at its
// failure with its message: an empty remote folder (186, a warning), a
// remote folder that is no device folder (156), a device that did not
// answer whether it is one (216: nothing is stored then, and the user may
// try again), a local folder that is no
// full path (201), a missing local folder (question 129; No stops, Yes
// creates it, 130 when that fails), a local path that is no folder (131).
// True when every check passed.
bool CheckAutoCopySettings(const CString& remoteFolder, const CString& localFolder, ISettingsChecks& checks);
