// The components page.

#include "setup/win32/page_components.h"

#include <algorithm>

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/popup_menu.h"
#include "platform/wizard/controls.h"
#include "platform/wizard/module.h"
#include "resources/setup/resource.h"
#include "resources/setup/strings.h"
#include "setup/file_ids.h"
#include "setup/setup_state.h"
#include "setup/win32/setup_resources.h"
#include "setup/win32/wizard_messages.h"

namespace {

// The translation of text, cut to a record field of units (its NUL
// included).
std::u16string TranslateField(const std::u16string& text, size_t units) {
  std::u16string translated = TranslateSetupText(text.c_str());
  // One unit is kept for the NUL: with units 64, a translation of 70 units is cut to 63.
  if (translated.size() >= units) translated.resize(units - 1);
  return translated;
}

// The caller owns the returned list; it is null when either bitmap cannot be loaded or the list
// cannot be made.
HIMAGELIST MakeStateImages() {
  HINSTANCE resources = wizard::GetModule().GetResourceInstance();
  HBITMAP images = static_cast<HBITMAP>(LoadImageW(resources, MAKEINTRESOURCEW(IDB_STATE_IMAGES), IMAGE_BITMAP, 0, 0,
                                                   LR_CREATEDIBSECTION));
  HBITMAP mask = static_cast<HBITMAP>(LoadImageW(resources, MAKEINTRESOURCEW(IDB_STATE_MASK), IMAGE_BITMAP, 0, 0,
                                                 LR_MONOCHROME));
  HIMAGELIST list = nullptr;
  if (images && mask) {
    list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 0);
    if (list) ImageList_Add(list, images, mask);
  }
  // ImageList_Add copies the pictures, so both bitmaps can go whether or not the list was made.
  if (images) DeleteObject(images);
  if (mask) DeleteObject(mask);
  return list;
}

// Measures with the font selected into dc, so the caller has to select the right one first.
SIZE TextSize(HDC dc, const std::u16string& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, W(text.c_str()), int(text.size()), &size);
  return size;
}

// Moves child id of page, or makes it as a static when create is set.
void PlaceStatic(HWND page, int id, const std::u16string& text, const RECT& rect, DWORD style, bool create,
                 HFONT font) {
  // The text, style and font count only when the static is made; one that exists is just moved and
  // keeps its text, even with create set.
  HWND window = GetDlgItem(page, id);
  if (create && !window) {
    window = CreateWindowExW(0, L"STATIC", W(text.c_str()), WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, page,
                             reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    if (window) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return;
  }
  if (window) MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

}  // namespace

UINT TrackMenuAtPoint(int x, HMENU menu, int y, HWND owner) {
  POINT point{x, y};
  // Only a point on no monitor is corrected, and only in x: with a nearest work area from 0 to
  // 1920, x = -30 becomes 0. y is passed on as it is.
  if (!MonitorFromPoint(point, MONITOR_DEFAULTTONULL)) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &monitor))
      point.x = std::clamp(point.x, monitor.rcWork.left, monitor.rcWork.right);
  }
  return TrackBuiltPopupMenu(menu, owner, point, TPM_RETURNCMD | TPM_LEFTBUTTON);
}

CPropPageStep8::CPropPageStep8()
    : CSetupPage(IDD_COMPONENTS,
                 {{IDC_COMPONENTS_TREE, wizard::kResizeSizeX | wizard::kResizeSizeY},
                  {IDC_COMPONENTS_GROUP, wizard::kResizeMoveX | wizard::kResizeSizeY},
                  {IDC_COMPONENTS_DESCRIPTION, wizard::kResizeMoveX | wizard::kResizeSizeY}}) {
  // Made with the sheet, as the installation may ask for the tree.
  m_psp.dwFlags |= PSP_PREMATURE;
  LoadComponents();
}

CPropPageStep8::~CPropPageStep8() {
  // A tree view does not destroy its state image list, so the page has to.
  if (m_stateImages) ImageList_Destroy(m_stateImages);
}

// The screen type names are read first because the space table is used only when there are some. A
// components table that cannot be read leaves the model empty, and OnSetActive then skips the
// page.
void CPropPageStep8::LoadComponents() {
  std::vector<uint8_t> bytes;
  if (LoadFileResource(kFileScreenTypes, bytes, true))
    ParseScreenTypeNames(bytes.data(), bytes.size(), m_screenTypeNames);
  if (LoadFileResource(kFileScreenSizes, bytes, true)) ParseScreenSizes(bytes.data(), bytes.size(), m_screenSizes);
  std::vector<uint32_t> space;
  const bool haveSpace = !m_screenTypeNames.empty() && LoadFileResource(kFileSpaceNeeded, bytes, true) &&
                         ParseSpaceTable(bytes.data(), bytes.size(), space);
  std::vector<SComponentRecord> records;
  if (!LoadFileResource(kFileComponents, bytes, true) || !ParseComponentTable(bytes.data(), bytes.size(), records))
    return;
  for (SComponentRecord& record : records) {
    // Names and descriptions are translated before the records move into the model, so the tree
    // and the description box show translated text.
    record.Name = TranslateField(record.Name, kComponentNameUnits);
    record.Description = TranslateField(record.Description, kComponentDescriptionUnits);
  }
  // A null space table tells the model that no sizes could be read.
  m_model.Load(std::move(records), m_screenTypeNames.size(), haveSpace ? &space : nullptr);
}

