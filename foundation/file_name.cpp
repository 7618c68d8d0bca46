/*
 * Judges a name by its given length, not up to a NUL: the component test refuses what would lead
 * out of the folder, then leaves device names to the other test.
 */
#include "foundation/file_name.h"

#include "foundation/wstr.h"

bool IsReservedDeviceName(const char16_t* text, int length) {
  if (!text) return false;
  // The device part is what comes before the first dot, without trailing
  // spaces ("CON .txt" opens the console too).
  int base = 0;
  while (base < length && text[base] != u'.') ++base;
  while (base > 0 && text[base - 1] == u' ') --base;
  static const char16_t* const kThreeLetter[] = {u"con", u"prn", u"aux", u"nul"};
  // "con.txt" gives base 3 and is refused, while "console" gives 7 and passes.
  if (base == 3) {
    for (const char16_t* name : kThreeLetter)
      if (JyxStrNICmp(text, name, 3) == 0) return true;
    return false;
  }
  // text[3] is read only when base is 4; otherwise digit is 0 and matches nothing. "COM1 .log"
  // stops at 5, drops the space and tests '1'.
  const char16_t digit = base == 4 ? text[3] : 0;
  const bool numbered =
      (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
  return numbered && (JyxStrNICmp(text, u"com", 3) == 0 || JyxStrNICmp(text, u"lpt", 3) == 0);
}

bool IsSafePathComponent(const char16_t* text, int length) {
  if (!text || length <= 0) return false;
  if (length == 1 && text[0] == u'.') return false;
  if (length == 2 && text[0] == u'.' && text[1] == u'.') return false;
  for (int i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if (c < 0x20 || c == u':' || IsPathSeparator(c)) return false;
  }
  const char16_t last = text[length - 1];
  if (last == u'.' || last == u' ') return false;
  return !IsReservedDeviceName(text, length);
}
