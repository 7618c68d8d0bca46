// Known-device records in the per-user registry.

#include "sync/win32/known_device_registry.h"

#include <shlobj.h>

#include "foundation/guid.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/localizer.h"
#include "foundation/win32/reg_key.h"
#include "sync/win32/desktop_files_win32.h"
#include "sync/win32/rapi_session.h"

// Stores each device's record in a subkey of its own under one base key and reads it back into
// plain values. Settings and identity are written by separate methods into the same subkey, so
// saving one leaves the other's values alone. A write creates the subkey if needed, sets its
// values one after another and turns the key's last result into the outcome. The free functions at
// the end run the shared known-device operations on one store for the whole process, and find the
// desktop programs' folder.
CRegistryKnownDeviceStore::CRegistryKnownDeviceStore(HKEY root, const wchar_t* base) : m_root(root), m_base(U(base)) {}

CString CRegistryKnownDeviceStore::DevicePath(const CString& keyName) const {
  return m_base + u"\\" + keyName;
}

bool CRegistryKnownDeviceStore::ReadDevice(const CString& keyName, SKnownDeviceValues& out) {
  CJyxRegKey key;
  if (!key.Open(m_root, W(DevicePath(keyName)))) return false;
  FILETIME lastSync;
  // The has flags tell a missing value from a stored 0; without LastSync the time is set to 0 as
  // well.
  out.hasLastSync = key.GetFileTime(L"LastSync", &lastSync);
  out.lastSync = out.hasLastSync ? ToFileTime64(lastSync) : 0;
  DWORD status = 0;
  out.hasStatus = key.GetDword(L"Status", status);
  out.status = status;
  out.remoteFolder = key.GetString(L"RemoteFolder");
  out.localFolder = key.GetString(L"LocalFolder");
  return true;
}

namespace {

// The outcome of key's last call: ok, or the system's words for why not.
SKnownDeviceWrite WriteOutcome(const CJyxRegKey& key) {
  SKnownDeviceWrite outcome;
  const LONG result = key.GetLastResult();
  outcome.ok = result == ERROR_SUCCESS;
  if (!outcome.ok) outcome.reason = SystemErrorText(DWORD(result));
  return outcome;
}

}  // namespace

SKnownDeviceWrite CRegistryKnownDeviceStore::WriteSettings(const CString& keyName,
                                                           const SKnownDeviceValues& values) {
  CJyxRegKey key;
  if (!key.Create(m_root, W(DevicePath(keyName)))) return WriteOutcome(key);
  const FILETIME lastSync = ToFileTimeStruct(values.lastSync);
  // The first failure stops the writes and is what the key reports; what is
  // told as stored is flushed to the disk.
  if (key.SetBinary(L"LastSync", &lastSync, sizeof(lastSync)) && key.SetDword(L"Status", values.status) &&
      key.SetString(L"RemoteFolder", W(values.remoteFolder)) && key.SetString(L"LocalFolder", W(values.localFolder))) {
    key.Flush();
  }
  return WriteOutcome(key);
}

SKnownDeviceWrite CRegistryKnownDeviceStore::WriteIdentity(const CString& keyName, const CDeviceInfo& info) {
  CJyxRegKey key;
  if (!key.Create(m_root, W(DevicePath(keyName)))) return WriteOutcome(key);
  uint8_t id[16];
  WriteGuidLe(id, info.DeviceId);
  if (key.SetBinary(L"DeviceId", id, sizeof(id)) && key.SetDword(L"VersionMajor", info.VersionMajor) &&
      key.SetDword(L"VersionMinor", info.VersionMinor) && key.SetString(L"Name", W(info.Name)) &&
      key.SetString(L"Platform", W(info.Platform))) {
    key.Flush();
  }
  return WriteOutcome(key);
}

void CRegistryKnownDeviceStore::VisitLastSyncs(void (*visit)(uint64_t, void*), void* context) {
  CJyxRegKey devices;
  if (!devices.Open(m_root, W(m_base))) return;
  DWORD longest = 0;
  // The longest subkey name is counted without its terminating NUL, hence the + 1 in the loop. If
  // the query fails, MAX_PATH (260) is still enough, since a registry key name has at most 255
  // characters.
  if (RegQueryInfoKeyW(devices.GetHandle(), nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    longest = MAX_PATH;
  }
  CString name;
  // Subkeys are addressed by index, so visit must not add or delete any here: the indexes would
  // shift and a record could be skipped or seen twice.
  for (DWORD index = 0; devices.EnumSubKey(index, name, longest + 1); ++index) {
    CJyxRegKey device;
    FILETIME lastSync;
    if (device.Open(devices.GetHandle(), W(name)) && device.GetFileTime(L"LastSync", &lastSync)) {
      visit(ToFileTime64(lastSync), context);
    }
  }
}

CRegistryKnownDeviceStore& GetRegistryKnownDeviceStore() {
  // Built on the first call, with the constructor's default root and base.
  static CRegistryKnownDeviceStore store;
  return store;
}

CKnownDevice* GetOrCreateCurrentDevice(const CDeviceInfo& info, CKnownDevice*& holder) {
  return GetOrCreateCurrentDevice(info, holder, GetRegistryKnownDeviceStore());
}

uint64_t GetNewestLastSync() {
  return GetNewestLastSync(GetRegistryKnownDeviceStore());
}

CString GetDesktopInstallDirFrom(HKEY root, const wchar_t* subkey) {
  CString folder = ReadLocalizerSettings(root, subkey).installDir;
  if (!folder.IsEmpty()) return folder;
  wchar_t programFiles[MAX_PATH + 1] = {};
  // TRUE makes the folder when it is missing. An empty string comes back only when the setting is
  // empty and this call fails too.
  if (!SHGetSpecialFolderPathW(nullptr, programFiles, CSIDL_PROGRAM_FILES, TRUE)) return CString();
  return CString(U(programFiles));
}

CString GetDesktopInstallDir() {
  return GetDesktopInstallDirFrom(HKEY_LOCAL_MACHINE, kQorSettingsKey);
}
