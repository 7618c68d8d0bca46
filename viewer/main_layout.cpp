// Main window geometry.

#include "viewer/main_layout.h"

// Plain arithmetic on the arguments, plus one text lookup for the status bar. The tree spans the
// full height left of the splitter, while the summary and the list share the right column: the
// summary is measured up from bottom and the list takes the rest.
SPaneLayout ComputePaneLayout(int top, int bottom, int clientWidth, int splitterLeft, int splitterRight,
                              int line, int buttonWidth, int buttonHeight, int buttonMargin) {
  SPaneLayout layout;
  const int summaryHeight = 5 * line + 40;
  layout.tree = SPaneRect{0, top, splitterLeft, bottom - top};
  layout.list =
      SPaneRect{splitterRight, top, clientWidth - splitterRight, (bottom - top) - (summaryHeight + 2)};
  layout.summary =
      SPaneRect{splitterRight, bottom - summaryHeight, clientWidth - splitterRight, summaryHeight};
  layout.commentButton = SPaneRect{clientWidth - buttonMargin - buttonWidth,
                                   bottom - buttonMargin - buttonHeight, buttonWidth, buttonHeight};
  return layout;
}

int InitialSplitterX(int clientWidth) {
  // Integer division rounds down: 300 gives 240, and from 313 on the result is 250.
  const int x = clientWidth * 80 / 100;
  return x > 250 ? 250 : x;
}

int ClampSplitterX(int left, int distance, int clientWidth) {
  int x = left + distance;
  if (x > clientWidth - 12) x = clientWidth - 12;
  if (x < 8) x = 8;
  return x;
}

CString StatusTextForFolder(const CItemsList::CTreeItem* folder) {
  if (!folder) return CString();
  const CString& path = folder->GetPath();
  if (folder->IsRegistry()) return path.GetLength() > 6 ? path.Mid(6) : CString();
  return path;
}