void CPropPageStep8::OnInitPage() {
  HWND tree = GetDlgItem(IDC_COMPONENTS_TREE);
  // The list is made once and used again if the page's window is initialized again.
  if (!m_stateImages) m_stateImages = MakeStateImages();
  wizard::CTreeViewCtrl(tree).SetImageList(m_stateImages, TVSIL_STATE);
  if (!m_model.IsEmpty()) m_tree.Attach(tree, m_model);
}

LRESULT CPropPageStep8::OnSetActive() {
  // -1 makes the sheet pass over this page.
  if (m_model.IsEmpty()) return -1;
  ShowHeaderPage(PSWIZB_BACK | PSWIZB_NEXT);
  const bool first = !m_shown;
  m_shown = true;
  // Posted, not called, so that OnFirstShow runs after this activation has returned to the message
  // loop.
  if (first) PostMessage(WM_FEATURES_FIRST_SHOW);
  // Without screen types there is no size line to lay out.
  if (m_screenTypeNames.empty()) return 0;
  const SSetupState& state = GetSetupState();
  if (first) {
    // The device's screen picks the type on the first visit only; later visits keep what the user
    // chose from the menu.
    const int type = FindScreenType(m_screenSizes, state.DeviceScreenWidth, state.DeviceScreenHeight);
    if (type >= 0 && size_t(type) < m_screenTypeNames.size()) m_tree.SetScreenType(size_t(type));
  }
  // Room is made only once, as each further call with makeRoom would shorten the controls again.
  LayoutSizeLine(m_tree.GetScreenType(), first, first);
  return 0;
}

