#pragma once
// Device programs of the simulated device, started by CeCreateProcess and
// run on threads of their own from a script.
//
// The backup program takes the command line `/full_backup "<device path>"`.
// It opens the lock file (the temporary folder + "\QorBackup.lock") with no
// sharing and keeps it open while it works, writes the backup in timed blocks
// (the script's content, by default a pattern that ends with the completion
// marker), and reports through the device registry key
// HKLM "SOFTWARE\Velmora\Qor Backup\ExternalBackup":
//   ok            "StoringFinished" = 1, the lock file closed and deleted,
//                 then "Finished" = 1;
//   error         after half the blocks: "CriticalError" = 1, "ErrorText" =
//                 the script's text, "Finished" = 1;
//   error-silent  the same without "ErrorText";
//   hang          after half the blocks it waits, holding the lock file, until
//                 the programs are stopped;
//   vanish        after half the blocks it ends: the lock file stays behind
//                 (closed), nothing is written to the registry.
// The restore program takes `/external_open "<device path>"`, holds the lock
// file while it runs its blocks, and records the path and whether that file
// ends with the completion marker; ok and error (with the script's text) end
// normally, hang waits as above, vanish leaves the lock file.
// A run ended on its own (CSimDevice::StopProgram) ends as "stopped" and
// leaves what it wrote and its lock file as they were.
// With outcome no-start, CeCreateProcess fails. A program whose command line
// is not of its form ends at once with the result "bad-command-line"; a
// program file without a script starts and ends at once ("exited").

#include <cstdint>
#include <string>

#include "platform/rapi/sim/sim_content.h"

enum class ESimProgramKind { Backup, Restore };
enum class ESimOutcome { Ok, Error, ErrorSilent, Hang, Vanish, NoStart };

struct SSimProgramScript {
  ESimProgramKind kind = ESimProgramKind::Backup;
  ESimOutcome outcome = ESimOutcome::Ok;
  std::u16string errorText;
  // What the backup program writes: by default 256 KiB ending with the marker.
  SSimContent content{SSimContent::EKind::Pattern, {}, 262144, 0, {}, true};
  uint32_t blocks = 4;  // the restore program's blocks; the backup's follow from its size
  uint32_t blockSize = 65536;
  uint32_t delayMs = 0;  // before every block
  std::string gate;      // block gateBlock (1-based) waits until this gate is released
  uint32_t gateBlock = 0;
};

// One run of a device program, as tests and the control channel see it.
struct SSimProgramRun {
  uint32_t id = 0;
  std::u16string program;  // the application name CeCreateProcess was given
  std::u16string commandLine;
  std::u16string targetPath;     // the path of the command line
  bool targetHasMarker = false;  // restore: the file ended with the completion marker at the start
  bool running = true;
  bool stopRequested = false;  // CSimDevice::StopProgram ends this run
  std::u16string message;      // the error text of an "error" run
  std::string result;          // while running "running"; then "ok", "error", "hang" (stopped), "vanish",
                               // "bad-command-line", "exited", "no-lock" (the lock file was held), "stopped"
};

// The registry key of the desktop-started backup, and the lock file's name.
inline constexpr char16_t kSimExternalBackupKey[] = u"SOFTWARE\\Velmora\\Qor Backup\\ExternalBackup";
inline constexpr char16_t kSimLockFileName[] = u"QorBackup.lock";

// Parses `switchText "path"` exactly (one space, the quotes around the whole
// rest). False for any other form.
bool ParseProgramCommandLine(const std::u16string& commandLine, const char16_t* switchText,
                             std::u16string* path);
