// Painting helpers of the drawn controls.

#include "sync/win32/drawn_paint.h"

#include <cwchar>

#include "foundation/sys/win32/instance.h"

HFONT CreateVerdanaFont(int pixelHeight, bool underlined) {
  LOGFONTW font{};
  // A negative height asks for the character height; a positive one would mean the cell height,
  // which includes internal leading, and give smaller letters.
  font.lfHeight = -pixelHeight;
  font.lfWeight = FW_NORMAL;
  font.lfUnderline = underlined ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  // The structure starts zeroed and the last element is never written, so the name stays
  // terminated.
  wcsncpy(font.lfFaceName, L"Verdana", LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}

CMemoryCanvas::CMemoryCanvas(HDC target, const RECT& client) : m_target(target), m_client(client) {
  m_dc = CreateCompatibleDC(target);
  if (!m_dc) return;
  // Made from target, not m_dc: a new memory DC holds a 1x1 monochrome bitmap, and a bitmap
  // compatible with it would be monochrome too.
  m_bitmap = CreateCompatibleBitmap(target, client.right - client.left, client.bottom - client.top);
  if (m_bitmap) m_oldBitmap = SelectObject(m_dc, m_bitmap);
}

CMemoryCanvas::~CMemoryCanvas() {
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  if (m_oldBitmap) SelectObject(m_dc, m_oldBitmap);
  if (m_bitmap) DeleteObject(m_bitmap);
  if (m_dc) DeleteDC(m_dc);
}

void CMemoryCanvas::Present() const {
  if (!IsValid()) return;
  // The image starts at (0, 0) whatever the client's origin: for a client of (10, 20, 110, 70),
  // 100x50 pixels land at (10, 20).
  BitBlt(m_target, m_client.left, m_client.top, m_client.right - m_client.left, m_client.bottom - m_client.top,
         m_dc, 0, 0, SRCCOPY);
}

namespace {

// A memory DC with bitmap selected into it, for copying from the bitmap.
class CBitmapSource {
 public:
  // Borrows the bitmap, which stays the caller's. SelectObject fails for a bitmap already selected
  // into another DC; GetDc then returns null.
  CBitmapSource(HDC target, HBITMAP bitmap) {
    if (!bitmap) return;
    m_dc = CreateCompatibleDC(target);
    if (m_dc) m_old = SelectObject(m_dc, bitmap);
  }
  ~CBitmapSource() {
    if (m_old) SelectObject(m_dc, m_old);
    if (m_dc) DeleteDC(m_dc);
  }
  CBitmapSource(const CBitmapSource&) = delete;
  CBitmapSource& operator=(const CBitmapSource&) = delete;
  HDC GetDc() const { return m_old ? m_dc : nullptr; }

 private:
  HDC m_dc = nullptr;
  HGDIOBJ m_old = nullptr;
};

}  // namespace

bool CopyFromBitmap(HDC target, const RECT& dest, HBITMAP bitmap, int sourceX, int sourceY) {
  CBitmapSource source(target, bitmap);
  if (!source.GetDc()) return false;
  return BitBlt(target, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source.GetDc(),
                sourceX, sourceY, SRCCOPY) != FALSE;
}

bool StretchFromBitmap(HDC target, const RECT& dest, HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || GetObjectW(bitmap, sizeof(info), &info) != int(sizeof(info))) return false;
  CBitmapSource source(target, bitmap);
  if (!source.GetDc()) return false;
  return StretchBlt(target, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source.GetDc(), 0,
                    0, info.bmWidth, info.bmHeight, SRCCOPY) != FALSE;
}

// The caller owns the bitmap and frees it with DeleteObject.
HBITMAP LoadProgramBitmap(UINT id) {
  return LoadBitmapW(GetProgramInstance(), MAKEINTRESOURCEW(id));
}
