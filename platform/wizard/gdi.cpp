// Fonts made from point sizes and from other fonts.

#include "platform/wizard/gdi.h"

#include <cwchar>

namespace wizard {

bool CFont::CreatePointFont(int heightTenths, const wchar_t* face, bool bold, HDC dc) {
  HDC screen = dc ? dc : GetDC(nullptr);
  if (!screen) return false;
  LOGFONTW font{};
  // Tenths of a point to pixels of the device; negative: the character
  // height, not the cell height.
  font.lfHeight = -MulDiv(heightTenths, GetDeviceCaps(screen, LOGPIXELSY), 720);
  if (!dc) ReleaseDC(nullptr, screen);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  if (face) wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  HFONT made = CreateFontIndirectW(&font);
  if (!made) return false;
  Attach(made);
  return true;
}

bool CFont::CreateVariant(HFONT source, LONG weight, bool underline) {
  LOGFONTW font{};
  if (!source) source = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (!GetObjectW(source, sizeof(font), &font)) return false;
  font.lfWeight = weight;
  font.lfUnderline = underline ? TRUE : FALSE;
  HFONT made = CreateFontIndirectW(&font);
  if (!made) return false;
  Attach(made);
  return true;
}

}  // namespace wizard
