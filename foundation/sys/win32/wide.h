#pragma once
// The one bridge between our UTF-16 texts and the W functions of Win32:
// wchar_t is a 16-bit UTF-16 unit on Windows, so a char16_t text is handed
// over as it is, by pointer, never copied. Win32 code only (foundation/sys's
// Win32 side, foundation/win32 and the programs' shells).

#include "foundation/string.h"

static_assert(sizeof(wchar_t) == 2, "Win32 wide characters are UTF-16 units");
static_assert(sizeof(wchar_t) == sizeof(char16_t), "char16_t and wchar_t must share one layout");
static_assert(alignof(wchar_t) == alignof(char16_t), "char16_t and wchar_t must share one layout");

// Our text as a W-function argument; valid as long as the text is.
inline const wchar_t* W(const CString& text) {
  return reinterpret_cast<const wchar_t*>(text.GetString());
}
inline const wchar_t* W(const char16_t* text) {
  return reinterpret_cast<const wchar_t*>(text);
}
// A writable buffer (for example from CString::GetBuffer) as a W-function output.
inline wchar_t* W(char16_t* buffer) {
  return reinterpret_cast<wchar_t*>(buffer);
}

// The reverse: a W-function text or buffer as ours.
inline const char16_t* U(const wchar_t* text) {
  return reinterpret_cast<const char16_t*>(text);
}
inline char16_t* U(wchar_t* buffer) {
  return reinterpret_cast<char16_t*>(buffer);
}
