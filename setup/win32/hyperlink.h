#pragma once
// CHyperLink: a static control that shows its label as a link (underlined,
// in the browser's link colour, the hand cursor over it, the target as its
// tooltip) and opens its target in the browser when clicked or when Enter
// or Space is pressed on it; a visited link takes the visited colour. In
// command mode it opens nothing and sends its parent WM_COMMAND (its id,
// BN_CLICKED) instead.
//
// Statics with an image or frame style keep their own painting. The
// object must outlive its window; user-interface thread only.

#include <windows.h>

#include <string>

#include "platform/wizard/gdi.h"
#include "platform/wizard/window_impl.h"

class CHyperLink : public wizard::CWindowImpl {
 public:
  CHyperLink() = default;
  ~CHyperLink() override;

  // Takes over window (a static, usually of a dialog) and sets it up: its
  // text becomes the label when none was set, the label the target when
  // none was set, the colours come from the browser's settings. False when
  // the window cannot be taken over.
  bool Attach(HWND window);
  // Creates a link of its own as child id of parent at rect, with label,
  // and takes it over; it can be reached with the Tab key.
  bool CreateLink(HWND parent, const RECT& rect, const wchar_t* label, UINT id);

  // Replace the label (the text shown) or the target (the address); the
  // label's rectangle and the window's text follow the label.
  void SetLabel(const wchar_t* label);
  void SetTarget(const wchar_t* target);
  void SetCommandMode(bool command) { m_commandMode = command; }

  const std::wstring& GetLabel() const { return m_label; }
  const std::wstring& GetTarget() const { return m_target; }
  bool IsVisited() const { return m_visited; }
  COLORREF GetLinkColor() const { return m_linkColor; }
  COLORREF GetVisitedColor() const { return m_visitedColor; }
  // The part of the client area the label covers.
  RECT GetLabelRect() const { return m_labelRect; }
  HWND GetToolTip() const { return m_toolTip; }

  // What a click does: in command mode the WM_COMMAND, else the target
  // opened in the browser (visited on success). True when it went through.
  bool Navigate();

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void SetUp();
  void ReadColors();
  void CreateToolTip();
  void ComputeLabelRect();
  void Paint(HDC dc);
  bool IsOverLabel(LPARAM point) const;
  bool OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
  UINT TextFormat() const;

  std::wstring m_label;
  std::wstring m_target;
  wizard::CFont m_font;
  HCURSOR m_cursor = nullptr;
  HWND m_toolTip = nullptr;
  bool m_paintLabel = true;
  bool m_visited = false;
  bool m_commandMode = false;
  COLORREF m_linkColor = RGB(0, 0, 255);
  COLORREF m_visitedColor = RGB(128, 0, 128);
  RECT m_labelRect{};
};
