#pragma once
// How the installation onto the device or phone ended, for the pages that
// report it: the finish page says "installed successfully" only when
// everything chosen was installed.

#include <cstddef>
#include <cstdint>

enum class EInstallOutcome {
  kInstalled,
  kFailed,
  kNothingInstalled,
  // Installed, but without some items the user chose, which the setup
  // could not install (each was told when it happened).
  kPartlyInstalled,
  // Installed, but the uninstall entry could not be written (told): the
  // product cannot be removed through it.
  kInstalledWithoutUninstallEntry,
  // Installed, but files of it stay on the system's list of deletions at
  // its next start (told): the installation loses them then.
  kInstalledButDeletedAtRestart,
};

// How a Windows Mobile installation thread ended, as it reports it to its
// page (packed into the end message's wParam).
struct SDeviceInstallEnd {
  bool wentThrough = false;           // false: a step failed (told)
  bool uninstallEntryWritten = true;  // false: told; the setup writes it only without a desktop part
  size_t choicesLeftOut = 0;          // chosen components and products it could not install (told)
  bool keptAtRestart = true;          // false: told; Windows may delete its files when it next starts
};

// end as one number and back: bit 0 wentThrough, bit 1 set when the
// uninstall entry was not written, bit 2 set when its files were not kept
// at the next start, the bits above the components left out (as many as
// fit). 1 is an installation that went through with nothing left out.
uintptr_t PackDeviceInstallEnd(const SDeviceInstallEnd& end);
SDeviceInstallEnd UnpackDeviceInstallEnd(uintptr_t packed);

// The outcome of a Windows Mobile installation: kFailed when it did not go
// through; else kInstalledButDeletedAtRestart when its files were not kept
// at the next start, else kInstalledWithoutUninstallEntry when its entry
// could not be written (the lasting harms, so they are what the finish
// page names); else kPartlyInstalled when choicesLeftOut chosen items
// could not be installed; else kInstalled.
EInstallOutcome GetDeviceInstallOutcome(const SDeviceInstallEnd& end, size_t choicesLeftOut);

// Whether the program ends with its failing exit code after outcome: for
// a failed installation, one without some chosen items, one without its
// uninstall entry and one whose files go at the next start.
bool IsFailingOutcome(EInstallOutcome outcome);

// The outcome of a phone installation from the library's result
// (kConnResult*) and the build's Target: 0 installs the package for
// Targets 2 and 3, partly when choicesLeftOut chosen items could not be
// installed; Target 1 opens the phone's file system and installs nothing.
EInstallOutcome GetSymbianInstallOutcome(uint32_t result, int32_t target, size_t choicesLeftOut);

// The string id (strings.h) of the finish page's title for outcome; 0 for
// kInstalled, whose title is the page's own.
uint32_t GetFinishTitleStringId(EInstallOutcome outcome);
