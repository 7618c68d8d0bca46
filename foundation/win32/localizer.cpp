// Translation of windows, combo boxes and menus, and the process-wide
// localizer. The string-table side (LoadLocalizedString, CQorLocalizerAPI) is
// in foundation/sys/win32, so that window-free code links without this
// library.

#include "foundation/win32/localizer.h"

#include <algorithm>

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/wstr.h"

namespace {

constexpr int kClassNameChars = 260;

// The text of combo item index, sized from CB_GETLBTEXTLEN; false when the
// item cannot be read.
bool ReadComboItem(HWND combo, int index, CString& out) {
  out.Empty();
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (length == CB_ERR || length < 0 || length >= CString::kMaxLength) return false;
  char16_t* buffer = out.GetBuffer(int(length));
  if (!buffer) return false;
  const LRESULT read = SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer));
  out.ReleaseBuffer(read == CB_ERR ? 0 : int(std::min<LRESULT>(read, length)));
  return read != CB_ERR;
}

// Puts translation in the place of item index, keeping its data and the
// selection. The old item goes only after the new one is in.
void ReplaceComboItem(HWND combo, int index, const char16_t* translation) {
  const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, WPARAM(index), 0);
  const LRESULT inserted =
      SendMessageW(combo, CB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(W(translation)));
  if (inserted == CB_ERR || inserted == CB_ERRSPACE) return;
  SendMessageW(combo, CB_SETITEMDATA, WPARAM(inserted), data);
  SendMessageW(combo, CB_DELETESTRING, WPARAM(index + 1), 0);
  if (selected != CB_ERR && SendMessageW(combo, CB_GETCURSEL, 0, 0) != selected)
    SendMessageW(combo, CB_SETCURSEL, WPARAM(selected), 0);
}

INT_PTR CALLBACK IgnoreAllDialogProc(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

bool IsComboBox(HWND window) {
  wchar_t name[kClassNameChars] = {};
  if (GetClassNameW(window, name, kClassNameChars) <= 0) return false;
  return JyxStrICmp(U(name), u"combobox") == 0;
}

// The text of the string item at position, or false for any other item.
bool ReadMenuString(HMENU menu, UINT position, CString& text, HMENU* submenu) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU;
  const bool exists = GetMenuItemInfoW(menu, position, TRUE, &info) != FALSE;
  *submenu = exists ? info.hSubMenu : nullptr;
  if (!exists || (info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) || info.cch == 0) return false;
  const UINT chars = info.cch;
  char16_t* buffer = text.GetBuffer(int(chars));
  if (!buffer) return false;
  info.fMask = MIIM_STRING;
  info.dwTypeData = W(buffer);
  info.cch = chars + 1;  // the length is set afresh for every call
  const bool read = GetMenuItemInfoW(menu, position, TRUE, &info) != FALSE;
  text.ReleaseBuffer(read ? -1 : 0);
  return read;
}

}  // namespace

void CQorLocalizerWTL::TranslateWindowText(HWND window) const {
  if (!IsWindow(window)) return;
  CString text;
  if (!ReadWindowText(text, window) || text.IsEmpty()) return;
  if (const char16_t* translation = Lookup(text)) SetWindowTextW(window, W(translation));
}

void CQorLocalizerWTL::TranslateComboBox(HWND combo) const {
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  CString text;
  for (int index = 0; index < count; ++index) {
    if (!ReadComboItem(combo, index, text)) continue;
    if (const char16_t* translation = Lookup(text)) ReplaceComboItem(combo, index, translation);
  }
}

void CQorLocalizerWTL::TranslateDialog(HWND window) const {
  if (!IsWindow(window)) return;
  TranslateWindowText(window);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    TranslateWindowText(child);
    if (IsComboBox(child)) TranslateComboBox(child);
  }
}

void CQorLocalizerWTL::TranslateMenu(HMENU menu) const {
  if (!menu) return;
  const int count = GetMenuItemCount(menu);
  CString text;
  for (int position = 0; position < count; ++position) {
    HMENU submenu = nullptr;
    if (ReadMenuString(menu, UINT(position), text, &submenu)) {
      if (const char16_t* translation = Lookup(text)) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STRING;
        info.dwTypeData = const_cast<wchar_t*>(W(translation));
        SetMenuItemInfoW(menu, UINT(position), TRUE, &info);
      }
    }
    if (submenu) TranslateMenu(submenu);
  }
}

HWND CQorLocalizerWTL::CreateDialogFromTemplate(HINSTANCE instance, UINT templateId, HWND parent) {
  return CreateDialogParamW(instance, MAKEINTRESOURCEW(templateId), parent, IgnoreAllDialogProc, 0);
}

namespace {

// The process-wide localizer, whose translations LoadLocalizedString applies
// from the moment it exists until process exit destroys it.
class CProcessLocalizer : public CQorLocalizerWTL {
 public:
  CProcessLocalizer() { SetStringLocalizer(this); }
};

}  // namespace

CQorLocalizerWTL& GetLocalizer() {
  static CProcessLocalizer localizer;
  return localizer;
}
