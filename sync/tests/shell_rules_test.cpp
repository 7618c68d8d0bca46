// The tray program's window decisions: the start command line, the status
// panel per state, the menus' items, the tray tip and the size column.

#include "sync/shell_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "sync/sync_engine.h"

namespace {

// The functions under test take plain values (a text, a state number, a few flags) and return a
// text, a flag or a small struct, so no window is created and no test depends on another. The
// panel and the menu are checked against tables whose expected answers are written out by hand,
// one row per state or item, with the row named in a failure. Texts pass through S, which copies a
// CString by its length into a standard string that can be compared, measured and cut.
std::u16string S(const CString& text) {
  return std::u16string(static_cast<const char16_t*>(text), size_t(text.GetLength()));
}

// The switch must be the entire text, in upper or lower case. A leading space or a further word
// makes it fail, so the caller has to pass the command line without the program's name.
TEST(ShellRulesTest, OnlyTheWholeNormalSwitchShowsTheWindow) {
  EXPECT_TRUE(IsShowWindowCommandLine(CString(u"/normal")));
  EXPECT_TRUE(IsShowWindowCommandLine(CString(u"/NORMAL")));
  EXPECT_TRUE(IsShowWindowCommandLine(CString(u"/Normal")));
  EXPECT_FALSE(IsShowWindowCommandLine(CString(u"/normal x")));
  EXPECT_FALSE(IsShowWindowCommandLine(CString(u" /normal")));
  EXPECT_FALSE(IsShowWindowCommandLine(CString(u"/minimized")));
  EXPECT_FALSE(IsShowWindowCommandLine(CString()));
  EXPECT_FALSE(IsShowWindowCommandLine(CString(u"/quit")));
}

// Same matching as for /normal. The two switches do not answer for each other, so neither text can
// both show the window and end the instance.
TEST(ShellRulesTest, OnlyTheWholeQuitSwitchEndsTheRunningInstance) {
  EXPECT_TRUE(IsQuitCommandLine(CString(u"/quit")));
  EXPECT_TRUE(IsQuitCommandLine(CString(u"/QUIT")));
  EXPECT_FALSE(IsQuitCommandLine(CString(u"/quit now")));
  EXPECT_FALSE(IsQuitCommandLine(CString(u"/normal")));
  EXPECT_FALSE(IsQuitCommandLine(CString()));
}

// Every state written out: the links, the buttons, the pop-up and the Backup
// command; the error link with and without reasons to tell.
TEST(ShellRulesTest, StatusPanelPerState) {
  struct SRow {
    int state;
    bool configure, install, buttons, errorLink, popUp, backup;
  };
  // States 0 to 19 each have a row, and -1 stands for a number outside them, which gets nothing.
  // Only 9, 10 and 11 enable the buttons, and only 9 the Backup command. State 5 offers
  // configuring and 15 installing; both pop up, as does 2, which has no link to show.
  const SRow rows[] = {
      {0, false, false, false, false, false, false},  {1, false, false, false, false, false, false},
      {2, false, false, false, false, true, false},   {3, false, false, false, false, false, false},
      {4, false, false, false, false, false, false},  {5, true, false, false, false, true, false},
      {6, false, false, false, false, false, false},  {7, false, false, false, false, false, false},
      {8, false, false, false, false, false, false},  {9, false, false, true, true, false, true},  
      {10, false, false, true, true, false, false},   {11, false, false, true, true, false, false},
      {12, false, false, false, false, false, false}, {13, false, false, false, false, false, false},
      {14, false, false, false, false, false, false}, {15, false, true, false, false, true, false},
      {16, false, false, false, false, false, false}, {17, false, false, false, false, false, false},
      {18, false, false, false, false, false, false}, {19, false, false, false, false, false, false},
      {-1, false, false, false, false, false, false},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.state);
    const SStatusPanelView withError = GetStatusPanelView(row.state, true);
    EXPECT_EQ(withError.showConfigureLink, row.configure);
    EXPECT_EQ(withError.showInstallLink, row.install);
    EXPECT_EQ(withError.buttonsEnabled, row.buttons);
    EXPECT_EQ(withError.showErrorLink, row.errorLink);
    // Without reasons to tell, only the error link may change. State 9, for example, loses the
    // link but keeps its buttons.
    const SStatusPanelView withoutError = GetStatusPanelView(row.state, false);
    EXPECT_EQ(withoutError.showConfigureLink, row.configure);
    EXPECT_EQ(withoutError.showInstallLink, row.install);
    EXPECT_EQ(withoutError.buttonsEnabled, row.buttons);
    EXPECT_FALSE(withoutError.showErrorLink);
    EXPECT_EQ(IsPopUpState(row.state), row.popUp);
    EXPECT_EQ(IsBackupCommandEnabled(true, row.state), row.backup);
    // With the first argument false the command is off in every state, 9 included.
    EXPECT_FALSE(IsBackupCommandEnabled(false, row.state));
  }
}

