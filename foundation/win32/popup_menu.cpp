// Pop-up menus from the program's resources, behind a test hook.

#include "foundation/win32/popup_menu.h"

#include "foundation/sys/win32/instance.h"
#include "foundation/win32/localizer.h"

namespace {

// Shows pop-up menus loaded from resources or built by the program, asking one process-wide hook
// pointer before any tracking. A CPopupMenu loads and translates in its constructor, so changes a
// caller makes through GetPopup come after translation.
PopupMenuHook g_popupMenuHook = nullptr;

}  // namespace

void SetPopupMenuHook(PopupMenuHook hook) {
  g_popupMenuHook = hook;
}

CPopupMenu::CPopupMenu(UINT menuId) : m_menuId(menuId) {
  if (menuId == 0) return;
  m_menu.Reset(LoadMenuW(GetProgramInstance(), MAKEINTRESOURCEW(menuId)));
  if (m_menu) GetLocalizer().TranslateMenu(m_menu.Get());
}

UINT CPopupMenu::Track(HWND owner, POINT screen, UINT flags) const {
  // Tested before the hook, so the hook hears nothing of a menu that failed to load.
  if (!m_menu) return 0;
  HMENU popup = GetPopup();
  if (g_popupMenuHook) return g_popupMenuHook(m_menuId, popup);
  if (!popup) return 0;
  return UINT(TrackPopupMenuEx(popup, flags, screen.x, screen.y, owner, nullptr));
}

UINT TrackBuiltPopupMenu(HMENU popup, HWND owner, POINT screen, UINT flags) {
  if (g_popupMenuHook) return g_popupMenuHook(0, popup);
  if (!popup) return 0;
  return UINT(TrackPopupMenuEx(popup, flags, screen.x, screen.y, owner, nullptr));
}

void ShowPopupMenu(HWND owner, UINT menuId, POINT screen) {
  CPopupMenu menu(menuId);
  menu.Track(owner, screen, TPM_LEFTBUTTON);
}
