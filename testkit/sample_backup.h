#pragma once
// A small but complete backup for the viewer's tests and for tools/viewer:
// files in two folders, registry keys with values under HKEY_LOCAL_MACHINE
// ("Software\Velmora" with the subkey "Counter", named like one of its
// values) and HKEY_CURRENT_USER, device facts and, when asked, a comment,
// a password and the database volume files "\cemail.vol" (messages) and
// "\pim.vol" (PIM data).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

struct SSampleBackupOptions {
  std::u16string comment;   // empty: no comment stream
  // The comment stream's count says more characters than the stream holds
  // (comment must not be empty).
  bool commentDamaged = false;
  std::u16string password;  // empty: not encrypted
  uint32_t osMajor = 5;     // device OS major version
  bool itemIndex = true;    // false: no item index streams
  // The item index streams carry no record positions.
  bool indexWithoutPositions = false;
  // The bytes of "\cemail.vol" in volume stream 2; empty: none.
  std::vector<uint8_t> cemailVolume;
  // The bytes of "\pim.vol" in volume stream 3; empty: none.
  std::vector<uint8_t> pimVolume;
  // The records of both volume files say the device could not read them
  // (complete flag 0).
  bool volumesIncomplete = false;
  // 2 or 3: the record of the volume file in that stream says it holds more
  // bytes than the stream does, so it cannot be read; the item index still
  // names it at its position. 0: none.
  uint32_t unreadableVolumeStream = 0;
  // Further files of "\Windows" (name, bytes), after "startup.ini".
  std::vector<std::pair<std::u16string, std::vector<uint8_t>>> windowsFiles;
  // The item index gives the value "Name" of the key
  // HKEY_CURRENT_USER\ControlPanel\Owner no position.
  bool registryValueWithoutPosition = false;
  // Files of "\Windows" whose records say they are not in the backup (the
  // device could not read them), after windowsFiles.
  std::vector<std::u16string> absentWindowsFiles;
  // Files of "\Windows" that the item index lists but no record holds.
  std::vector<std::u16string> indexedOnlyWindowsFiles;
};

// Sets cemailVolume to BuildStandardSmsVolume() (testkit/sms_fixture.h) and
// pimVolume to the image of StandardPimTables() (testkit/pim_fixture.h).
void UseStandardPimAndMessages(SSampleBackupOptions& options);

// The whole backup file.
std::vector<uint8_t> BuildSampleBackup(const SSampleBackupOptions& options);

}  // namespace testkit
