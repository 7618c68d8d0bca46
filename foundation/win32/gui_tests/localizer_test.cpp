// The localizer's window side: a dialog, a combo box, a menu and
// string-table texts translated from a language file.

#include "foundation/win32/localizer.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/sys/localized_string.h"
#include "foundation/sys/temp.h"
#include "foundation/sys/win32/instance.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/dialog.h"
#include "foundation/win32/gui_tests/test_windows.h"
#include "resources/test/strings.h"

namespace {

// Checks translation of live windows, menus and string-table texts against a small language file.
// The fixture writes that file into a temporary folder and loads it into localizer_; some tests
// overwrite the file and load it again. Dialog, combo box and menu tests use localizer_, while the
// string-table tests load the same path into the shared GetLocalizer(), which they must clear
// again. Combo box tests also check that item data and selection survive, because translating an
// item means replacing it.
constexpr WORD kIdStatic = 100;
constexpr WORD kIdCombo = 101;
constexpr WORD kIdButton = 102;
constexpr WORD kIdEditCombo = 103;

// One entry per line, the English text before the bar and its translation after it. Texts such as
// "Untranslated" and "&Save as..." have no entry on purpose: the tests expect them back unchanged.
const std::u16string kLanguage =
    u"Settings|Einstellungen\n"
    u"Language:|Sprache:\n"
    u"Close|Schlie\u00dfen\n"
    u"First|Erste\n"
    u"Second|Zweite\n"
    u"Inner|Innen\n"
    u"&File|&Datei\n"
    u"&Open|\u00d6&ffnen\n"
    u"E&xit|&Beenden\n"
    u"Recent|Zuletzt\n"
    u"Clear list|Liste leeren\n"
    u"Open|\u00d6ffnen\n"
    u"Copied %d of %d files (50%%)|%d von %d Dateien kopiert (50%%)\n";

class LocalizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialogs and windows below are created with GetProgramInstance(), so it has to be set
    // before a test body runs.
    SetProgramInstance(GetModuleHandleW(nullptr));
    ASSERT_TRUE(JyxCreateTempFolder(folder_));
    path_ = folder_ + u"\\QORBackupDesktop_de.txt";
    ASSERT_TRUE(WriteTestFile(path_, Utf16LanguageFile(kLanguage)));
    // Tests that need other entries rewrite path_ and must call LoadFile again; the localizer does
    // not follow the file by itself.
    ASSERT_TRUE(localizer_.LoadFile(path_.c_str()));
  }
  void TearDown() override { JyxRemoveTree(folder_.c_str()); }

  std::u16string folder_;
  std::u16string path_;
  CQorLocalizerWTL localizer_;
};

// A dialog that only translates itself on WM_INITDIALOG, after adding a
// grandchild to its static control.
class CTranslatedDialog : public CJyxDialog {
 public:
  // Keeps only a reference, so the localizer must outlive the dialog.
  explicit CTranslatedDialog(const CQorLocalizerWTL& localizer) : localizer_(localizer) {}
  HWND grandchild = nullptr;

  INT_PTR DialogProc(UINT message, WPARAM, LPARAM) override {
    if (message != WM_INITDIALOG) return FALSE;
    HWND combo = GetDlgItem(hwnd, kIdCombo);
    for (const wchar_t* item : {L"First", L"Second", L"Untranslated"}) {
      const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      // The data 1000, 1001 and 1002 tie each item to its position. A translation that loses or
      // swaps item data then shows up in the test.
      SendMessageW(combo, CB_SETITEMDATA, WPARAM(index), LPARAM(1000 + index));
    }
    // Selects "Second" before translating, so the test can see whether the selection is restored.
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    HWND edit = GetDlgItem(hwnd, kIdEditCombo);
    SendMessageW(edit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"First"));
    // A child of the static control, not of the dialog, and its text does have an entry in the
    // language file.
    grandchild = CreateWindowExW(0, L"STATIC", L"Inner", WS_CHILD | WS_VISIBLE, 0, 0, 40, 10,
                                 GetDlgItem(hwnd, kIdStatic), nullptr, GetProgramInstance(), nullptr);
    // Comes last, since items and controls added after this call would keep their English texts.
    localizer_.TranslateDialog(hwnd);
    return TRUE;
  }

 private:
  const CQorLocalizerWTL& localizer_;
};

