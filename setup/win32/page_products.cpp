// The extra-products page.

#include "setup/win32/page_products.h"

#include <string>
#include <vector>

#include "foundation/sys/win32/wide.h"
#include "platform/wizard/controls.h"
#include "resources/setup/resource.h"
#include "setup/file_ids.h"
#include "setup/icon_file.h"
#include "setup/setup_text.h"
#include "setup/win32/device_queries.h"
#include "setup/win32/setup_resources.h"
#include "setup/win32/wizard_messages.h"

namespace {

// Fills up to three fixed rows of controls with the products that suit the connected device.
// OnInitPage loads and filters the table, fills or hides each row, and then makes room for long
// descriptions, which needs the texts already in place. One index serves throughout: row n of
// kRows, slot n of m_products and icon n belong together. The ticks are copied into the slots on
// Next, and other windows can fetch the result by message.
struct SRowIds {
  int check;
  int icon;
  int text;
};

constexpr SRowIds kRows[kOtherProductSlots] = {
    {IDC_PRODUCT1_CHECK, IDC_PRODUCT1_ICON, IDC_PRODUCT1_TEXT},
    {IDC_PRODUCT2_CHECK, IDC_PRODUCT2_ICON, IDC_PRODUCT2_TEXT},
    {IDC_PRODUCT3_CHECK, IDC_PRODUCT3_ICON, IDC_PRODUCT3_TEXT},
};

constexpr uint32_t kIconSize = 32;

// A product's name or description as the page shows it: translated by the
// language file like the page's own texts, since it is set after them.
std::u16string ProductText(const std::u16string& text) {
  return ArePagesTranslated() ? std::u16string(TranslateSetupText(text.c_str())) : text;
}

// Moves control id of page down by dy pixels.
void MoveDown(HWND page, int id, int dy) {
  const RECT rect = wizard::CWindow(page).GetChildRect(id);
  SetWindowPos(GetDlgItem(page, id), nullptr, rect.left, rect.top + dy, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

HICON LoadIconFromFileResource(uint32_t id) {
  std::vector<uint8_t> bytes;
  SIconImage image;
  // The image found is only a range within bytes, so bytes must live until the icon has been
  // created from it.
  if (!LoadFileResource(id, bytes, true) || !FindIconImage(bytes.data(), bytes.size(), kIconSize, image)) return nullptr;
  // Keeps the cast to DWORD below from cutting off a larger length.
  if (image.length > 0x7FFFFFFF) return nullptr;
  return CreateIconFromResourceEx(bytes.data() + image.offset, DWORD(image.length), TRUE, 0x00030000, int(kIconSize),
                                  int(kIconSize), LR_DEFAULTCOLOR);
}

CPropPageStep9::CPropPageStep9() : CSetupPage(IDD_PRODUCTS) {}

void CPropPageStep9::OnInitPage() {
  LoadProducts();
  for (size_t row = 0; row < kOtherProductSlots; ++row) ShowRow(row);
  FitDescriptions();
}

void CPropPageStep9::LoadProducts() {
  std::vector<uint8_t> bytes;
  std::vector<SOtherProduct> table;
  if (!LoadFileResource(kFileProducts, bytes, true) || !ParseOtherProducts(bytes.data(), bytes.size(), table)) return;
  m_products = KeepProductsForDevice(table, GetDevicePlatformMask(GetPropertySheet()));
  // Set even when no product suits the device: GetProducts then returns a table with a count of 0,
  // not null.
  m_loaded = true;
}

void CPropPageStep9::ShowRow(size_t row) {
  const SRowIds& ids = kRows[row];
  wizard::CButton check(GetDlgItem(ids.check));
  check.SetCheck(BST_UNCHECKED);
  // Rows past the count have no product, so their three controls are hidden and the slot is not
  // read.
  if (row >= m_products.Count) {
    for (int id : {ids.check, ids.icon, ids.text}) HideControl(m_hWnd, id);
    return;
  }
  const SOtherProduct& product = m_products.Slots[row];
  check.SetFont(GetTitleFont(check));
  check.SetWindowText(W(ProductText(product.Name).c_str()));
  // The static control only borrows the icon, so m_icons keeps it for as long as the page object
  // exists.
  m_icons[row].Attach(LoadIconFromFileResource(product.IconFileId));
  wizard::CStatic(GetDlgItem(ids.icon)).SetIcon(m_icons[row]);
  // Line breaks are expanded after translation, so those in a translated text are covered too.
  SetDlgItemText(ids.text, W(ExpandLineBreaks(ProductText(product.Description)).c_str()));
}

void CPropPageStep9::FitDescriptions() {
  // 80 tenths of a point is 8 points.
  CreateSetupFont(m_descriptionFont, 80, false);
  HDC dc = GetDC(m_hWnd);
  HGDIOBJ old = SelectObject(dc, m_descriptionFont.Get());
  // The last slot is not measured, since no row below it would need to move: with three slots,
  // only rows 0 and 1 can grow.
  for (size_t row = 0; row + 1 < kOtherProductSlots && row < m_products.Count; ++row) {
    const int id = kRows[row].text;
    // Read afresh in each pass, because an earlier row that grew has already moved this one.
    const RECT rect = GetChildRect(id);
    RECT needed = rect;
    const std::wstring text = GetDlgItemText(id);
    // DT_CALCRECT draws nothing: it keeps the width given in needed, wraps the words to it and
    // sets the bottom to fit.
    DrawTextW(dc, text.c_str(), int(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK);
    // A text box 26 high that needs 39 grows by 13, and all rows below move down 13. If row 1 then
    // grows by 10, row 2 has moved 23 in all.
    const int grow = (needed.bottom - needed.top) - (rect.bottom - rect.top);
    if (grow <= 0) continue;
    ::MoveWindow(GetDlgItem(id), rect.left, rect.top, rect.right - rect.left, needed.bottom - needed.top, TRUE);
    for (size_t below = row + 1; below < kOtherProductSlots; ++below)
      for (int moved : {kRows[below].check, kRows[below].icon, kRows[below].text}) MoveDown(m_hWnd, moved, grow);
  }
  // The old font goes back before the device context is released, so m_descriptionFont is not left
  // selected in it.
  SelectObject(dc, old);
  ReleaseDC(m_hWnd, dc);
}

LRESULT CPropPageStep9::OnSetActive() {
  ShowHeaderPage(PSWIZB_BACK | PSWIZB_NEXT);
  // Returning -1 makes the sheet pass over this page.
  return m_products.Count == 0 ? -1 : 0;
}

LRESULT CPropPageStep9::OnWizardNext() {
  for (size_t row = 0; row < m_products.Count; ++row)
    m_products.Slots[row].Selected = wizard::CButton(GetDlgItem(kRows[row].check)).IsChecked();
  return 0;
}

bool CPropPageStep9::OnPageMessage(UINT message, WPARAM, LPARAM, LRESULT& result) {
  if (message != WM_GET_OTHER_PRODUCTS) return false;
  // The answer is a pointer into this page, or 0 when no table was loaded. The receiver must not
  // free it or use it after the page object is gone.
  result = reinterpret_cast<LRESULT>(GetProducts());
  return true;
}
