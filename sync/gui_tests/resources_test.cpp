// The tray program's resources as the program loads them: every string by
// its number, the three menus, the three dialogs with their controls'
// classes, texts, styles and places, the icons and the bitmaps' sizes.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string>
#include <vector>

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/instance.h"
#include "resources/sync/strings.h"

namespace {

// Reads straight from the program's string table, past the localizer. LoadStringW returns the
// number of characters copied, 0 for an id without a string, so a missing entry comes back as an
// empty string and not as an error. Texts over 1023 characters would be cut to fit the buffer.
std::u16string RawString(UINT id) {
  wchar_t buffer[1024] = {};
  const int length = LoadStringW(GetProgramInstance(), id, buffer, 1024);
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), size_t(length));
}

// The ids are plain numbers, not the constants of strings.h, so the test still notices when a
// constant and its string are renumbered together.
struct SStringCase {
  UINT id;
  const char16_t* text;
};

// Numbers and texts as the program's windows, engine and dialogs use them.
const SStringCase kStrings[] = {
    {128, u"QOR Backup Sync"},
    {129, u"The local directory doesn't exist. Do you want the program to create it?"},
    {130, u"Cannot create the selected folder. Please check if disk exists and it is not write protected."},
    {131, u"Selected path is not a directory. Please select another folder."},
    {132, u"Do you want to start backup now?"},
    {133, u"My Mobile Backups"},
    {134, u"Undefined state"},
    {135, u"Please connect the device"},
    {136, u"Device was not synchronized for 3 days"},
    {137, u"Connecting..."},
    {138, u"Connection error"},
    {139, u"Preparing synchronization..."},
    {140, u"Synchronizing..."},
    {141, u"Synchronized"},
    {143, u"The device has not been configured yet"},
    {144, u"*** Unknown state ***"},
    {155, u"Select folder to store your backups on the desktop"},
    {156, u"Remote folder doesn't exist."},
    {157, u"Creating backup..."},
    {158, u"Starting backup..."},
    {159, u"Copying backup..."},
    {160, u"QOR Backup is not installed on device"},
    {161, u"Device"},
    {162, u"Desktop"},
    {163, u"Synchronized"},
    {164, u"Copying"},
    {165, u"Not finished"},
    {169, u"Not Connected"},
    {170, u"Hide Details"},
    {171, u"Show Details"},
    {172, u"Sync"},
    {173, u"Backup"},
    {174, u"Configure"},
    {175, u"Install QOR Backup"},
    {176, u"Name"},
    {177, u"Size"},
    {178, u"Status"},
    {181, u"Copying backup to device..."},
    {182, u"Running restore..."},
    {183, u"Starting restore process..."},
    {184, u"Do you want to restore from backup file now?"},
    {185, u"Ignored device"},
    {186, u"Please specify remote folder."},
    {187, u"Do you want to delete backup file?"},
    {188, u"Please follow instructions on screen of your mobile device."},
    {189, u"Failed to start restore."},
    {190, u"Failed to delete file."},
    {191, u"Windows Mobile Device"},
    {192, u"Unknown error occured."},
    {193, u"Unable to finish backup due to following error:\n%s"},
    {194, u"Out of memory."},
    {195, u"Invalid folder selected."},
    {196, u"Specified folder does not exist."},
    {197, u"Unknown synchronization error"},
    {198, u"Synchronization error: Remote folder does not exist"},
    {199, u"Unable to copy backup file to device."},
};

// Three ways to the same text are compared for each row: the raw table, the localizer, and the
// loader that skips translation.
TEST(SyncResourcesTest, StringTableHoldsEveryTextUnderItsNumber) {
  for (const SStringCase& c : kStrings) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(RawString(c.id), std::u16string(c.text));
    // Without a language file the localizer gives the same text.
    EXPECT_EQ(std::u16string(LoadLocalizedString(c.id).GetString()), std::u16string(c.text));
    EXPECT_EQ(std::u16string(LoadUntranslatedString(c.id).GetString()), std::u16string(c.text));
  }
  // 142 is a gap in the numbering. LoadStringW finds nothing there, so a string added under that
  // number fails here.
  EXPECT_TRUE(RawString(142).empty());
}

// The numbers 2, 1, 0 and 3536 fill the four %d in order, which must give "Version 2.1.0, Build
// 3536".
TEST(SyncResourcesTest, AboutTextShowsTheVersionLine) {
  CString text;
  text.Format(LoadLocalizedString(IDS_ABOUT_TEXT).GetString(), 2, 1, 0, 3536);
  const std::u16string shown(text.GetString());
  // The raw text is checked as well because Format trusts the placeholders: four %d must stand
  // there to match the four int arguments.
  EXPECT_NE(RawString(150).find(u" Version %d.%d.%d, Build %d "), std::u16string::npos);
  EXPECT_NE(shown.find(u" Version 2.1.0, Build 3536 "), std::u16string::npos) << std::string(shown.begin(), shown.end());
}

