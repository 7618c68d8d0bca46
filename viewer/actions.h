#pragma once
// The one decision table behind the Extract button, the Extract command and
// the context menus: for what has the focus (the tree's selected item or the
// list's row) it gives the command that Extract runs and the pop-up menu a
// right click shows. The button is enabled exactly when the command is not
// 0, so the three cannot disagree.

#include <cstdint>

#include "viewer/list_modes.h"

enum class EActionFocus { Other, Tree, List };

// The top-level tree node an item lies below (or is).
enum class ETreeRootKind { None, Files, Registry, Messages, Pim };

struct SActionContext {
  EActionFocus focus = EActionFocus::Other;
  // Tree: the selected item's top-level node (None: no selection or a node
  // of no kind) and LPARAM (0 for the top-level nodes themselves).
  ETreeRootKind treeRoot = ETreeRootKind::None;
  intptr_t treeParam = 0;
  // Whether the backup has item index streams (extraction needs them).
  bool hasItemIndex = false;
  // List: the mode, whether a row is selected and, in the file and registry
  // modes, the ITEM_* type of that row's item.
  int listMode = LIST_MODE_NONE;
  bool hasRow = false;
  uint32_t rowItemType = 0;
};

struct SAction {
  uint32_t command = 0;  // ID_* that Extract runs; 0: none (button disabled)
  uint32_t menu = 0;     // IDR_MENU_* of the context menu; 0: none
};

// The action for a context. Pure; no side effects.
SAction GetFocusAction(const SActionContext& context);
