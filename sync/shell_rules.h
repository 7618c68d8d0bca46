#pragma once
// The tray program's window decisions, apart from the windows: how the
// command line starts it, what the status panel shows in each engine state,
// which menu items are offered, the tray tip and the file list's size text.
// The Win32 shell (sync/win32/main_frame.h, status_wnd.h, synced_files_view.h)
// only copies these answers into its controls.

#include <cstddef>
#include <cstdint>

#include "foundation/string.h"

// True when the whole command line is "/normal" (case-insensitive): the
// window is shown at start. Anything else starts in the tray only.
bool IsShowWindowCommandLine(const CString& commandLine);
// True when the whole command line is "/quit" (case-insensitive): the
// program ends its running instance and starts nothing itself.
bool IsQuitCommandLine(const CString& commandLine);

// The states in which the program pops its window up when they are entered
// (not synchronised for days, not configured, device program missing).
bool IsPopUpState(int state);

// What the status panel shows for a state.
struct SStatusPanelView {
  bool showConfigureLink = false;  // state 5
  bool showInstallLink = false;    // state 15; never together with the other
  bool showErrorLink = false;      // states 9 to 11 while the last sync has reasons to tell
  bool buttonsEnabled = false;     // Sync and Backup: states 9 to 11
};
// hasSyncError: the engine has reasons why backups were not copied
// (CSyncEngine::GetSyncErrorText), which the error link opens.
SStatusPanelView GetStatusPanelView(int state, bool hasSyncError);

// The frame's menus: "Backup" needs a connected device and state 9 exactly;
// "Sync Settings" a connected device.
bool IsBackupCommandEnabled(bool deviceConnected, int state);

// The file list's context menu for one item.
struct SSyncedItemFacts {
  bool hasDesktopFile = false;
  bool hasDeviceFile = false;
  bool copying = false;
  // The desktop file is a finished copy of the device file
  // (HasFinishedDesktopCopy).
  bool finishedDesktopCopy = false;
};
struct SSyncedItemMenu {
  bool unpack = false;
  bool restore = false;
  bool deleteBoth = false;
  bool deleteFromDevice = false;
};
// Unpack and Delete need the desktop file; Delete From Device the device
// file with a finished desktop copy of it (never the only whole backup) and
// no copy running; Restore only the states in which the engine accepts it
// (9 to 11); while a restore runs (16 to 18) nothing deletes.
SSyncedItemMenu GetSyncedItemMenu(const SSyncedItemFacts& item, int state);

// The tray tip: "QOR Backup Sync: " (prefix) followed by the state text, cut
// to at most kTrayTipChars characters and never beyond capacity - 1, so that
// a terminating zero always fits.
inline constexpr size_t kTrayTipChars = 64;
CString MakeTrayTip(const CString& prefix, const CString& stateText, size_t capacity);

// The file list's size column: "1023", "1.00 kB", "1.00 MB", "1.00 GB",
// "4.00 GB" (the whole 64-bit size).
CString FormatSyncedFileSize(uint64_t size);
