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
};

// The outcome of a Windows Mobile installation: kFailed when it did not go
// through; else kPartlyInstalled when choicesLeftOut chosen items could
// not be installed; else kInstalled.
EInstallOutcome GetDeviceInstallOutcome(bool wentThrough, size_t choicesLeftOut);

// Whether the program ends with its failing exit code after outcome:
// for a failed installation and for one without some chosen items.
bool IsFailingOutcome(EInstallOutcome outcome);

// The outcome of a phone installation from the library's result
// (kConnResult*) and the build's Target: 0 installs the package for
// Targets 2 and 3, partly when choicesLeftOut chosen items could not be
// installed; Target 1 opens the phone's file system and installs nothing.
EInstallOutcome GetSymbianInstallOutcome(uint32_t result, int32_t target, size_t choicesLeftOut);

// The string id (strings.h) of the finish page's title for outcome; 0 for
// kInstalled, whose title is the page's own.
uint32_t GetFinishTitleStringId(EInstallOutcome outcome);
