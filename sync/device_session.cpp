// The holder's default answer for a reference to one device.

#include "sync/device_session.h"

#include "sync/device_info.h"

std::unique_ptr<IDeviceRef> IDeviceSource::TakeDeviceRefOf(const SJyxGuid& id, bool* connected) {
  std::unique_ptr<IDeviceRef> device = TakeDeviceRef(connected);
  CDeviceInfo identity;
  if (device && device->GetIdentity(identity) && IsEqualGuid(identity.DeviceId, id)) return device;
  *connected = false;
  return nullptr;
}
