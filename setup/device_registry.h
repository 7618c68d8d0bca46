#pragma once
// Writing the installation's values into the device's registry over one
// connected session, whose key calls (the Remote API's on the device)
// stand behind IDeviceRegistry, and the names by which a value the device
// refused is told to the user. Plain logic; the Win32 side
// (win32/install_device.h) connects and supplies the calls.

#include <cstdint>
#include <string>
#include <vector>

#include "setup/install_plan.h"

// The device's registry calls over a connected session.
class IDeviceRegistry {
 public:
  virtual ~IDeviceRegistry() = default;
  // Opens key under the predefined root, making it when missing; false
  // (handle unset) when the device refuses.
  virtual bool CreateKey(uint32_t root, const std::u16string& key, uintptr_t& handle) = 0;
  // Sets value (its name, type and data) under an opened key; false when
  // the device refuses.
  virtual bool SetValue(uintptr_t handle, const CDeviceRegValue& value) = 0;
  virtual void CloseKey(uintptr_t handle) = 0;
};

// Writes values in order, each under its own opened key (closed again).
// The values the device refused, their key or the value itself, in order;
// empty when every value was written.
std::vector<CDeviceRegValue> WriteDeviceValues(const std::vector<CDeviceRegValue>& values,
                                               IDeviceRegistry& registry);

// The values as the user is told them, one a line: the root's short name
// ("HKLM" ...; nothing for an unknown root), the key and the value name,
// joined by backslashes.
std::u16string DescribeDeviceValues(const std::vector<CDeviceRegValue>& values);
