#pragma once
// The setup's program-wide state: the configuration record, the default
// folder of the desktop part, the language start-up chose, and what the
// wizard's pages learnt and the user chose. Written on the user-interface
// thread by start-up and the pages; a worker thread reads it only while
// the page that started it keeps the others from changing it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "setup/download_list.h"
#include "setup/install_outcome.h"
#include "setup/setup_config.h"

struct SSetupState {
  SSetupConfig config;
  // The program-files folder, "\Velmora\" and the product name, without a
  // final backslash; the installation-folder page may change it.
  std::u16string DesktopInstallFolder;
  // The chosen language code; empty when none was chosen. A code from the
  // switch that the build lacks is kept.
  std::u16string SelectedLanguageCode;
  // FILE ids of the chosen language's welcome text and licence agreement;
  // 0 when none was chosen (the pages then take FILE 113 and 112).
  uint32_t SelectedWelcomeFileId = 0;
  uint32_t SelectedEulaFileId = 0;
  // Entries the language dialog offered; 0 when it did not run.
  int OfferedLanguageCount = 0;

  // The device's screen in pixels; 0 x 0 until the licence page reads it.
  int32_t DeviceScreenWidth = 0;
  int32_t DeviceScreenHeight = 0;
  // The installation-folder page's choices.
  bool DesktopShortcut = true;
  bool StartMenuFolder = true;
  bool DesktopPartSkipped = false;  // "Install %s" was unticked
  // The download list: built by the downloading page, written by its
  // thread (file names, items dropped) while the page is active, read by
  // the installation; emptied when it is built again or the connection is
  // given up.
  std::vector<SDownloadItem> Downloads;
  // Chosen items the setup could not install although the user did not
  // drop them (a download refused or whose thread could not start), each
  // told when it happened; the installation's outcome counts them.
  size_t ChoicesNotInstalled = 0;
  // How the installation ended, onto a device or a phone: the one record
  // of it. kFailed and kPartlyInstalled (the user was told why) make the
  // finish page say so and the program end with a failing exit code.
  EInstallOutcome InstallOutcome = EInstallOutcome::kInstalled;
};

// The process's state.
SSetupState& GetSetupState();
// Back to the state before start-up (start-up calls it first).
void ResetSetupState();
