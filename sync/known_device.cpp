/*
 * Keeps what is remembered about a device, its mode, folders and last sync, in step with a store
 * keyed by GetKeyName. Construction copies the device's identity and loads the stored values; Save
 * writes settings and identity back. GetMode settles an unknown mode from the store when it is
 * first asked for.
 */
#include "sync/known_device.h"

#include <new>

CKnownDevice::CKnownDevice(const CDeviceInfo& info, IKnownDeviceStore& store) : m_store(store) {
  CopyDeviceInfo(info, *this);
  Load();
}

void CKnownDevice::Load() {
  SKnownDeviceValues values;
  // A device without a record keeps the values its fields already have.
  if (!m_store.ReadDevice(GetKeyName(), values)) return;
  if (values.hasLastSync) LastSync = values.lastSync;
  Mode = values.hasStatus ? int(values.status) : DEVICE_MODE_UNKNOWN;
  RemoteFolder = values.remoteFolder;
  LocalFolder = values.localFolder;
}

SKnownDeviceWrite CKnownDevice::Save() {
  SKnownDeviceValues values;
  values.hasLastSync = true;
  values.lastSync = LastSync;
  values.hasStatus = true;
  values.status = uint32_t(Mode);
  values.remoteFolder = RemoteFolder;
  values.localFolder = LocalFolder;
  const SKnownDeviceWrite settings = m_store.WriteSettings(GetKeyName(), values);
  const SKnownDeviceWrite identity = SaveIdentity();
  // Both writes are tried even if the first fails; the settings failure is the one reported.
  return settings.ok ? identity : settings;
}

SKnownDeviceWrite CKnownDevice::SaveIdentity() {
  return m_store.WriteIdentity(GetKeyName(), *this);
}

int CKnownDevice::GetMode() {
  if (Mode == DEVICE_MODE_IGNORED) return Mode;
  // Returned without changing Mode, so the configured mode shows again once Installed is set.
  if (Installed == 0) return DEVICE_MODE_NOT_INSTALLED;
  if (Mode == DEVICE_MODE_UNKNOWN) {
    // A record without a valid Status was never configured: not a fault of
    // the connection.
    SKnownDeviceValues values;
    const bool stored = m_store.ReadDevice(GetKeyName(), values);
    Mode = stored && values.hasStatus && values.status != 0 ? int(values.status) : DEVICE_MODE_NOT_CONFIGURED;
  }
  return Mode;
}

void CopyDeviceInfo(const CDeviceInfo& source, CKnownDevice& target) {
  // Assigns the base part only; mode, folders and last sync stay.
  static_cast<CDeviceInfo&>(target) = source;
}

CKnownDevice* GetOrCreateCurrentDevice(const CDeviceInfo& info, CKnownDevice*& holder, IKnownDeviceStore& store) {
  if (holder && IsEqualGuid(holder->DeviceId, info.DeviceId)) return holder;
  // Pointers to the previous device become invalid here. If allocation fails, holder and the
  // result are null.
  delete holder;
  holder = new (std::nothrow) CKnownDevice(info, store);
  return holder;
}

namespace {

void KeepNewest(uint64_t lastSync, void* context) {
  uint64_t& newest = *static_cast<uint64_t*>(context);
  if (newest == 0 || lastSync > newest) newest = lastSync;
}

}  // namespace

// Times 5, 9, 3 give 9; no records give 0.
uint64_t GetNewestLastSync(IKnownDeviceStore& store) {
  uint64_t newest = 0;
  store.VisitLastSyncs(KeepNewest, &newest);
  return newest;
}
