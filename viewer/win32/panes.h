#pragma once
// The small windows the main window is built from: the host of the toolbar,
// the hint pane over the empty list, the summary pane about the open file,
// and the tree binding that selects the item under a right click.

#include <windows.h>

#include <cstdint>

#include "foundation/string.h"
#include "foundation/win32/scoped_handle.h"
#include "foundation/win32/wnd.h"

// value given for 96 DPI scaled to the screen's vertical DPI, read once.
int ScaleForDpiY(int value);

// Child ids of the panes.
inline constexpr int kToolbarHostId = 0x520E;
inline constexpr int kInfoTextId = 0x520F;
inline constexpr int kSummaryId = 0x5210;

// Carries the toolbar and hands its commands to the main window.
class CToolbarParentWnd : public CJyxWnd {
 public:
  // Creates the host visible at (0, 0), width wide and 0 high, in parent.
  bool Create(int width, HWND parent);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// One centred, word-wrapped text over the list while no file is open.
class CInfoTextWnd : public CJyxWnd {
 public:
  CInfoTextWnd();
  // Destroys the window; the font goes with the object.
  ~CInfoTextWnd() override;
  // Creates the pane hidden, of size 0, in parent.
  bool Create(HWND parent);
  // The text shown; the pane is redrawn.
  void SetText(const CString& newText);
  const CString& GetText() const { return text; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Draw(HDC dc) const;

  CScopedGdiObject<HFONT> font;
  CString text;
};

// Five lines of a label and a value about the open file.
class CFileSummaryWnd : public CJyxWnd {
 public:
  CFileSummaryWnd();
  // Destroys the window; the font goes with the object.
  ~CFileSummaryWnd() override;
  // Creates the pane visible with a sunken edge, of size 0, in parent.
  bool Create(HWND parent);
  // All values empty.
  void Clear();
  void SetFile(const CString& value);
  // The backup time (UTC), shown in local time.
  void SetDate(uint64_t fileTime);
  void SetSize(uint64_t size);
  void SetDevice(const CString& value);
  void SetPlatform(const CString& value);
  // The line texts as drawn ("File: C:\b.qorbkp"), for tests.
  CString GetLineText(int line) const;
  // The part of the pane (client coordinates) that a control of the parent
  // covers (the View Comment button); empty when none. A line that passes
  // beside it ends left of it, so that no text hides under the control.
  void SetCoveredRect(const RECT& covered);
  // Where line is drawn, in client coordinates (its measured height, and the
  // width it may use).
  RECT GetLineRect(int line) const;
  HFONT GetFont() const { return font.Get(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static constexpr int kLineCount = 5;

 private:
  void Paint();
  void Changed() const;
  // The rectangles of all lines, measured on dc with the pane's font selected.
  void MeasureLines(HDC dc, RECT (&lines)[kLineCount]) const;

  CScopedGdiObject<HFONT> font;
  CString values[kLineCount];
  RECT coveredRect{};
};

// The tree control's binding: a right click selects the item under it
// before the control's own handling sends NM_RCLICK.
class CFixedTreeView : public CJyxWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int rightClickX = 0;
  int rightClickY = 0;
};
