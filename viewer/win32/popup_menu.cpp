// Context menus.

#include "viewer/win32/popup_menu.h"

#include "foundation/sys/win32/instance.h"
#include "foundation/win32/localizer.h"

namespace {

// Loads, translates and tracks a context menu, or reports its id to g_hook when one is set.
ViewerPopupMenuHook g_hook = nullptr;

}  // namespace

void SetViewerPopupMenuHook(ViewerPopupMenuHook hook) { g_hook = hook; }

void ShowViewerPopupMenu(HWND owner, UINT menuId, POINT screen) {
  if (menuId == 0) return;
  HMENU menu = LoadMenuW(GetProgramInstance(), MAKEINTRESOURCEW(menuId));
  if (!menu) return;
  GetLocalizer().TranslateMenu(menu);
  // The pop-up belongs to menu, so the one DestroyMenu at the end frees both.
  HMENU popup = GetSubMenu(menu, 0);
  if (g_hook)
    g_hook(menuId);
  else if (popup)
    TrackPopupMenuEx(popup, TPM_LEFTBUTTON, screen.x, screen.y, owner, nullptr);
  DestroyMenu(menu);
}
