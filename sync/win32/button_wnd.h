#pragma once
// CButtonWnd: the status panel's push button, drawn from three bitmaps
// (normal, pressed, disabled) with its window text as the caption, right of
// the bitmap's picture. A press and a release on the button report a click
// to the parent as WM_COMMAND (control id, own window); nothing else does.
//
// The owner creates it with CJyxWnd::Create (default class, this object as
// the creation parameter) and sets its bitmaps, colours and font right
// after. It repaints itself when it is enabled or disabled. User-interface
// thread only.

#include <windows.h>

#include "foundation/win32/wnd.h"
#include "sync/drawn_control_rules.h"
#include "sync/win32/drawn_press.h"

class CButtonWnd : public CJyxWnd {
 public:
  // The caption starts this many pixels right of the left edge.
  static constexpr int kCaptionIndent = 37;
  // The caption font's character height in pixels.
  static constexpr int kCaptionFontSize = 15;

  CButtonWnd() = default;
  // Deletes the bitmaps and the font.
  ~CButtonWnd() override;

  // For each face, deletes the bitmap held so far and loads the resource
  // with that id from the program's instance. True when all three loaded; a
  // face whose bitmap is missing paints the system's button colour.
  bool SetBitmaps(UINT normalId, UINT pressedId, UINT disabledId);
  // The caption colours of the three faces.
  void SetColors(COLORREF normal, COLORREF pressed, COLORREF disabled);
  // Replaces the caption font by Verdana of kCaptionFontSize pixels.
  void MakeCaptionFont();

  bool IsPressed() const { return m_press.IsPressed(); }
  // The face of the last paint (kNormal before the first one).
  EButtonFace GetPaintedFace() const { return m_paintedFace; }
  HFONT GetFont() const { return m_font; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();
  void PaintFace(HDC dc, const RECT& client, EButtonFace face) const;

  HBITMAP m_normalBitmap = nullptr;
  HBITMAP m_pressedBitmap = nullptr;
  HBITMAP m_disabledBitmap = nullptr;
  COLORREF m_normalTextColor = 0;
  COLORREF m_pressedTextColor = 0;
  COLORREF m_disabledTextColor = 0;
  HFONT m_font = nullptr;
  CCapturedPress m_press;
  EButtonFace m_paintedFace = EButtonFace::kNormal;
};
