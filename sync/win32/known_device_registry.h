#pragma once
// The known-device records in the per-user registry, and the forms of the
// known-device operations that use them; the desktop programs' folder.

#include <windows.h>

#include "foundation/string.h"
#include "sync/known_device.h"

inline constexpr wchar_t kKnownDevicesKey[] = L"Software\\Velmora\\Qor Backup\\KnownDevices";

// Records under root\base, one subkey per device (its GuidToString name):
// DeviceId (REG_BINARY, 16 bytes), VersionMajor, VersionMinor (REG_DWORD),
// Name, Platform (REG_SZ), LastSync (REG_BINARY, 8 bytes), Status
// (REG_DWORD), RemoteFolder, LocalFolder (REG_SZ). Strings are written with
// their NUL, also when empty. Reads open the keys with read access; writes
// create them with read and write access and flush them before they report,
// and a write that fails reports the system's words for why.
class CRegistryKnownDeviceStore : public IKnownDeviceStore {
 public:
  // The program's store: HKEY_CURRENT_USER\kKnownDevicesKey. Tests give
  // keys of their own.
  explicit CRegistryKnownDeviceStore(HKEY root = HKEY_CURRENT_USER, const wchar_t* base = kKnownDevicesKey);

  bool ReadDevice(const CString& keyName, SKnownDeviceValues& out) override;
  SKnownDeviceWrite WriteSettings(const CString& keyName, const SKnownDeviceValues& values) override;
  SKnownDeviceWrite WriteIdentity(const CString& keyName, const CDeviceInfo& info) override;
  // Enumerates the subkeys from index 0 until the enumeration ends; a
  // subkey that does not open or has no valid LastSync is skipped.
  void VisitLastSyncs(void (*visit)(uint64_t lastSync, void* context), void* context) override;

 private:
  CString DevicePath(const CString& keyName) const;

  HKEY m_root;
  CString m_base;
};

// The program's store.
CRegistryKnownDeviceStore& GetRegistryKnownDeviceStore();

// GetOrCreateCurrentDevice and GetNewestLastSync on the program's store.
CKnownDevice* GetOrCreateCurrentDevice(const CDeviceInfo& info, CKnownDevice*& holder);
uint64_t GetNewestLastSync();

// The folder of the desktop programs: InstallDir of the machine-wide settings
// key (read with read access), or, when that is empty or missing, the
// Program Files folder itself (made when missing). Callers append "\" and a
// file name.
CString GetDesktopInstallDir();
// The same from the settings key root\subkey (for tests).
CString GetDesktopInstallDirFrom(HKEY root, const wchar_t* subkey);
