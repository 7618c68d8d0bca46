#include "foundation/wstr.h"

int JyxStrLen(const char16_t* text) {
  if (!text) return 0;
  const char16_t* p = text;
  while (*p) ++p;
  return int(p - text);
}

char16_t JyxCharLower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  if (c >= 0xC0 && c <= 0xDE) return c == 0xD7 ? c : char16_t(c + 32);
  if (c < 0x100 || c > 0x17F) return c;
  if (c == 0x130) return u'i';  // capital I with dot above
  if (c == 0x178) return 0xFF;  // capital Y with diaeresis
  // Latin Extended-A pairs: upper case on even units up to U+0137 and from
  // U+014A to U+0177, on odd units from U+0139 to U+0148 and U+0179 to U+017E.
  if ((c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c % 2 == 0) ? char16_t(c + 1) : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? char16_t(c + 1) : c;
  return c;
}

int JyxStrCmp(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (;; ++a, ++b) {
    if (*a != *b) return int(*a) - int(*b);
    if (!*a) return 0;
  }
}

int JyxStrNICmp(const char16_t* a, const char16_t* b, int n) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (int i = 0; i < n; ++i, ++a, ++b) {
    const char16_t la = JyxCharLower(*a);
    const char16_t lb = JyxCharLower(*b);
    if (la != lb) return int(la) - int(lb);
    if (!la) return 0;
  }
  return 0;
}

int JyxStrICmp(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (;; ++a, ++b) {
    const char16_t la = JyxCharLower(*a);
    const char16_t lb = JyxCharLower(*b);
    if (la != lb) return int(la) - int(lb);
    if (!la) return 0;
  }
}
