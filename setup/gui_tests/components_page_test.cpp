// The components page from a profile (tree, states, dependencies, the size
// line and its screen-type menu), the extra-products page, and what the
// downloads and the installation are handed.

#include <gtest/gtest.h>

#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/win32/popup_menu.h"
#include "platform/wizard/property_sheet.h"
#include "resources/setup/resource.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/wizard_steps.h"
#include "setup/win32/startup.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using gui_test::RunScript;
using gui_test::WindowText;
using setup_test::NextFrom;
using setup_test::OnPage;
using setup_test::PressSheetButton;
using setup_test::RunSetupWithProfile;

// One item of the tree control as the control holds it.
struct SItem {
  std::wstring text;
  int depth;
  // The index of the state image. In the tests below 0 is a branch without a box, 1 an unchecked
  // box, 2 a checked one and 3 a fixed component.
  int state;
  bool operator==(const SItem&) const = default;
};

// Walks siblings in the loop and children by recursion, so a parent comes right before its
// children, in the order the tree shows them fully expanded. A null item, as from a leaf's missing
// child, ends the walk.
void ReadItems(HWND tree, HTREEITEM item, int depth, std::vector<SItem>& items) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    wchar_t text[128] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_STATE;
    tv.hItem = item;
    tv.stateMask = TVIS_STATEIMAGEMASK;
    tv.pszText = text;
    tv.cchTextMax = 128;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    // The state image's index is in bits 12 to 15 of the state, so 0x2000 becomes 2.
    items.push_back(SItem{text, depth, int(tv.state >> 12)});
    ReadItems(tree, TreeView_GetChild(tree, item), depth + 1, items);
  }
}

std::vector<SItem> Items(HWND tree) {
  std::vector<SItem> items;
  ReadItems(tree, TreeView_GetRoot(tree), 0, items);
  return items;
}

// The positions are those of Items. In the "tree" profile 4 is Skins, 6 Alpha, 7 Beta and 8
// Locked, which is how the expected state lists below are read.
std::vector<int> States(HWND tree) {
  std::vector<int> states;
  for (const SItem& item : Items(tree)) states.push_back(item.state);
  return states;
}

// Searches in the same order as ReadItems, and the first item whose whole text matches wins. Null
// when there is none.
HTREEITEM FindItem(HWND tree, HTREEITEM item, const std::wstring& text) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    wchar_t buffer[128] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = 128;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    if (text == buffer) return item;
    if (HTREEITEM found = FindItem(tree, TreeView_GetChild(tree, item), text)) return found;
  }
  return nullptr;
}

// A click on the check box left of the item's text.
void ClickBox(HWND tree, const wchar_t* text) {
  HTREEITEM item = FindItem(tree, TreeView_GetRoot(tree), text);
  // The message takes the item in the rectangle's first bytes.
  RECT rect{};
  memcpy(&rect, &item, sizeof(item));
  // TRUE asks for the rectangle of the text alone, so that 8 pixels to its left is on the box; the
  // whole line's rectangle would start at the control's edge. The message fails for an item inside
  // a collapsed branch.
  SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
  const LPARAM point = MAKELPARAM(rect.left - 8, (rect.top + rect.bottom) / 2);
  SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(tree, WM_LBUTTONUP, 0, point);
}

