#pragma once
// The viewer's context menus: loaded from the program's resources,
// translated, tracked at a screen point and destroyed. Tests install a hook
// that is told the menu id instead of tracking it.

#include <windows.h>

// Gets the id of a menu that loaded and would now be tracked.
using ViewerPopupMenuHook = void (*)(UINT menuId);

// Installs the hook (null restores tracking). User-interface thread.
void SetViewerPopupMenuHook(ViewerPopupMenuHook hook);

// Shows the first pop-up of menu resource menuId at screen (left button
// chooses); the chosen item arrives at owner as WM_COMMAND. Nothing when the
// menu cannot be loaded or menuId is 0.
void ShowViewerPopupMenu(HWND owner, UINT menuId, POINT screen);
