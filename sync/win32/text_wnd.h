#pragma once
// CTextWnd: a text label of the status panel, plain or a link, drawn from
// its window text without flicker. With a background colour it fills
// itself; without one it asks its parent to paint its background (the
// background message: wParam = this window, lParam = the HDC to paint into).
//
// A link is underlined (not while the mouse button is held on it), shows
// the hand cursor over its text and reacts only there: a press on the text
// and a release on the text report a click to the parent as WM_COMMAND
// (control id, own window). A plain label reacts over its whole window.
//
// The owner creates it with CJyxWnd::Create (default class, this object as
// the creation parameter) and sets colours, fonts, the background message
// and the kind right after. User-interface thread only.

#include <windows.h>

#include "foundation/win32/wnd.h"
#include "sync/win32/drawn_press.h"

class CTextWnd : public CJyxWnd {
 public:
  // The background colour that means none: the parent paints it.
  static constexpr COLORREF kNoBackground = 0xFFFFFFFF;

  CTextWnd() = default;
  // Deletes the two fonts.
  ~CTextWnd() override;

  void SetColors(COLORREF textColor, COLORREF backgroundColor) {
    m_textColor = textColor;
    m_backgroundColor = backgroundColor;
  }
  // The message sent to the parent for the background; 0 for none.
  void SetBackgroundMessage(UINT message) { m_backgroundMessage = message; }
  void SetLink(bool isLink) { m_isLink = isLink; }
  // Word-wrapped lines instead of one line.
  void SetMultiLine(bool multiLine) { m_multiLine = multiLine; }
  // Replaces both fonts by Verdana of size pixels, plain and underlined.
  void MakeFonts(int size);

  // Whether the client point (x, y) is one the label reacts to: inside the
  // window, and for a link over its drawn text (measured on the window's
  // DC with the font it is drawn with).
  bool HitTest(int x, int y) const;
  // For a point inside the window: the hand cursor over a link's text, the
  // arrow elsewhere. Nothing for a point outside.
  void UpdateCursor(int x, int y) const;
  // Draws the window text into dc, or only measures it (nothing drawn);
  // the rectangle the text takes, from the client area's top left corner.
  // (windows.h makes DrawText a macro, hence the longer name.)
  RECT DrawLabelText(HDC dc, bool measureOnly) const;

  bool IsLink() const { return m_isLink; }
  bool IsPressed() const { return m_press.IsPressed(); }
  // Whether the last paint drew the text underlined.
  bool WasPaintedUnderlined() const { return m_paintedUnderlined; }
  HFONT GetFont() const { return m_font; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();
  void PaintBackground(HDC dc, const RECT& client) const;
  bool OnSetCursor(WPARAM wParam, LPARAM lParam) const;

  COLORREF m_backgroundColor = kNoBackground;
  COLORREF m_textColor = 0;
  HFONT m_font = nullptr;
  HFONT m_underlinedFont = nullptr;
  HCURSOR m_arrowCursor = nullptr;
  HCURSOR m_handCursor = nullptr;
  UINT m_backgroundMessage = 0;
  bool m_isLink = false;
  bool m_multiLine = false;
  CCapturedPress m_press;
  mutable bool m_paintedUnderlined = false;
};