void PressSpaceOn(HWND tree, const wchar_t* text) {
  // The key acts on the selected item, so the selection has to come first. Sent messages bypass
  // the message loop that would turn the key press into a WM_CHAR, so that one is sent by hand as
  // well.
  TreeView_SelectItem(tree, FindItem(tree, TreeView_GetRoot(tree), text));
  SendMessageW(tree, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageW(tree, WM_CHAR, L' ', 0);
}

std::wstring SizeText(HWND page) {
  return WindowText(GetDlgItem(page, IDC_SIZE_TEXT));
}

RECT Rect(HWND page, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(page, id), &rect);
  // Mapping two points converts both corners of the rectangle. In the page's own coordinates the
  // result can be compared between two visits even if the wizard window has moved.
  MapWindowPoints(HWND_DESKTOP, page, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// RECT has no comparison of its own; the layout check after the way back needs this one.
bool operator==(const RECT& a, const RECT& b) {
  return EqualRect(&a, &b) != FALSE;
}

// What the screen-type menu offered, and the answer it gets.
struct SMenu {
  std::vector<std::wstring> items;
  std::vector<bool> radio;
  // The index of the checked screen type, or -1 when no item was checked.
  int checked = -1;
  UINT answer = 0;
};
// The menu hook is a plain function without a context argument, so the test and the hook exchange
// the answer and the findings through this global.
SMenu g_menu;

// Takes the place of the user in front of the menu: it records every item, then returns the
// command id the test put into g_menu.answer beforehand.
UINT AnswerScreenTypeMenu(UINT, HMENU popup) {
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    wchar_t text[64] = {};
    // Set up anew for each item, because the call overwrites cch with the length of the text it
    // found; a reused value could cut the next text short.
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_ID;
    info.dwTypeData = text;
    info.cch = 64;
    GetMenuItemInfoW(popup, UINT(i), TRUE, &info);
    g_menu.items.push_back(text);
    g_menu.radio.push_back((info.fType & MFT_RADIOCHECK) != 0);
    // The command ids follow the type indexes from ID_SCREEN_TYPE_FIRST on, so the second item,
    // VGA, gives 1.
    if (info.fState & MFS_CHECKED) g_menu.checked = int(info.wID) - ID_SCREEN_TYPE_FIRST;
  }
  return g_menu.answer;
}

// Clicks the size line's screen-type link.
void ClickLink(HWND page) {
  HWND link = GetDlgItem(page, IDC_SIZE_SCREEN_TYPE);
  // The point is relative to the link itself, so it hits whatever the length of the type's name.
  SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
}

// A connected Pocket PC of width x height for the device queries.
void StubPocketPc(int32_t width, int32_t height) {
  // Has to be called before the setup runs. A test that leaves it out runs without a connected
  // device.
  setup_test::SStubDevice& device = setup_test::StubDevice();
  device.connected = true;
  device.width = width;
  device.height = height;
  device.platform = u"PocketPC";
}

class SetupComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_test::InstallStubs();
    gui_test::InstallPromptHooks();
    // The hook appends to these lists, so items left by an earlier test would spoil the
    // comparison.
    g_menu = SMenu();
    SetPopupMenuHook(AnswerScreenTypeMenu);
  }
  void TearDown() override {
    // The script stops first, so that no step can still run once the stubs and the menu hook are
    // gone.
    gui_test::StopScript();
    setup_test::RemoveStubs();
    SetPopupMenuHook(nullptr);
  }
};

// Up to the components page: welcome, the licence accepted.
std::vector<std::function<bool()>> ToComponents() {
  // Each call builds a new list, to which a test appends its own steps. Accepting the licence is a
  // step of its own, before the one that presses Next.
  return {NextFrom(IDD_WELCOME), OnPage(IDD_LICENCE, [](HWND, HWND page) {
            SendDlgItemMessageW(page, IDC_LICENCE_ACCEPT, BM_CLICK, 0, 0);
          }),
          NextFrom(IDD_LICENCE)};
}

