#pragma once
// A small but complete backup for the viewer's tests and for tools/viewer:
// files in two folders, a registry key with values under
// HKEY_LOCAL_MACHINE, a database volume file, device facts and, when asked,
// a comment and a password.

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct SSampleBackupOptions {
  std::u16string comment;   // empty: no comment stream
  std::u16string password;  // empty: not encrypted
  uint32_t osMajor = 5;     // device OS major version
  bool itemIndex = true;    // false: no item index streams
  // The bytes of "\cemail.vol" in volume stream 2; empty: none.
  std::vector<uint8_t> cemailVolume;
};

// The whole backup file.
std::vector<uint8_t> BuildSampleBackup(const SSampleBackupOptions& options);

}  // namespace testkit
