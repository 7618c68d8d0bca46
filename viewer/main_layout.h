#pragma once
// Window-free geometry and texts of the viewer's main window: where the
// panes go for a client size, how far the splitter may move, and what the
// status bar says for a tree folder.

#include "content/index/items_list.h"
#include "foundation/string.h"

struct SPaneRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The panes of the content area, between the toolbar (top) and the status
// bar (bottom), beside a splitter from splitterLeft to splitterRight.
struct SPaneLayout {
  SPaneRect tree;
  SPaneRect list;
  SPaneRect summary;
  SPaneRect commentButton;
};

// The panes for content rows top..bottom of a client area clientWidth wide.
// line is the summary pane's line height (ScaleForDpiY(16)); the button
// size and margin come already scaled.
SPaneLayout ComputePaneLayout(int top, int bottom, int clientWidth, int splitterLeft, int splitterRight,
                              int line, int buttonWidth, int buttonHeight, int buttonMargin);

// Width of the splitter bar.
inline constexpr int kSplitterWidth = 4;
// The splitter's first x for a client area of clientWidth: 80 % of it, at
// most 250.
int InitialSplitterX(int clientWidth);
// The splitter's x after a drag of distance from left: at most clientWidth
// - 12, then at least 8 (the lower bound wins on a narrow window).
int ClampSplitterX(int left, int distance, int clientWidth);

// The status bar text for a folder of the item index: its path, without the
// registry prefix "\REG:\" for a registry folder; empty for null.
CString StatusTextForFolder(const CItemsList::CTreeItem* folder);