TEST_F(SetupComponents, TheTreeKeepsItsComponentsConsistentAndSumsTheirSpace) {
  StubPocketPc(640, 480);
  // The answer for the later click on the link: index 2 is Square, which differs from the
  // preselected VGA and so shows that the choice takes effect.
  g_menu.answer = ID_SCREEN_TYPE_FIRST + 2;
  // The steps capture these locals by reference and only record into them; the checks follow after
  // the run. The locals outlive the steps because the run returns before the test does.
  std::vector<SItem> items;
  bool buttons = false;
  std::vector<std::wstring> sizes;
  std::vector<std::vector<int>> states;
  std::wstring description;
  std::wstring line[3];
  bool lineInOrder = false;
  std::wstring linkAfterMenu;
  RECT treeRect{};
  RECT sizeRect{};
  bool sameLayoutLater = false;
  std::vector<std::wstring> productTexts;
  bool thirdRowHidden = false;
  bool iconsSet = false;
  std::vector<std::function<bool()>> steps = ToComponents();
  steps.push_back(OnPage(IDD_COMPONENTS, [&](HWND, HWND page) {
    HWND tree = GetDlgItem(page, IDC_COMPONENTS_TREE);
    items = Items(tree);
    const LONG style = GetWindowLongW(tree, GWL_STYLE);
    buttons = (style & TVS_HASBUTTONS) && (style & TVS_NOHSCROLL);
    // Relies on the label, the screen-type link and the device text having consecutive ids.
    for (int i = 0; i < 3; ++i) line[i] = WindowText(GetDlgItem(page, IDC_SIZE_LABEL + i));
    const RECT label = Rect(page, IDC_SIZE_LABEL);
    const RECT link = Rect(page, IDC_SIZE_SCREEN_TYPE);
    const RECT deviceText = Rect(page, IDC_SIZE_DEVICE);
    treeRect = Rect(page, IDC_COMPONENTS_TREE);
    sizeRect = Rect(page, IDC_SIZE_TEXT);
    // The label and the size text are flush with the tree's left and right edges, and the strict
    // comparisons between neighbours refuse parts of the line that touch or overlap.
    lineInOrder = label.left == treeRect.left && label.right < link.left && link.right < deviceText.left &&
                  deviceText.right < sizeRect.left && sizeRect.right == treeRect.right && label.top > treeRect.bottom &&
                  link.top == label.top && sizeRect.top == label.top;
    sizes.push_back(SizeText(page));
    ClickBox(tree, L"Alpha");
  }));
  steps.push_back(OnPage(IDD_COMPONENTS, [&](HWND, HWND page) {
    HWND tree = GetDlgItem(page, IDC_COMPONENTS_TREE);
    states.push_back(States(tree));
    sizes.push_back(SizeText(page));
    // Beta was checked only through Alpha. Unchecking it must take Alpha along, which brings the
    // size back to the first value.
    PressSpaceOn(tree, L"Beta");
  }));
  steps.push_back(OnPage(IDD_COMPONENTS, [&](HWND, HWND page) {
    HWND tree = GetDlgItem(page, IDC_COMPONENTS_TREE);
    states.push_back(States(tree));
    sizes.push_back(SizeText(page));
    // The fixed and the locked component and a branch do not change.
    ClickBox(tree, L"Core");
    ClickBox(tree, L"Locked");
    PressSpaceOn(tree, L"Program");
    // One reading after all three attempts is enough: if it equals the states before them, none of
    // the three has changed anything.
    states.push_back(States(tree));
    TreeView_SelectItem(tree, FindItem(tree, TreeView_GetRoot(tree), L"Today"));
    description = WindowText(GetDlgItem(page, IDC_COMPONENTS_DESCRIPTION));
    ClickBox(tree, L"Skins");
  }));
  steps.push_back(OnPage(IDD_COMPONENTS, [&](HWND, HWND page) {
    sizes.push_back(SizeText(page));
    ClickLink(page);
    linkAfterMenu = WindowText(GetDlgItem(page, IDC_SIZE_SCREEN_TYPE));
    sizes.push_back(SizeText(page));
  }));
  steps.push_back(OnPage(IDD_COMPONENTS, [](HWND sheet, HWND) { PressSheetButton(sheet, PSBTN_BACK); }));
  // The licence is still accepted on the way back, so Next alone leads on.
  steps.push_back(NextFrom(IDD_LICENCE));
  steps.push_back(OnPage(IDD_COMPONENTS, [&](HWND sheet, HWND page) {
    // The size text's left edge follows the chosen type's name.
    const RECT size = Rect(page, IDC_SIZE_TEXT);
    sameLayoutLater = Rect(page, IDC_COMPONENTS_TREE) == treeRect && size.top == sizeRect.top &&
                      size.bottom == sizeRect.bottom && size.right == sizeRect.right;
    PressSheetButton(sheet, PSBTN_NEXT);
  }));
  steps.push_back(OnPage(IDD_PRODUCTS, [&](HWND, HWND page) {
    for (int id : {IDC_PRODUCT1_CHECK, IDC_PRODUCT1_TEXT, IDC_PRODUCT2_CHECK, IDC_PRODUCT2_TEXT})
      productTexts.push_back(WindowText(GetDlgItem(page, id)));
    thirdRowHidden = !IsWindowVisible(GetDlgItem(page, IDC_PRODUCT3_CHECK)) &&
                     !IsWindowVisible(GetDlgItem(page, IDC_PRODUCT3_ICON)) &&
                     !IsWindowVisible(GetDlgItem(page, IDC_PRODUCT3_TEXT));
    iconsSet = SendDlgItemMessageW(page, IDC_PRODUCT1_ICON, STM_GETICON, 0, 0) &&
               SendDlgItemMessageW(page, IDC_PRODUCT2_ICON, STM_GETICON, 0, 0);
    // Only the second product is ticked, so that the choices handed on show one slot of each kind.
    SendDlgItemMessageW(page, IDC_PRODUCT2_CHECK, BM_CLICK, 0, 0);
  }));
  steps.push_back(NextFrom(IDD_PRODUCTS));
  steps.push_back(OnPage(IDD_FINISH, [](HWND sheet, HWND) { PressSheetButton(sheet, PSBTN_FINISH); }));
  // The script has to be in place before the wizard opens, since the next call returns only when
  // the wizard has ended.
  RunScript(steps);
  EXPECT_EQ(RunSetupWithProfile(L"tree", L""), kExitDone);
  // If a step was never reached, the values it should have recorded are still empty, and the
  // checks below would only report the consequences.
  ASSERT_TRUE(gui_test::ScriptDone());

  // Levels give the branches; a branch has no box, a fixed leaf shows 3.
  EXPECT_EQ(items, (std::vector<SItem>{{L"Program", 0, 0}, {L"Core", 1, 3}, {L"Today", 1, 2}, {L"Extras", 1, 0},
                                       {L"Skins", 2, 1}, {L"Options", 0, 0}, {L"Alpha", 1, 1}, {L"Beta", 1, 1},
                                       {L"Locked", 1, 1}}));
  EXPECT_TRUE(buttons);
  EXPECT_EQ(line[0], L"Space required on a");
  EXPECT_EQ(line[1], L"VGA");
  EXPECT_EQ(line[2], L"device:");
  EXPECT_TRUE(lineInOrder);
  // Alpha and Beta need each other: checked together, unchecked together.
  ASSERT_EQ(states.size(), 3u);
  // Positions 6 and 7 turn to 2 after the one click on Alpha; Locked at position 8 stays
  // unchecked.
  EXPECT_EQ(states[0], (std::vector<int>{0, 3, 2, 0, 1, 0, 2, 2, 1}));
  EXPECT_EQ(states[1], (std::vector<int>{0, 3, 2, 0, 1, 0, 1, 1, 1}));
  EXPECT_EQ(states[2], states[1]);
  EXPECT_EQ(description, L"The Today screen plug-in.");
  // VGA preselected from the device's 640 x 480: Core 1025 + Today 40000,
  // then Alpha and Beta 2 x 200000, then Skins 600000; Square: Core
  // 1048577, Today 20000, Skins 300000.
  EXPECT_EQ(sizes, (std::vector<std::wstring>{L"40 KB", L"430 KB", L"40 KB", L"626 KB", L"1.31 MB"}));
  EXPECT_EQ(g_menu.items, (std::vector<std::wstring>{L"QVGA", L"VGA", L"Square"}));
  EXPECT_EQ(g_menu.radio, (std::vector<bool>{true, true, true}));
  // Recorded when the menu opened, before the answer, so it is still VGA and not Square.
  EXPECT_EQ(g_menu.checked, 1);
  EXPECT_EQ(linkAfterMenu, L"Square");
  EXPECT_TRUE(sameLayoutLater);

  EXPECT_EQ(productTexts, (std::vector<std::wstring>{L"QOR Mail", L"Mail for your Pocket PC.\r\nFifteen days free.",
                                                     L"QOR Notes", L"Notes in your language."}));
  EXPECT_TRUE(thirdRowHidden);
  EXPECT_TRUE(iconsSet);
  // One query is enough for the whole run, although the components page was shown twice.
  EXPECT_EQ(setup_test::StubDevice().platformQueries, 1);
  // The downloads and the installation get the same choices.
  for (const setup_test::SStubWorker* stub : {&setup_test::DownloadStub(), &setup_test::InstallStub()}) {
    EXPECT_EQ(stub->starts, 1);
    const SWizardChoices& choices = stub->last;
    // Index 4 is Skins, the same position as in the item list above, where branches count too.
    EXPECT_EQ(choices.components.GetState(4), kStateChecked);
    EXPECT_EQ(choices.components.GetRecord(4).Address1, u"http://127.0.0.1/skins/skins.cab");
    ASSERT_TRUE(choices.hasProducts);
    // Stops the test before Slots is read at positions that may not be filled.
    ASSERT_EQ(choices.products.Count, 2u);
    // A product left unticked stays in the list; only its Selected differs.
    EXPECT_FALSE(choices.products.Slots[0].Selected);
    EXPECT_TRUE(choices.products.Slots[1].Selected);
    // The language placeholder is still in the address at this point of the run.
    EXPECT_EQ(choices.products.Slots[1].Address1, u"http://127.0.0.1/notes/%LANGUAGE%/notes.cab");
  }
}

