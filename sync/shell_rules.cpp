// The tray program's window decisions.

#include "sync/shell_rules.h"

#include <cstdio>

#include "sync/sync_engine.h"

bool IsShowWindowCommandLine(const CString& commandLine) {
  return commandLine.CompareNoCase(u"/normal") == 0;
}

bool IsQuitCommandLine(const CString& commandLine) {
  return commandLine.CompareNoCase(u"/quit") == 0;
}

bool IsPopUpState(int state) {
  return state == SYNC_STATE_NOT_SYNCED_3_DAYS || state == SYNC_STATE_NOT_CONFIGURED ||
         state == SYNC_STATE_NOT_INSTALLED;
}

namespace {

bool IsSynchronizedState(int state) {
  // Relies on the numbering: the range takes in 9, 10 and 11, so a state inserted between its ends
  // would count as synchronised too.
  return state >= SYNC_STATE_SYNCHRONIZED && state <= SYNC_STATE_NO_REMOTE_FOLDER;
}

bool IsRestoreState(int state) {
  return state >= SYNC_STATE_RESTORE_STARTING && state <= SYNC_STATE_RESTORE_RUNNING;
}

}  // namespace

SStatusPanelView GetStatusPanelView(int state, bool hasSyncError) {
  SStatusPanelView view;
  view.showInstallLink = state == SYNC_STATE_NOT_INSTALLED;
  view.showConfigureLink = state == SYNC_STATE_NOT_CONFIGURED && !view.showInstallLink;
  // In 9 the backups were copied but something else of the run failed (its
  // time was not stored).
  view.showErrorLink = hasSyncError && IsSynchronizedState(state);
  view.buttonsEnabled = IsSynchronizedState(state);
  return view;
}

bool IsBackupCommandEnabled(bool deviceConnected, int state) {
  // Narrower than buttonsEnabled in GetStatusPanelView: in states 10 and 11 the panel's buttons
  // work while this command stays off.
  return deviceConnected && state == SYNC_STATE_SYNCHRONIZED;
}

SSyncedItemMenu GetSyncedItemMenu(const SSyncedItemFacts& item, int state) {
  SSyncedItemMenu menu;
  const bool restoring = IsRestoreState(state);
  menu.unpack = item.hasDesktopFile;
  menu.deleteBoth = item.hasDesktopFile && !restoring;
  menu.deleteFromDevice = item.hasDeviceFile && item.finishedDesktopCopy && !item.copying && !restoring;
  // The engine takes a restore request only in the synchronised states.
  menu.restore = IsSynchronizedState(state);
  return menu;
}

CString MakeTrayTip(const CString& prefix, const CString& stateText, size_t capacity) {
  CString tip = prefix + stateText;
  size_t limit = kTrayTipChars;
  // Must come before the subtraction below: capacity is unsigned, so 0 - 1 would wrap to a huge
  // number and leave the limit at 64.
  if (capacity == 0) return CString();
  // Capacity 128 keeps the limit at 64; capacity 64 lowers it to 63, leaving one place for the
  // terminating zero.
  if (limit > capacity - 1) limit = capacity - 1;
  if (size_t(tip.GetLength()) > limit) tip = tip.Left(int(limit));
  return tip;
}

CString FormatSyncedFileSize(uint64_t size) {
  // The longest text comes from the largest 64-bit size, "17179869184.00 GB", 17 characters.
  char text[64];
  if (size < 1024u) {
    std::snprintf(text, sizeof(text), "%u", unsigned(size));
  } else if (size < 0x100000u) {
    // The unit is chosen before rounding, so 1536 gives "1.50 kB" but 1048575, one byte short of a
    // megabyte, gives "1024.00 kB".
    std::snprintf(text, sizeof(text), "%.2f kB", double(size) / 1024.0);
  } else if (size < 0x40000000u) {
    std::snprintf(text, sizeof(text), "%.2f MB", double(size) / (1024.0 * 1024.0));
  } else {
    // The largest unit: 1024 GB and more stay in GB.
    std::snprintf(text, sizeof(text), "%.2f GB", double(size) / (1024.0 * 1024.0 * 1024.0));
  }
  CString result;
  for (const char* c = text; *c; ++c) result += char16_t(*c);
  return result;
}
