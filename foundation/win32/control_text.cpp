// Reading control texts with growing buffers.

#include "foundation/win32/control_text.h"

#include "foundation/sys/win32/wide.h"
#include "foundation/wstr.h"

namespace {

constexpr int kFirstTextSize = 192;
// Texts longer than this are taken as they come back (cut by the control).
constexpr int kMaxTextSize = 1 << 20;
constexpr int kWindowTextSlack = 32;
constexpr int kWindowTextLimitSlack = 24;

// Calls ask(buffer, size) with sizes 288, 432, 648 ... until the text the
// control wrote is shorter than size - 1, so that it cannot have been cut.
// ask returns false when the message fails; the text is then empty.
template <class Ask>
CString ReadGrowing(Ask ask) {
  CString text;
  int size = kFirstTextSize;
  for (;;) {
    size = size * 3 / 2;
    char16_t* buffer = text.GetBuffer(size + 1);
    if (!buffer) return CString();
    buffer[0] = 0;
    if (!ask(buffer, size)) {
      text.ReleaseBuffer(0);
      return CString();
    }
    buffer[size] = 0;
    const int length = JyxStrLen(buffer);
    text.ReleaseBuffer(length);
    if (length < size - 1 || size >= kMaxTextSize) return text;
  }
}

}  // namespace

CString GetTreeItemText(HWND tree, HTREEITEM item) {
  if (!tree) return CString();
  return ReadGrowing([&](char16_t* buffer, int size) {
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = W(buffer);
    tv.cchTextMax = size;
    return SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)) != FALSE;
  });
}

LPARAM GetTreeItemParam(HWND tree, HTREEITEM item) {
  TVITEMW tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  if (!tree || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return 0;
  return tv.lParam;
}

LPARAM GetListItemParam(HWND list, int index) {
  LVITEMW lv{};
  lv.mask = LVIF_PARAM;
  lv.iItem = index;
  lv.iSubItem = 0;
  if (!list || !SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv))) return 0;
  return lv.lParam;
}

CString GetListItemText(HWND list, int index) {
  if (!list) return CString();
  return ReadGrowing([&](char16_t* buffer, int size) {
    LVITEMW lv{};
    lv.iSubItem = 1;
    lv.pszText = W(buffer);
    lv.cchTextMax = size;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&lv));
    return true;
  });
}

bool ReadWindowText(CString& out, HWND window) {
  out.Empty();
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return true;
  if (length > CString::kMaxLength - kWindowTextSlack) return false;
  char16_t* buffer = out.GetBuffer(length + kWindowTextSlack);
  if (!buffer) return false;
  const int read = GetWindowTextW(window, W(buffer), length + kWindowTextLimitSlack);
  if (read <= 0) {
    out.ReleaseBuffer(0);
    out.Empty();
    return false;
  }
  out.ReleaseBuffer(-1);
  return true;
}

CString GetWindowTextString(HWND window) {
  CString text;
  ReadWindowText(text, window);
  return text;
}
