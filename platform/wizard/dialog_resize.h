#pragma once
// CDialogResize: keeps controls of a dialog (or page) in place as it is
// resized. Each listed control moves and/or grows with the change of the
// dialog's client size since Init: kResizeMoveX moves it right by the
// width change, kResizeSizeX widens it by that change, and the same for
// the height. Sizes never go below 0.
//
// The dialog hands its WM_SIZE to ProcessWindowMessage (which never
// consumes it, so the dialog may handle it too).

#include <windows.h>

#include <vector>

#include "platform/wizard/window.h"

namespace wizard {

inline constexpr UINT kResizeMoveX = 0x1;
inline constexpr UINT kResizeMoveY = 0x2;
inline constexpr UINT kResizeSizeX = 0x4;
inline constexpr UINT kResizeSizeY = 0x8;

struct SResizeItem {
  int id;
  UINT flags;  // kResize* combined
};

class CDialogResize : public CMessageMap {
 public:
  // Remembers dialog's client size and the rectangles of the listed
  // controls now (call it from WM_INITDIALOG, before the dialog is
  // resized). Controls the dialog lacks are skipped. False for no window.
  bool Init(HWND dialog, const std::vector<SResizeItem>& items);
  // Lays the controls out for a client area of width x height.
  void UpdateLayout(int width, int height) const;

  // WM_SIZE of the dialog lays the controls out; never handled.
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  struct SControl {
    int id;
    UINT flags;
    RECT rect;  // at Init, in the dialog's client coordinates
  };

  HWND m_dialog = nullptr;
  SIZE m_initialSize{};
  std::vector<SControl> m_controls;
};

}  // namespace wizard