// The texts that the settings dialogs' later checks show.
TEST(SyncResourcesTest, FolderNameAndLocalFolderRefusalsHaveTexts) {
  // Looks for the character list alone, so the sentence around it may be reworded without failing
  // this test.
  EXPECT_NE(RawString(IDS_INVALID_FOLDER_NAME).find(u"\\ / : * ? \" < > |"), std::u16string::npos);
  EXPECT_FALSE(RawString(IDS_LOCAL_FOLDER_NOT_ABSOLUTE).empty());
}

// The text is compared with its & mnemonic marks, which GetMenuStringW leaves in.
struct SMenuItem {
  UINT command;
  const wchar_t* text;
};

// Items must list the popup's entries completely and in order. GetMenuItemCount also counts
// separators, so one added to the resource fails the count.
struct SPopup {
  const wchar_t* text;  // null: not checked (the program never shows it)
  std::vector<SMenuItem> items;
};

std::wstring MenuText(HMENU menu, int position) {
  wchar_t buffer[256] = {};
  GetMenuStringW(menu, UINT(position), buffer, 256, MF_BYPOSITION);
  return buffer;
}

// Compares a loaded menu with its table by position. It returns void because gtest's ASSERT macros
// need that; a failed ASSERT leaves this function alone, and the caller goes on to its next menu.
void ExpectMenu(UINT id, const std::vector<SPopup>& popups, UINT defaultCommand) {
  SCOPED_TRACE(id);
  HMENU menu = LoadMenuW(GetProgramInstance(), MAKEINTRESOURCEW(id));
  ASSERT_NE(menu, nullptr);
  // The counts must agree before the loops start, as each position below indexes both the menu and
  // the table.
  ASSERT_EQ(GetMenuItemCount(menu), int(popups.size()));
  for (size_t p = 0; p < popups.size(); ++p) {
    if (popups[p].text) {
      EXPECT_EQ(MenuText(menu, int(p)), popups[p].text);
    }
    HMENU popup = GetSubMenu(menu, int(p));
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(GetMenuItemCount(popup), int(popups[p].items.size()));
    for (size_t i = 0; i < popups[p].items.size(); ++i) {
      EXPECT_EQ(GetMenuItemID(popup, int(i)), popups[p].items[i].command);
      EXPECT_EQ(MenuText(popup, int(i)), popups[p].items[i].text);
    }
    // The default item is checked for the first popup alone. GetMenuDefaultItem is asked for an
    // id, not a position, and answers -1 when no item is the default.
    if (p == 0) {
      EXPECT_EQ(GetMenuDefaultItem(popup, FALSE, 0), defaultCommand);
    }
  }
  DestroyMenu(menu);
}

TEST(SyncResourcesTest, MenusHoldTheirCommands) {
  // Equals what GetMenuDefaultItem returns for a popup without a default item, so passing it
  // asserts that there is none.
  const UINT none = UINT(-1);
  ExpectMenu(128,
             {{L"&File", {{32806, L"E&xit"}}},
              {L"&Tools", {{32780, L"&Backup"}, {32791, L"Sync &Settings"}}},
              {L"&Help", {{32807, L"&About QOR Backup Sync..."}}}},
             none);
  ExpectMenu(206,
             {{nullptr,
               {{32795, L"Hide Sync Status"}, {32790, L"Show Sync Status"}, {32780, L"Backup Now"}, {32806, L"Exit"}}}},
             none);
  // A context menu is stored as a menu with one popup at position 0. Here 32800, Unpack, must be
  // the default item, which Windows draws in bold.
  ExpectMenu(306,
             {{nullptr,
               {{32800, L"Unpack"}, {32801, L"Restore"}, {32805, L"Delete"}, {32804, L"Delete From Device"}}}},
             32800);
}

// A control passes when its style bits under styleMask equal style. With both 0 the style is not
// compared. Radio button 1004 has WS_GROUP in its mask but not in its style, so the bit must be
// absent: it would otherwise start a group of its own, apart from 1009.
struct SControl {
  int id;
  const wchar_t* className;
  const wchar_t* text;
  DWORD styleMask;  // the bits of the style that are compared
  DWORD style;
  RECT place;       // dialog units: left, top, width, height
  bool sized;       // false: only the position is compared (an icon takes its own size)
};

// The size is that of the client area in dialog units, without caption and borders.
struct SDialog {
  UINT id;
  const wchar_t* caption;
  const wchar_t* fontFace;
  SIZE size;
  std::vector<SControl> controls;  // in tab order
};