// One item with both files and a finished copy shows the effect of the state: all four commands at
// 9, no restore at 7 and 8, only unpack at 16 and 17. At 9 the facts decide: unpacking and
// deleting both need the desktop file, and deleting from the device needs a finished desktop copy.
TEST(ShellRulesTest, ContextMenuItems) {
  // The facts and the expected menu are filled by position, so reordering the fields of either
  // struct would change the meaning of the rows without an error from the compiler.
  struct SCase {
    const char* name;
    SSyncedItemFacts item;
    int state;
    SSyncedItemMenu expected;  // unpack, restore, delete, delete from device
  };
  // Facts: desktop file, device file, copying, finished desktop copy.
  const SCase cases[] = {
      {"both files, synchronised", {true, true, false, true}, 9, {true, true, true, true}},
      // The device file is the only whole backup: it is not offered for
      // deletion from the device.
      {"device only", {false, true, false, false}, 9, {false, true, false, false}},
      {"desktop copy not finished", {true, true, false, false}, 9, {true, true, true, false}},
      {"desktop only", {true, false, false, false}, 11, {true, true, true, false}},
      {"being copied", {true, true, true, false}, 10, {true, true, true, false}},
      {"preparing: no restore", {true, true, false, true}, 7, {true, false, true, true}},
      {"synchronising: no restore", {true, true, false, true}, 8, {true, false, true, true}},
      {"restoring: nothing deletes", {true, true, false, true}, 17, {true, false, false, false}},
      {"restore starting", {true, true, false, true}, 16, {true, false, false, false}},
      {"no device", {true, false, false, false}, 1, {true, false, true, false}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SSyncedItemMenu menu = GetSyncedItemMenu(c.item, c.state);
    EXPECT_EQ(menu.unpack, c.expected.unpack);
    EXPECT_EQ(menu.restore, c.expected.restore);
    EXPECT_EQ(menu.deleteBoth, c.expected.deleteBoth);
    EXPECT_EQ(menu.deleteFromDevice, c.expected.deleteFromDevice);
  }
}

// Two limits apply, and the smaller wins: 64 characters, and the capacity less one for the
// terminating null. The prefix takes 17 characters, which leaves 64 - 17 = 47 for the status text.
// Capacity 20 gives 19 characters, and capacity 0, with no room even for the null, gives an empty
// text.
TEST(ShellRulesTest, TrayTipIsCutAtSixtyFourAndAtCapacity) {
  const CString prefix(u"QOR Backup Sync: ");
  const CString longText(u"0123456789012345678901234567890123456789012345678901234567890123456789");
  EXPECT_EQ(S(MakeTrayTip(prefix, CString(u"Synchronized"), 128)), u"QOR Backup Sync: Synchronized");
  const std::u16string cut = S(MakeTrayTip(prefix, longText, 128));
  EXPECT_EQ(cut.size(), 64u);
  EXPECT_EQ(cut.substr(0, 17), u"QOR Backup Sync: ");
  EXPECT_EQ(cut.substr(17), S(longText).substr(0, 47));
  EXPECT_EQ(S(MakeTrayTip(prefix, longText, 20)).size(), 19u);
  EXPECT_TRUE(MakeTrayTip(prefix, longText, 0).IsEmpty());
}

// Units step by 1024, and the unit is chosen before rounding: 1048575 is still below 1 MB, so it
// shows as 1024.00 kB.
TEST(ShellRulesTest, SizeColumnUnits) {
  EXPECT_EQ(S(FormatSyncedFileSize(0)), u"0");
  EXPECT_EQ(S(FormatSyncedFileSize(1023)), u"1023");
  EXPECT_EQ(S(FormatSyncedFileSize(1024)), u"1.00 kB");
  EXPECT_EQ(S(FormatSyncedFileSize(1536)), u"1.50 kB");
  EXPECT_EQ(S(FormatSyncedFileSize(1048575)), u"1024.00 kB");
  EXPECT_EQ(S(FormatSyncedFileSize(1048576)), u"1.00 MB");
  EXPECT_EQ(S(FormatSyncedFileSize(1073741824u)), u"1.00 GB");
  EXPECT_EQ(S(FormatSyncedFileSize(0xFFFFFFFFu)), u"4.00 GB");
  // Sizes of 4 GiB and more are shown whole, not modulo 4 GiB.
  EXPECT_EQ(S(FormatSyncedFileSize(0x100000000ull)), u"4.00 GB");
  // Cut to 32 bits this size would be 1023 and show without a unit.
  EXPECT_EQ(S(FormatSyncedFileSize(0x100000000ull + 1023)), u"4.00 GB");
  // This is 5 times 2^30; its low 32 bits alone would show as 1.00 GB.
  EXPECT_EQ(S(FormatSyncedFileSize(0x140000000ull)), u"5.00 GB");
  // GB is the largest unit, so 2^40 bytes stay 1024.00 GB.
  EXPECT_EQ(S(FormatSyncedFileSize(0x10000000000ull)), u"1024.00 GB");
}

}  // namespace
