// Code pages on POSIX: the ANSI code page is Windows-1252.

#include "foundation/sys/codepage.h"

#include <cstdint>

namespace {

// 0x80..0x9F of Windows-1252. The five bytes the code page leaves undefined
// map to the C1 control of the same value, as Windows maps them.
constexpr char16_t kHighRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  //
};

char16_t ByteToUtf16(uint8_t b) { return b >= 0x80 && b < 0xA0 ? kHighRange[b - 0x80] : char16_t(b); }

// The Windows-1252 byte of a UTF-16 unit, or '?' when it has none.
char Utf16ToByte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
  for (int i = 0; i < 32; ++i) {
    if (kHighRange[i] == c) return char(0x80 + i);
  }
  return '?';
}

}  // namespace

std::u16string JyxAnsiToUtf16(const char* text, size_t length) {
  std::u16string out;
  if (!text) return out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) out += ByteToUtf16(uint8_t(text[i]));
  return out;
}

std::string JyxUtf16ToAnsi(const char16_t* text, size_t length) { return JyxUtf16ToAnsi(text, length, nullptr); }

std::string JyxUtf16ToAnsi(const char16_t* text, size_t length, bool* lost) {
  std::string out;
  if (lost) *lost = false;
  if (!text) return out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (pair) ++i;  // one character, one '?'
    const char byte = pair ? '?' : Utf16ToByte(c);
    if (lost && byte == '?' && (pair || c != u'?')) *lost = true;
    out += byte;
  }
  return out;
}
