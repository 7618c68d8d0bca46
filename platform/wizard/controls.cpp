// Control wrapper calls that take more than one message.

#include "platform/wizard/controls.h"

namespace wizard {

std::wstring CComboBox::GetLBText(int index) const {
  const LRESULT length = SendMessage(CB_GETLBTEXTLEN, WPARAM(index));
  // An empty item and a failed query both give an empty string.
  if (length == CB_ERR || length <= 0) return std::wstring();
  // The reported length leaves out the terminator that CB_GETLBTEXT also writes: 5 characters need
  // a buffer of 6, cut back to 5 below.
  std::wstring text(size_t(length) + 1, L'\0');
  const LRESULT copied = SendMessage(CB_GETLBTEXT, WPARAM(index), LPARAM(text.data()));
  // The length query may report more than the real text, so the count actually copied decides the
  // final size.
  text.resize(copied == CB_ERR || copied < 0 ? 0 : size_t(copied));
  return text;
}

std::wstring CListBox::GetText(int index) const {
  const LRESULT length = SendMessage(LB_GETTEXTLEN, WPARAM(index));
  if (length == LB_ERR || length <= 0) return std::wstring();
  // One extra place for the terminator, as in CComboBox::GetLBText.
  std::wstring text(size_t(length) + 1, L'\0');
  const LRESULT copied = SendMessage(LB_GETTEXT, WPARAM(index), LPARAM(text.data()));
  text.resize(copied == LB_ERR || copied < 0 ? 0 : size_t(copied));
  return text;
}

HTREEITEM CTreeViewCtrl::InsertItem(const wchar_t* text, HTREEITEM parent, HTREEITEM insertAfter,
                                    LPARAM data) const {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = insertAfter;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  // The structure also serves calls that write text, hence the non-const pointer; an insertion
  // only reads it.
  insert.item.pszText = const_cast<wchar_t*>(text);
  insert.item.lParam = data;
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, LPARAM(&insert)));
}

bool CTreeViewCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) const {
  TVITEMW tv{};
  tv.mask = TVIF_STATE;
  tv.hItem = item;
  tv.state = state;
  // Only bits in mask change: state 0 with mask TVIS_BOLD clears bold and leaves the rest alone.
  tv.stateMask = mask;
  return SendMessage(TVM_SETITEMW, 0, LPARAM(&tv)) != 0;
}

LPARAM CTreeViewCtrl::GetItemData(HTREEITEM item) const {
  TVITEMW tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  // A stored 0 and a failed read look the same to the caller.
  return SendMessage(TVM_GETITEMW, 0, LPARAM(&tv)) ? tv.lParam : 0;
}

std::wstring CTreeViewCtrl::GetItemText(HTREEITEM item) const {
  // Tree items have no length query: grow the buffer until the text fits.
  for (size_t size = 256; size <= 65536; size *= 4) {
    std::wstring text(size, L'\0');
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text.data();
    tv.cchTextMax = int(size);
    if (!SendMessage(TVM_GETITEMW, 0, LPARAM(&tv))) return std::wstring();
    const size_t length = wcsnlen(text.data(), size);
    // Text that fills the buffer may have been cut, so it is read again with more room: 255
    // characters in the first 256 lead to a second try with 1024. The last try, with 65536,
    // accepts at most 65534 characters.
    if (length + 1 < size) {
      text.resize(length);
      return text;
    }
  }
  // Longer text yields an empty string, not a shortened one.
  return std::wstring();
}

HTREEITEM CTreeViewCtrl::HitTest(POINT point, UINT* flags) const {
  TVHITTESTINFO info{};
  info.pt = point;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, LPARAM(&info)));
  // The flags are filled in even when no item is hit, and tell where the point lies.
  if (flags) *flags = info.flags;
  return item;
}

}  // namespace wizard