// The products' names and descriptions come from the build's table after
// the page's own texts were translated: they are translated as they are set.
TEST_F(SetupComponents, TheProductsNamesAndDescriptionsAreTranslated) {
  // A connected Pocket PC is needed here, because without a device no product is kept and the page
  // does not appear.
  StubPocketPc(240, 320);
  std::vector<std::wstring> texts;
  std::vector<std::function<bool()>> steps = ToComponents();
  steps.push_back(NextFrom(IDD_COMPONENTS));
  steps.push_back(OnPage(IDD_PRODUCTS, [&](HWND sheet, HWND page) {
    for (int id : {IDC_PRODUCT1_CHECK, IDC_PRODUCT1_TEXT, IDC_PRODUCT2_CHECK, IDC_PRODUCT2_TEXT})
      texts.push_back(WindowText(GetDlgItem(page, id)));
    // The page's texts are all this test needs; cancelling here still ends with kExitDone.
    setup_test::CancelSheet(sheet);
  }));
  RunScript(steps);
  EXPECT_EQ(RunSetupWithProfile(L"products_de", L"-language=de"), kExitDone);
  ASSERT_TRUE(gui_test::ScriptDone());
  // The first product is expected in German, while the second keeps the text of the table.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"QOR Post",
                                              L"Post auf Ihrem Pocket PC.\r\nF\u00fcnfzehn Tage kostenlos.",
                                              L"QOR Notes", L"Notes in your language."}));
}

