#pragma once
// The installation thread's steps, in order: the build's custom step (a
// library it carries, run from this run's private folder; one that cannot
// be run is told, and the installation goes on), the desktop
// part's installer (likewise), then the installation onto the device
// (install_device.h). Worker thread.

#include "setup/install_outcome.h"
#include "setup/win32/page_workers.h"

// Runs the steps for request; how it ended (InstallToDevice), not gone
// through when a step failed (the user was told).
SDeviceInstallEnd RunInstallation(const SWorkerRequest& request);
