#pragma once
// Owning wrappers of the GDI and user objects that pages create: the
// object is freed by the destructor or when another one is attached.
// Not copyable; movable.

#include <windows.h>

#include <utility>

namespace wizard {

// Frees a handle of type H with Free (DeleteObject, DestroyIcon, ...).
template <class H, BOOL(WINAPI* Free)(H)>
class COwnedHandle {
 public:
  COwnedHandle() = default;
  explicit COwnedHandle(H handle) : m_handle(handle) {}
  ~COwnedHandle() { Reset(); }
  COwnedHandle(const COwnedHandle&) = delete;
  COwnedHandle& operator=(const COwnedHandle&) = delete;
  COwnedHandle(COwnedHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  COwnedHandle& operator=(COwnedHandle&& other) noexcept {
    if (this != &other) Attach(std::exchange(other.m_handle, nullptr));
    return *this;
  }

  // Frees the held object and holds handle (which may be null).
  void Attach(H handle) {
    if (m_handle && m_handle != handle) Free(m_handle);
    m_handle = handle;
  }
  // Gives the object up without freeing it.
  H Detach() { return std::exchange(m_handle, nullptr); }
  void Reset() { Attach(nullptr); }

  H Get() const { return m_handle; }
  operator H() const { return m_handle; }
  bool IsNull() const { return m_handle == nullptr; }

 private:
  H m_handle = nullptr;
};

inline BOOL WINAPI DeleteFontObject(HFONT font) {
  return DeleteObject(font);
}
inline BOOL WINAPI DeleteBitmapObject(HBITMAP bitmap) {
  return DeleteObject(bitmap);
}
inline BOOL WINAPI DeleteBrushObject(HBRUSH brush) {
  return DeleteObject(brush);
}

using CIcon = COwnedHandle<HICON, DestroyIcon>;
using CBitmap = COwnedHandle<HBITMAP, DeleteBitmapObject>;
using CBrush = COwnedHandle<HBRUSH, DeleteBrushObject>;

class CFont : public COwnedHandle<HFONT, DeleteFontObject> {
 public:
  // Creates a font of face at heightTenths tenths of a point for the
  // screen (the device of dc when given), bold or normal weight, with
  // DEFAULT_CHARSET; the font held before is freed. False on failure.
  bool CreatePointFont(int heightTenths, const wchar_t* face, bool bold, HDC dc = nullptr);
  // Creates a copy of source (a font of the window system) with the
  // weight, underline changed as given; false on failure.
  bool CreateVariant(HFONT source, LONG weight, bool underline);
};

}  // namespace wizard