void CPropPageStep8::OnFirstShow() {
  UpdateSizeText();
  const wizard::CTreeViewCtrl tree(m_tree.m_hWnd);
  // Buttons only help a tree that has a third level under its first branch.
  bool deep = false;
  // Only the children of the first root item are looked at; one of them having a child of its own
  // is enough to keep the buttons.
  HTREEITEM first = tree.GetRootItem();
  for (HTREEITEM child = first ? tree.GetChildItem(first) : nullptr; child; child = tree.GetNextSiblingItem(child))
    if (tree.GetChildItem(child)) deep = true;
  if (!first || !tree.GetChildItem(first) || !deep) tree.ModifyStyle(TVS_HASBUTTONS, 0);
  tree.ModifyStyle(0, TVS_NOHSCROLL);
  // Nothing is moved or sized here; SWP_FRAMECHANGED makes the window take up the changed styles.
  tree.SetWindowPos(nullptr, 0, 0, 0, 0,
                    SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  tree.ShowWindow(SW_HIDE);
  tree.ShowWindow(SW_SHOW);
  tree.SetFocus();
}

void CPropPageStep8::ShowComponentDescription(HTREEITEM item) {
  const size_t index = m_tree.GetItemIndex(item);
  // An item without a record leaves the description shown before.
  if (!item || index >= m_model.GetCount()) return;
  SetDlgItemText(IDC_COMPONENTS_DESCRIPTION, W(m_model.GetRecord(index).Description.c_str()));
}

// Lays out one line under the tree: label, screen type link, device text and size. The widths are
// measured in the tree's font, which the statics also get, so a new type name shifts all that
// follows it.
void CPropPageStep8::LayoutSizeLine(size_t type, bool makeRoom, bool create) {
  if (type >= m_screenTypeNames.size()) return;
  const wizard::CWindow tree(GetDlgItem(IDC_COMPONENTS_TREE));
  const std::u16string label = LoadSetupString(IDS_SPACE_REQUIRED);
  const std::u16string device = LoadSetupString(IDS_SPACE_DEVICE);
  const std::u16string& name = m_screenTypeNames[type];
  HFONT font = tree.GetFont();
  HDC dc = GetDC(tree);
  HGDIOBJ old = SelectObject(dc, font);
  const SIZE labelSize = TextSize(dc, label);
  const SIZE deviceSize = TextSize(dc, device);
  const SIZE nameSize = TextSize(dc, name);
  const SIZE blank = TextSize(dc, u" ");
  SelectObject(dc, old);
  ReleaseDC(tree, dc);
  if (makeRoom) {
    for (int id : {IDC_COMPONENTS_TREE, IDC_COMPONENTS_GROUP, IDC_COMPONENTS_DESCRIPTION}) {
      // Each control gives up two text lines, down to a height of 0: at a text height of 13, a
      // tree 200 high becomes 174.
      const RECT rect = GetChildRect(id);
      ::MoveWindow(GetDlgItem(id), rect.left, rect.top, rect.right - rect.left,
                   std::max<LONG>(0, rect.bottom - rect.top - 2 * nameSize.cy), TRUE);
    }
    // Later resizing starts from the shortened layout.
    ResetResizeLayout();
  }
  const RECT area = GetChildRect(IDC_COMPONENTS_TREE);
  // One line's height stays blank below the tree and the size line takes the second, which uses up
  // the two lines freed above.
  const LONG top = area.bottom + labelSize.cy;
  LONG x = area.left;
  PlaceStatic(m_hWnd, IDC_SIZE_LABEL, label, RECT{x, top, x + labelSize.cx, top + labelSize.cy}, 0, create, font);
  x += labelSize.cx + blank.cx;
  const RECT link{x, top, x + nameSize.cx, top + nameSize.cy};
  // The link is made once; afterwards it is moved and relabelled, since the name and its width
  // change with the type.
  if (create && !m_screenTypeLink.IsWindow()) {
    m_screenTypeLink.CreateLink(m_hWnd, link, W(name.c_str()), IDC_SIZE_SCREEN_TYPE);
    m_screenTypeLink.SetCommandMode(true);
  } else {
    m_screenTypeLink.MoveWindow(link.left, link.top, link.right - link.left, link.bottom - link.top);
    m_screenTypeLink.SetLabel(W(name.c_str()));
  }
  x += nameSize.cx + blank.cx;
  PlaceStatic(m_hWnd, IDC_SIZE_DEVICE, device, RECT{x, top, x + deviceSize.cx, top + deviceSize.cy}, 0, create,
              font);
  x += deviceSize.cx + 2;
  // The size is right-aligned to the tree's right edge. When the texts before it already pass that
  // edge, std::max makes the width 0 instead of negative.
  PlaceStatic(m_hWnd, IDC_SIZE_TEXT, u"", RECT{x, top, std::max(x, area.right), top + labelSize.cy}, SS_RIGHT,
              create, font);
}

void CPropPageStep8::UpdateSizeText() {
  // The control is missing until LayoutSizeLine has made it, and stays so without screen types.
  HWND text = GetDlgItem(IDC_SIZE_TEXT);
  if (!text) return;
  ::SetWindowTextW(text, W(FormatSpaceText(m_tree.SumSizes()).c_str()));
}

void CPropPageStep8::ShowScreenTypeMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const size_t selected = m_tree.GetScreenType();
  for (size_t i = 0; i < m_screenTypeNames.size(); ++i) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    item.fType = MFT_STRING | MFT_RADIOCHECK;
    item.fState = i == selected ? MFS_CHECKED : 0;
    // Ids run on from ID_SCREEN_TYPE_FIRST in list order, so the third type has that id plus 2 and
    // the subtraction below gives back its index.
    item.wID = UINT(ID_SCREEN_TYPE_FIRST + i);
    // dwTypeData takes a non-const pointer, so the name is copied into a buffer that lives until
    // the item is inserted.
    std::wstring text(W(m_screenTypeNames[i].c_str()));
    item.dwTypeData = text.data();
    InsertMenuItemW(menu, UINT(i), TRUE, &item);
  }
  const RECT link = m_screenTypeLink.GetWindowRect();
  const UINT command = TrackMenuAtPoint(link.left, menu, link.bottom, m_hWnd);
  DestroyMenu(menu);
  // A result outside the ids given above, as when the menu is dismissed, changes nothing.
  if (command < ID_SCREEN_TYPE_FIRST || command >= ID_SCREEN_TYPE_FIRST + m_screenTypeNames.size()) return;
  m_tree.SetScreenType(command - ID_SCREEN_TYPE_FIRST);
  // The new name may differ in width, so the line is laid out again, without shortening the tree
  // or making controls.
  LayoutSizeLine(m_tree.GetScreenType(), false, false);
  UpdateSizeText();
}

bool CPropPageStep8::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_FEATURES_FIRST_SHOW:
      OnFirstShow();
      break;
    case WM_FEATURES_CHANGED:
      UpdateSizeText();
      break;
    case WM_GET_FEATURES_TREE:
      // The answer is the address of the page's own member, so it is valid only while the page
      // object lives.
      result = reinterpret_cast<LRESULT>(&m_tree);
      return true;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDC_SIZE_SCREEN_TYPE) return false;
      ShowScreenTypeMenu();
      break;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      // Other notifications, and those of other controls, are left unhandled.
      if (!header || header->idFrom != IDC_COMPONENTS_TREE || header->code != TVN_SELCHANGEDW) return false;
      ShowComponentDescription(reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemNew.hItem);
      break;
    }
    default:
      return false;
  }
  result = 0;
  return true;
}
