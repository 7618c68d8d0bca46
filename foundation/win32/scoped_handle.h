#pragma once
// Owners of one Win32 handle each: the handle is freed by the owner's
// destructor (or Reset) with the call its kind needs, exactly once. An owner
// moves but never copies; Get hands the handle out without giving it up,
// Release gives it up without freeing it.
//
//   CScopedHandle     kernel objects that CloseHandle frees (threads,
//                     events, processes); null is no handle
//   CScopedImageList  image lists (ImageList_Destroy)
//   CScopedMenu       menus (DestroyMenu)
//   CScopedIcon       icons (DestroyIcon)
//   CScopedGdiObject  fonts, brushes, bitmaps and pens (DeleteObject)

#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>

template <typename Traits>
class CScoped {
 public:
  using Handle = typename Traits::Handle;

  CScoped() = default;
  // Takes ownership of handle (null: owns nothing).
  explicit CScoped(Handle handle) : m_handle(handle) {}
  ~CScoped() { Reset(); }
  CScoped(const CScoped&) = delete;
  CScoped& operator=(const CScoped&) = delete;
  CScoped(CScoped&& other) noexcept : m_handle(other.Release()) {}
  CScoped& operator=(CScoped&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  // The owned handle, or null; still owned.
  Handle Get() const { return m_handle; }
  // True while a handle is owned.
  explicit operator bool() const { return m_handle != nullptr; }

  // Frees the owned handle (if any) and takes ownership of handle instead.
  void Reset(Handle handle = nullptr) {
    if (m_handle && m_handle != handle) Traits::Free(m_handle);
    m_handle = handle;
  }
  // Gives the handle up without freeing it; the caller frees it.
  Handle Release() {
    const Handle handle = m_handle;
    m_handle = nullptr;
    return handle;
  }

 private:
  Handle m_handle = nullptr;
};

struct SKernelHandleTraits {
  using Handle = HANDLE;
  static void Free(Handle handle) { CloseHandle(handle); }
};
struct SImageListTraits {
  using Handle = HIMAGELIST;
  static void Free(Handle handle) { ImageList_Destroy(handle); }
};
struct SMenuTraits {
  using Handle = HMENU;
  static void Free(Handle handle) { DestroyMenu(handle); }
};
struct SIconTraits {
  using Handle = HICON;
  static void Free(Handle handle) { DestroyIcon(handle); }
};
template <typename T>
struct SGdiObjectTraits {
  using Handle = T;
  static void Free(Handle handle) { DeleteObject(handle); }
};

using CScopedHandle = CScoped<SKernelHandleTraits>;
using CScopedImageList = CScoped<SImageListTraits>;
using CScopedMenu = CScoped<SMenuTraits>;
using CScopedIcon = CScoped<SIconTraits>;
template <typename T>
using CScopedGdiObject = CScoped<SGdiObjectTraits<T>>;
