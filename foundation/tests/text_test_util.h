#pragma once
// Test helpers: readable UTF-8 forms of UTF-16 texts for assertion output.

#include <string>

#include "foundation/string.h"

// UTF-8 of n units (surrogate pairs combined; lone halves as U+FFFD).
inline std::string Utf8(const char16_t* p, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    uint32_t c = p[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline std::string Utf8(const char16_t* p) {
  int n = 0;
  while (p && p[n]) ++n;
  return Utf8(p, n);
}

inline std::string Utf8(const CString& s) {
  return Utf8(s.GetString(), s.GetLength());
}
