#pragma once
// Painting helpers of the drawn controls: their font, a memory image that
// reaches the screen in one copy, and bitmap copies.

#include <windows.h>

// Verdana, pixelHeight pixels high (character height), normal weight, the
// default character set, underlined or not; every other field 0. Null when
// it cannot be made. The caller deletes it.
HFONT CreateVerdanaFont(int pixelHeight, bool underlined);

// A memory DC holding a bitmap compatible with target, of the client size,
// so that a control paints there and shows the result in one BitBlt, with no
// erased state in between. Everything is freed by the destructor.
class CMemoryCanvas {
 public:
  CMemoryCanvas(HDC target, const RECT& client);
  ~CMemoryCanvas();
  CMemoryCanvas(const CMemoryCanvas&) = delete;
  CMemoryCanvas& operator=(const CMemoryCanvas&) = delete;

  // False when the DC or its bitmap could not be made; then paint nothing.
  bool IsValid() const { return m_bitmap != nullptr; }
  HDC GetDc() const { return m_dc; }
  // Copies the image to the target at the client rectangle's place.
  void Present() const;

 private:
  HDC m_target;
  RECT m_client;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
};

// Copies the part of bitmap that begins at (sourceX, sourceY) into dest of
// target, unscaled. False (nothing drawn) for a null bitmap or a failure.
bool CopyFromBitmap(HDC target, const RECT& dest, HBITMAP bitmap, int sourceX, int sourceY);
// Stretches the whole bitmap (its size from GetObjectW) over dest of target.
// False (nothing drawn) for a null bitmap or a failure.
bool StretchFromBitmap(HDC target, const RECT& dest, HBITMAP bitmap);
// LoadBitmapW of resource id from the program's instance; null when missing.
HBITMAP LoadProgramBitmap(UINT id);
