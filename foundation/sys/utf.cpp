// UTF-8 <-> UTF-16, computed here on every system so that ill-formed input
// gives the same result everywhere (system converters differ in how many
// U+FFFD they give, and older ones drop bad bytes).

#include "foundation/sys/utf.h"

#include "foundation/sys/codepage.h"

namespace jyx_sys {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// How many continuation bytes a lead byte wants and the allowed range of the
// first of them; 0 for a byte that cannot start a sequence.
int SequenceShape(uint8_t lead, uint8_t* low, uint8_t* high) {
  *low = 0x80;
  *high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) *low = 0xA0;
    if (lead == 0xED) *high = 0x9F;  // no encoded surrogates
    return 2;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) *low = 0x90;
    if (lead == 0xF4) *high = 0x8F;  // nothing above U+10FFFF
    return 3;
  }
  return 0;
}

// Writes cp at out and returns the units written (1 or 2).
size_t PutUtf16(uint32_t cp, char16_t* out) {
  if (cp < 0x10000) {
    out[0] = char16_t(cp);
    return 1;
  }
  cp -= 0x10000;
  out[0] = char16_t(0xD800 + (cp >> 10));
  out[1] = char16_t(0xDC00 + (cp & 0x3FF));
  return 2;
}

}  // namespace

bool Utf16ToUtf8(const char16_t* text, size_t length, bool strict, std::string& out) {
  out.clear();
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (strict) return false;
      cp = kReplacement;
    }
    AppendUtf8(cp, out);
  }
  return true;
}

// Each maximal ill-formed part (a bad lead byte, or a lead byte with the
// fitting continuation bytes that came before the sequence broke off) gives
// one U+FFFD, as the Unicode standard recommends and Windows does.
size_t Utf8ToUtf16Units(const char* text, size_t length, char16_t* out) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  size_t i = 0;
  size_t n = 0;
  while (i < length) {
    const uint8_t lead = p[i++];
    if (lead < 0x80) {
      out[n++] = char16_t(lead);
      continue;
    }
    uint8_t low = 0;
    uint8_t high = 0;
    const int need = SequenceShape(lead, &low, &high);
    uint32_t cp = lead & (need == 1 ? 0x1F : need == 2 ? 0x0F : 0x07);
    int got = 0;
    while (got < need && i < length && p[i] >= low && p[i] <= high) {
      cp = (cp << 6) | (p[i++] & 0x3F);
      low = 0x80;
      high = 0xBF;
      ++got;
    }
    // A four-byte sequence gives two units, any other at most one per byte.
    n += need == 0 || got < need ? PutUtf16(kReplacement, out + n) : PutUtf16(cp, out + n);
  }
  return n;
}

std::u16string Utf8ToUtf16(const char* text, size_t length) {
  std::u16string out(length, u'\0');
  out.resize(Utf8ToUtf16Units(text, length, out.data()));
  return out;
}

}  // namespace jyx_sys

std::u16string JyxUtf8ToUtf16(const char* text, size_t length) {
  if (!text) return std::u16string();
  return jyx_sys::Utf8ToUtf16(text, length);
}

std::string JyxUtf16ToUtf8(const char16_t* text, size_t length) {
  std::string out;
  if (text) jyx_sys::Utf16ToUtf8(text, length, false, out);
  return out;
}