// The button type is a number in the low bits, not a set of flags, so it has to be compared whole:
// BS_AUTORADIOBUTTON is 9, which includes the bit of BS_DEFPUSHBUTTON, 1.
constexpr DWORD kButtonType = BS_TYPEMASK;
// Serves as mask and as value, so each of these styles must be set, while other bits of the tree's
// style are left unchecked.
constexpr DWORD kTreeStyles = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS |
                              TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS | TVS_INFOTIP;

// Ids are unique within a dialog at most: 1009 is a radio button in 204 and the tree in 205, and
// -1 marks labels and frames that no code needs to find. A null text, as for the icon, is not
// compared.
const SDialog kDialogs[] = {
    {100, L"About", L"MS Sans Serif", {153, 158},
     {{-1, L"Button", L"", kButtonType, BS_GROUPBOX, {7, 4, 139, 146}, true},
      {1010, L"Static", L"", SS_TYPEMASK, SS_CENTER, {7, 14, 139, 73}, true},
      {-1, L"Static", nullptr, SS_TYPEMASK, SS_ICON, {66, 87, 0, 0}, false},
      {1, L"Button", L"OK", kButtonType, BS_DEFPUSHBUTTON, {50, 128, 50, 14}, true}}},
    {204, L"Sync Settings", L"MS Shell Dlg", {222, 140},
     {{1009, L"Button", L"Ignore this device", kButtonType | WS_GROUP, BS_AUTORADIOBUTTON | WS_GROUP, {7, 7, 208, 10}, true},
      {1004, L"Button", L"Set up automatic copying", kButtonType | WS_GROUP, BS_AUTORADIOBUTTON, {7, 24, 208, 10}, true},
      {-1, L"Static", L"Remote backup folder:", 0, 0, {7, 41, 208, 8}, true},
      {1005, L"Edit", L"", ES_AUTOHSCROLL, ES_AUTOHSCROLL, {7, 51, 189, 14}, true},
      {1003, L"Button", L"...", kButtonType, BS_PUSHBUTTON, {198, 51, 17, 14}, true},
      {-1, L"Static", L"Local backup folder:", 0, 0, {7, 75, 208, 8}, true},
      {1006, L"Edit", L"", ES_AUTOHSCROLL, ES_AUTOHSCROLL, {7, 85, 189, 14}, true},
      {1002, L"Button", L"...", kButtonType, BS_PUSHBUTTON, {198, 85, 17, 14}, true},
      {1, L"Button", L"OK", kButtonType, BS_DEFPUSHBUTTON, {107, 119, 50, 14}, true},
      {2, L"Button", L"Cancel", kButtonType, BS_PUSHBUTTON, {165, 119, 50, 14}, true}}},
    {205, L"Browse for Remote Folder", L"MS Shell Dlg", {215, 203},
     {{-1, L"Static", L"Select folder on the device:", 0, 0, {7, 7, 201, 12}, true},
      {1009, L"SysTreeView32", L"", kTreeStyles, kTreeStyles, {7, 30, 201, 145}, true},
      {3, L"Button", L"New Folder", kButtonType, BS_PUSHBUTTON, {7, 182, 70, 14}, true},
      {1, L"Button", L"OK", kButtonType, BS_DEFPUSHBUTTON, {105, 182, 50, 14}, true},
      {2, L"Button", L"Cancel", kButtonType, BS_PUSHBUTTON, {158, 182, 50, 14}, true}}},
    {207, L"QOR Backup Sync", L"MS Shell Dlg", {215, 66},
     {{1011, L"Static", L"", SS_TYPEMASK, SS_LEFT, {7, 7, 201, 18}, true},
      {1012, L"msctls_progress32", L"", 0, 0, {7, 27, 201, 10}, true},
      {2, L"Button", L"Cancel", kButtonType, BS_PUSHBUTTON, {82, 45, 50, 14}, true}}},
};

// Does nothing of its own, so the controls stay as the template made them. TRUE for WM_INITDIALOG
// leaves setting the focus to the dialog manager.
INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::wstring ClassOf(HWND window) {
  wchar_t buffer[64] = {};
  GetClassNameW(window, buffer, 64);
  return buffer;
}

std::wstring TextOf(HWND window) {
  wchar_t buffer[256] = {};
  GetWindowTextW(window, buffer, 256);
  return buffer;
}