TEST_F(LocalizerTest, DialogTranslatedFromLanguageFile) {
  CDialogTemplateBuilder builder(L"Settings", WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 120);
  builder.AddItem(CDialogTemplateBuilder::kStatic, kIdStatic, L"Language:", SS_LEFT, 5, 5, 80, 20);
  builder.AddItem(CDialogTemplateBuilder::kComboBox, kIdCombo, L"", CBS_DROPDOWNLIST | WS_VSCROLL, 5, 30, 90,
                  80);
  builder.AddItem(CDialogTemplateBuilder::kButton, kIdButton, L"Close", BS_PUSHBUTTON, 100, 5, 50, 14);
  builder.AddItem(CDialogTemplateBuilder::kComboBox, kIdEditCombo, L"", CBS_DROPDOWN, 100, 30, 90, 80);
  CTranslatedDialog dialog(localizer_);
  ASSERT_TRUE(dialog.CreateModelessIndirect(builder.Get(), nullptr));
  // A copy, because the object's own handle becomes null when the dialog is destroyed below.
  HWND hwnd = dialog.GetHwnd();
  ASSERT_NE(hwnd, nullptr);

  EXPECT_EQ(WindowText(hwnd), u"Einstellungen");
  EXPECT_EQ(WindowText(GetDlgItem(hwnd, kIdStatic)), u"Sprache:");
  EXPECT_EQ(WindowText(GetDlgItem(hwnd, kIdButton)), u"Schlie\u00dfen");
  // "Inner|Innen" is in the file, yet the text stays: TranslateDialog handles the dialog's direct
  // children, not their children.
  EXPECT_EQ(WindowText(dialog.grandchild), u"Inner");

  HWND combo = GetDlgItem(hwnd, kIdCombo);
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  const char16_t* expected[] = {u"Erste", u"Zweite", u"Untranslated"};
  for (int i = 0; i < 3; ++i) {
    wchar_t text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(U(text)), std::u16string(expected[i]));
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0), 1000 + i);
  }
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  // A drop-down list shows its selected item as window text, so this fails if the item was
  // replaced without being selected again.
  EXPECT_EQ(WindowText(combo), u"Zweite");

  HWND editCombo = GetDlgItem(hwnd, kIdEditCombo);
  wchar_t item[64] = {};
  SendMessageW(editCombo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(std::u16string(U(item)), u"Erste");

  DestroyWindow(hwnd);
  // StaticDialogProc clears the handle on WM_DESTROY, which DestroyWindow delivers before it
  // returns.
  EXPECT_EQ(dialog.GetHwnd(), nullptr);
}

// An item of 5000 characters must be read whole to match its key in the file; a cut text would
// find no entry and stay untranslated. The item data 77 and the selection must survive here too.
TEST_F(LocalizerTest, ComboItemLongerThanOldBufferIsTranslated) {
  HWND combo = CreateWindowExW(0, L"COMBOBOX", L"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr,
                               nullptr, GetProgramInstance(), nullptr);
  ASSERT_NE(combo, nullptr);
  const std::u16string longItem(5000, u'x');
  const std::u16string file = longItem + u"|long translated\n";
  ASSERT_TRUE(WriteTestFile(path_, Utf16LanguageFile(file)));
  ASSERT_TRUE(localizer_.LoadFile(path_.c_str()));
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(longItem.c_str())));
  SendMessageW(combo, CB_SETITEMDATA, 0, 77);
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  localizer_.TranslateComboBox(combo);
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
  wchar_t text[64] = {};
  SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(U(text)), u"long translated");
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 0, 0), 77);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  DestroyWindow(combo);
}

