// The holder's default answer for a reference to one device.

#include "sync/device_session.h"

std::unique_ptr<IDeviceRef> IDeviceSource::TakeDeviceRefOf(const SJyxGuid&, bool* connected, bool* known) {
  *connected = false;
  *known = false;
  return nullptr;
}