// GetWindowRect answers in screen coordinates. The rectangle is mapped as two points into the
// dialog's client area, where the template's positions are measured.
RECT InDialog(HWND dialog, HWND child) {
  RECT rc{};
  GetWindowRect(child, &rc);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

void ExpectControl(HWND dialog, HWND child, const SControl& c) {
  SCOPED_TRACE(c.id);
  // A template id of -1 can come back as 65535. The cast through short turns that into -1 again
  // and leaves the other ids in the tables as they are.
  EXPECT_EQ(int(short(GetDlgCtrlID(child))), c.id);
  EXPECT_EQ(ClassOf(child), c.className);
  if (c.text) {
    EXPECT_EQ(TextOf(child), c.text);
  }
  const DWORD style = DWORD(GetWindowLongPtrW(child, GWL_STYLE));
  EXPECT_EQ(style & c.styleMask, c.style);
  // The dialog manager converts the position and the size each on its own.
  RECT expected = c.place;
  // Width and height travel in right and bottom, and MapDialogRect scales and rounds each number
  // by itself. With base units 6 wide, left 7 becomes 11 and width 139 becomes 209, together 220,
  // whereas a right edge of 146 would become 219.
  MapDialogRect(dialog, &expected);
  const RECT actual = InDialog(dialog, child);
  EXPECT_EQ(actual.left, expected.left);
  EXPECT_EQ(actual.top, expected.top);
  if (c.sized) {
    EXPECT_EQ(actual.right - actual.left, expected.right);
    EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
  }
}

TEST(SyncResourcesTest, DialogsHoldTheirControls) {
  // Registers the tree view and progress bar classes. Without them the dialogs that hold such
  // controls could not be created.
  InitCommonControls();
  for (const SDialog& d : kDialogs) {
    SCOPED_TRACE(d.id);
    HWND dialog = CreateDialogParamW(GetProgramInstance(), MAKEINTRESOURCEW(d.id), nullptr, QuietDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog), d.caption);
    LOGFONTW font{};
    // GetObjectW gives back the face name the font was asked for, so "MS Shell Dlg" is found even
    // though GDI draws it with another font.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_STREQ(font.lfFaceName, d.fontFace);
    RECT client{};
    GetClientRect(dialog, &client);
    RECT size{0, 0, d.size.cx, d.size.cy};
    MapDialogRect(dialog, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    // The dialog manager creates the controls in template order, and walking the siblings from the
    // first child follows it, so the table's order is checked too.
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const SControl& c : d.controls) {
      ASSERT_NE(child, nullptr) << "missing control " << c.id;
      ExpectControl(dialog, child, c);
      child = GetWindow(child, GW_HWNDNEXT);
    }
    // After the last expected control the walk must have run out of siblings.
    EXPECT_EQ(child, nullptr) << "a control more than expected";
    DestroyWindow(dialog);
  }
}

// A bitmap that does not load gives 0 by 0, which fails the caller's comparison with the expected
// size.
SIZE BitmapSize(UINT id) {
  HBITMAP bitmap = LoadBitmapW(GetProgramInstance(), MAKEINTRESOURCEW(id));
  BITMAP info{};
  if (bitmap) GetObjectW(bitmap, sizeof(info), &info);
  if (bitmap) DeleteObject(bitmap);
  return SIZE{info.bmWidth, info.bmHeight};
}

TEST(SyncResourcesTest, BitmapsHaveTheSizesTheWindowsDrawThemAt) {
  struct SBitmap {
    UINT id;
    LONG width, height;
  };
  const SBitmap bitmaps[] = {{303, 32, 16},  {309, 150, 37}, {310, 150, 37}, {312, 150, 37}, {314, 150, 37},
                             {315, 150, 37}, {316, 150, 37}, {317, 360, 2},  {318, 390, 190}};
  for (const SBitmap& b : bitmaps) {
    SCOPED_TRACE(b.id);
    const SIZE size = BitmapSize(b.id);
    EXPECT_EQ(size.cx, b.width);
    EXPECT_EQ(size.cy, b.height);
  }
}

TEST(SyncResourcesTest, IconsLoadInTheirSizes) {
  struct SIcon {
    UINT id;
    int size;
  };
  for (const SIcon& icon : {SIcon{128, 16}, SIcon{128, 32}, SIcon{307, 16}}) {
    SCOPED_TRACE(icon.id);
    HICON loaded = static_cast<HICON>(
        LoadImageW(GetProgramInstance(), MAKEINTRESOURCEW(icon.id), IMAGE_ICON, icon.size, icon.size, 0));
    ASSERT_NE(loaded, nullptr);
    ICONINFO info{};
    // GetIconInfo hands out copies of the colour and mask bitmaps that belong to the caller.
    // DestroyIcon does not free them, hence the two deletes below.
    ASSERT_TRUE(GetIconInfo(loaded, &info));
    BITMAP colour{};
    // An icon without a colour bitmap leaves the width 0 and so fails the size check.
    GetObjectW(info.hbmColor, sizeof(colour), &colour);
    EXPECT_EQ(colour.bmWidth, icon.size);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    DestroyIcon(loaded);
  }
}

}  // namespace