// A combo box whose insert number g_refuseInsert (counted from 1) fails as
// when the control runs out of memory.
WNDPROC g_comboProc = nullptr;
int g_insertCount = 0;
// Number of the insert to refuse; 0 refuses none, because the count is already 1 at the first
// comparison.
int g_refuseInsert = 0;

LRESULT CALLBACK RefusingComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The count goes up only for CB_INSERTSTRING, since && skips the increment for other messages.
  // With g_refuseInsert at 2, the first and third inserts reach the real procedure and the second
  // returns CB_ERRSPACE.
  if (message == CB_INSERTSTRING && ++g_insertCount == g_refuseInsert) return CB_ERRSPACE;
  return CallWindowProcW(g_comboProc, hwnd, message, wParam, lParam);
}

// When the control refuses one translated item, that item must keep its English text, data and
// place, and the items after it must still be translated. The middle item is both the refused and
// the selected one, so the selection is tested on the failing path.
TEST_F(LocalizerTest, RefusedComboInsertKeepsItemDataAndSelection) {
  HWND combo = CreateWindowExW(0, L"COMBOBOX", L"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr,
                               nullptr, GetProgramInstance(), nullptr);
  ASSERT_NE(combo, nullptr);
  for (const wchar_t* item : {L"First", L"Second", L"Open"}) {
    const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(combo, CB_SETITEMDATA, WPARAM(index), LPARAM(1000 + index));
  }
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  // The replaced procedure is kept, because RefusingComboProc passes on to it whatever it does not
  // refuse.
  g_comboProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RefusingComboProc)));
  ASSERT_NE(g_comboProc, nullptr);
  // The counter is global, so it is reset right before the call under test.
  g_insertCount = 0;
  g_refuseInsert = 2;  // the selected item's translation
  localizer_.TranslateComboBox(combo);
  // One insert per item. Putting "Second" back with another CB_INSERTSTRING after the refusal
  // would make it four.
  EXPECT_EQ(g_insertCount, 3);
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  const char16_t* expected[] = {u"Erste", u"Second", u"\u00d6ffnen"};
  for (int i = 0; i < 3; ++i) {
    wchar_t text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(U(text)), std::u16string(expected[i])) << i;
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0), 1000 + i) << i;
  }
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  // The control gets its own procedure back before it is destroyed.
  SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_comboProc));
  DestroyWindow(combo);
}

// Reads by position, since entries that open a submenu have no command id to look up. The 512
// characters leave room for the longest name used here, 300 units.
std::u16string MenuText(HMENU menu, UINT position) {
  wchar_t text[512] = {};
  GetMenuStringW(menu, position, text, 512, MF_BYPOSITION);
  return std::u16string(U(text));
}

