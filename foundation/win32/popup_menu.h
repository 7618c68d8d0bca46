#pragma once
// Context and tray menus: a menu resource of the program, translated right
// before it is tracked, and destroyed afterwards. Tests install a hook that
// is told the menu and answers instead of tracking it.

#include <windows.h>

#include "foundation/win32/scoped_handle.h"

// Gets the id of a menu that loaded and would now be tracked, and its first
// pop-up (null when it has none; the hook may read its items); returns what
// the tracking would have: the chosen command with TPM_RETURNCMD (0: none).
using PopupMenuHook = UINT (*)(UINT menuId, HMENU popup);

// Installs the hook (null restores tracking). User-interface thread.
void SetPopupMenuHook(PopupMenuHook hook);

// One loaded menu resource, translated; destroyed with the object.
class CPopupMenu {
 public:
  // Loads menu resource menuId of the program's instance and translates its
  // texts. IsLoaded is false when it cannot be loaded or menuId is 0.
  explicit CPopupMenu(UINT menuId);

  bool IsLoaded() const { return bool(m_menu); }
  // The first pop-up of the menu, whose items the caller may change before
  // Track; null when not loaded or without one.
  HMENU GetPopup() const { return m_menu ? GetSubMenu(m_menu.Get(), 0) : nullptr; }

  // Tracks the first pop-up at screen with flags (TPM_*), owned by owner;
  // the chosen item arrives at owner as WM_COMMAND, or with TPM_RETURNCMD
  // comes back as the result (0: none). Under the hook the hook answers
  // (also without a pop-up); 0 when not loaded.
  UINT Track(HWND owner, POINT screen, UINT flags) const;

 private:
  UINT m_menuId;
  CScopedMenu m_menu;
};

// Tracks a menu the program built (popup) at screen with flags, owned by
// owner, as CPopupMenu::Track does; under the hook the hook answers, told
// menu id 0.
UINT TrackBuiltPopupMenu(HMENU popup, HWND owner, POINT screen, UINT flags);

// Loads, tracks with TPM_LEFTBUTTON and destroys menu resource menuId at
// screen; the chosen item arrives at owner as WM_COMMAND. Nothing when the
// menu cannot be loaded or menuId is 0.
void ShowPopupMenu(HWND owner, UINT menuId, POINT screen);
