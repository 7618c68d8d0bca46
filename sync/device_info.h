#pragma once
// What the tray program knows of a connected device, and the text form of a
// device identifier (the name of its known-device key).

#include <cstdint>

#include "foundation/guid.h"
#include "foundation/string.h"

// One device's facts: the identity from the Remote API's device information
// and the rest from the product's keys in the device registry. A new record
// has every number zero and every string empty. A plain record: the engine
// keeps it inside its known-device record (known_device.h).
struct CDeviceInfo {
  SJyxGuid DeviceId;
  uint32_t VersionMajor = 0;  // device OS version
  uint32_t VersionMinor = 0;
  CString Name;
  CString Platform;
  int Installed = 0;  // 1 when the product's key opens in the device registry
  CString InstallDir;
  CString Version;
  uint8_t LastBackupDate[8] = {};  // kept as the device program stored it
  CString Folder;                   // folder of full backups
  int ScheduleEnabled = 0;          // 1 when schedule 1 is switched on
  CString Directory;                // folder of scheduled backups
  CString SyncFolder;
};

// The registry form of a device identifier: "{", 8-4-4-4-12 upper-case
// hexadecimal digits, "}" (38 characters, as StringFromCLSID writes it).
// Empty only when memory runs out.
CString GuidToString(const SJyxGuid& guid);