// Translation must go down two levels of submenus, leave the separator alone and keep command ids.
// The names of 127 and 300 units check that long item texts are read whole, as a cut one would not
// match its key.
TEST_F(LocalizerTest, MenuWithSeparatorAndSubmenu) {
  const std::u16string name127(127, u'm');
  const std::u16string name300(300, u'n');
  const std::u16string file = kLanguage + name127 + u"|short 127\n" + name300 + u"|short 300\n";
  ASSERT_TRUE(WriteTestFile(path_, Utf16LanguageFile(file)));
  ASSERT_TRUE(localizer_.LoadFile(path_.c_str()));

  HMENU bar = CreateMenu();
  HMENU fileMenu = CreatePopupMenu();
  HMENU recent = CreatePopupMenu();
  AppendMenuW(recent, MF_STRING, 20, L"Clear list");
  AppendMenuW(fileMenu, MF_STRING, 10, L"&Open");
  AppendMenuW(fileMenu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(fileMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), L"Recent");
  AppendMenuW(fileMenu, MF_STRING, 11, W(name127.c_str()));
  AppendMenuW(fileMenu, MF_STRING, 12, W(name300.c_str()));
  AppendMenuW(fileMenu, MF_STRING, 13, L"E&xit");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(fileMenu), L"&File");

  localizer_.TranslateMenu(bar);

  EXPECT_EQ(MenuText(bar, 0), u"&Datei");
  EXPECT_EQ(MenuText(fileMenu, 0), u"\u00d6&ffnen");
  MENUITEMINFOW info{};
  // GetMenuItemInfoW fails unless cbSize holds the size of the structure.
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoW(fileMenu, 1, TRUE, &info));
  EXPECT_TRUE(info.fType & MFT_SEPARATOR);
  EXPECT_EQ(MenuText(fileMenu, 2), u"Zuletzt");
  EXPECT_EQ(MenuText(recent, 0), u"Liste leeren");
  EXPECT_EQ(MenuText(fileMenu, 3), u"short 127");
  EXPECT_EQ(MenuText(fileMenu, 4), u"short 300");
  EXPECT_EQ(MenuText(fileMenu, 5), u"&Beenden");
  // Changing the text must not change the command the item sends.
  EXPECT_EQ(GetMenuItemID(fileMenu, 5), 13u);
  // Destroys the submenus as well, because they are attached to the bar.
  DestroyMenu(bar);
  // A null menu has to be accepted without effect.
  localizer_.TranslateMenu(nullptr);
}

TEST_F(LocalizerTest, StringTableTextsTranslated) {
  // LoadLocalizedString translates through this shared localizer, so loading the file into
  // localizer_ would not affect it.
  ASSERT_TRUE(GetLocalizer().LoadFile(path_.c_str()));
  EXPECT_EQ(std::u16string(LoadLocalizedString(IDS_TEST_PLAIN).GetString()), u"\u00d6ffnen");
  // The text comes back as a format string: "50%%" is not reduced to "50%" by loading or
  // translating.
  EXPECT_EQ(std::u16string(LoadLocalizedString(IDS_TEST_PERCENT).GetString()),
            u"%d von %d Dateien kopiert (50%%)");
  EXPECT_EQ(std::u16string(LoadLocalizedString(IDS_TEST_MNEMONIC).GetString()), u"&Save as...");
  // An id without a string gives an empty text.
  EXPECT_TRUE(LoadLocalizedString(999).IsEmpty());
  // Texts used as stored stay English with a language file loaded.
  EXPECT_EQ(std::u16string(LoadUntranslatedString(IDS_TEST_PLAIN).GetString()), u"Open");
  EXPECT_EQ(std::u16string(LoadUntranslatedString(IDS_TEST_MNEMONIC).GetString()), u"&Save as...");
  EXPECT_TRUE(LoadUntranslatedString(999).IsEmpty());
  // The shared localizer outlives the test; left loaded, it would translate texts in later tests.
  // The next line shows that English is back.
  GetLocalizer().Clear();
  EXPECT_EQ(std::u16string(LoadLocalizedString(IDS_TEST_PLAIN).GetString()), u"Open");
}

// A translation of 3000 characters is cut to kLoadStringChars - 1, which leaves one place for the
// terminator. Comparing with the same prefix shows that the kept part is intact.
TEST_F(LocalizerTest, LongTranslationCutAndTerminated) {
  const std::u16string longValue(3000, u'y');
  ASSERT_TRUE(WriteTestFile(path_, Utf16LanguageFile(u"Open|" + longValue + u"\n")));
  ASSERT_TRUE(GetLocalizer().LoadFile(path_.c_str()));
  const CString text = LoadLocalizedString(IDS_TEST_PLAIN);
  EXPECT_EQ(text.GetLength(), CQorLocalizerAPI::kLoadStringChars - 1);
  EXPECT_EQ(std::u16string(text.GetString()), longValue.substr(0, CQorLocalizerAPI::kLoadStringChars - 1));
  GetLocalizer().Clear();
}

}  // namespace
