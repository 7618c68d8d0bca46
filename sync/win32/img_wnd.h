#pragma once
// CImgWnd: a window that shows one bitmap stretched over its client area,
// without erasing first. The owner creates it with CJyxWnd::Create (default
// class) and sets the bitmap right after. User-interface thread only.

#include <windows.h>

#include "foundation/win32/wnd.h"

class CImgWnd : public CJyxWnd {
 public:
  CImgWnd() = default;
  // Deletes the bitmap.
  ~CImgWnd() override;

  // Deletes the bitmap held so far and loads the resource id from the
  // program's instance; false when it is missing (the window then shows the
  // window colour).
  bool SetBitmap(UINT id);
  // The bitmap shown, owned by this object (the status panel copies parts
  // of its background from it); null when none.
  HBITMAP GetBitmap() const { return m_bitmap; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();

  HBITMAP m_bitmap = nullptr;
};
