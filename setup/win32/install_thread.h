#pragma once
// The installation thread's steps, in order: the build's custom step (a
// library it carries, run from this run's private folder), the desktop
// part's installer (likewise), then the installation onto the device
// (install_device.h). Worker thread.

#include "setup/win32/page_workers.h"

// Runs the steps for request; false when one failed (the user was told).
bool RunInstallation(const SWorkerRequest& request);