TEST_F(SetupComponents, NoProductForTheDeviceStillLeadsToTheDownloads) {
  std::vector<std::function<bool()>> steps = ToComponents();
  steps.push_back(OnPage(IDD_COMPONENTS, [](HWND, HWND page) {
    ClickBox(GetDlgItem(page, IDC_COMPONENTS_TREE), L"Skins");
  }));
  steps.push_back(NextFrom(IDD_COMPONENTS));
  // Finish is expected directly after the components page; a products page in between would leave
  // this step waiting.
  steps.push_back(OnPage(IDD_FINISH, [](HWND sheet, HWND) { PressSheetButton(sheet, PSBTN_FINISH); }));
  RunScript(steps);
  EXPECT_EQ(RunSetupWithProfile(L"tree", L""), kExitDone);
  ASSERT_TRUE(gui_test::ScriptDone());
  // No device: the platform query failed, no product was kept, and the
  // downloading page still got the checked component's download.
  EXPECT_EQ(setup_test::StubDevice().platformQueries, 1);
  const setup_test::SStubWorker& downloads = setup_test::DownloadStub();
  ASSERT_EQ(downloads.starts, 1);
  EXPECT_EQ(downloads.last.components.GetState(4), kStateChecked);
  // The product list was made but came out empty: hasProducts stays true and Count is 0.
  EXPECT_TRUE(downloads.last.hasProducts);
  EXPECT_EQ(downloads.last.products.Count, 0u);
  EXPECT_EQ(setup_test::InstallStub().starts, 1);
  // Unknown screen: the first type stays.
  EXPECT_EQ(setup_test::StubDevice().screenQueries, 1);
}

}  // namespace
