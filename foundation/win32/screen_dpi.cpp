// The screen DPI, asked once.

#include "foundation/win32/screen_dpi.h"

#include <windows.h>

#include "foundation/dpi.h"

namespace {

// Asks the screen's horizontal DPI on first use and scales values by it; the function-local static
// keeps that answer, so later DPI changes go unnoticed.
constexpr int kDefaultDpi = 96;

int AskScreenDpi() {
  HDC screen = GetDC(nullptr);
  if (!screen) return kDefaultDpi;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDefaultDpi;
}

}  // namespace

int GetScreenDpi() {
  static const int dpi = AskScreenDpi();
  return dpi;
}

int ScaleForDpi(int value) {
  return ScaleForDpi(value, GetScreenDpi());
}
