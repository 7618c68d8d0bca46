// CString::FormatV: our own printf-style formatter with the conventions of
// the Windows wide printf, the same on every build:
//   %s wide text (const char16_t*), %S narrow text (const char*);
//   h forces narrow, l or w forces wide, for s, S, c and C;
//   %c a wide character, %C a narrow one (passed as int);
//   d i o u x X take int (h: short, hh: char), I64 / ll: 64-bit,
//   I: pointer-sized, z t j: size_t, ptrdiff_t, intmax_t; l on integers is
//   32-bit as on Windows (pass int32_t / uint32_t);
//   p: the pointer in upper-case hex, 2 x sizeof(void*) digits;
//   e E f F g G a A take double (formatted by the C library in the "C"
//   conventions, one item at a time);
//   flags # - + 0 blank, width and precision as digits or *.
// Narrow texts are read as Windows-1252. A null text prints "(null)".
// %n is refused, as are unknown conversions, the L prefix and a format
// cut off after "%": the call then fails and leaves the string empty.
// The output grows as needed; it is never written past its end.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/block_alloc.h"
#include "foundation/string.h"

namespace {

// Growable output of UTF-16 units; any failure is sticky.
class CFormatOut {
 public:
  CFormatOut() = default;
  CFormatOut(const CFormatOut&) = delete;
  CFormatOut& operator=(const CFormatOut&) = delete;
  ~CFormatOut() { std::free(m_buf); }

  void Put(char16_t c) {
    if (Reserve(1)) m_buf[m_len++] = c;
  }
  void Put(const char16_t* p, int64_t n) {
    if (n <= 0 || !Reserve(n)) return;
    std::memcpy(m_buf + m_len, p, size_t(n) * 2);
    m_len += n;
  }
  void Fill(char16_t c, int64_t n) {
    if (n <= 0 || !Reserve(n)) return;
    for (int64_t i = 0; i < n; ++i) m_buf[m_len++] = c;
  }
  void Fail() { m_failed = true; }
  bool Failed() const { return m_failed; }
  const char16_t* Data() const { return m_buf; }
  int64_t Length() const { return m_len; }

 private:
  bool Reserve(int64_t n) {
    if (m_failed) return false;
    if (m_len + n > CString::kMaxLength) {
      m_failed = true;
      return false;
    }
    if (m_len + n <= m_cap) return true;
    int64_t cap = m_cap < 64 ? 64 : m_cap;
    while (cap < m_len + n) cap *= 2;
    if (cap > CString::kMaxLength) cap = CString::kMaxLength;
    void* grown = jyx_detail::ReallocBlock(m_buf, size_t(cap) * 2);
    if (!grown) {
      m_failed = true;
      return false;
    }
    m_buf = static_cast<char16_t*>(grown);
    m_cap = cap;
    return true;
  }

  char16_t* m_buf = nullptr;
  int64_t m_len = 0;
  int64_t m_cap = 0;
  bool m_failed = false;
};

enum class ESize { kDefault, kChar, kShort, kLong, kLongLong, kPtr, kSizeT, kPtrDiff, kIntMax, kWide };

struct SSpec {
  bool left = false, plus = false, blank = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: not given
  ESize size = ESize::kDefault;
  char16_t conv = 0;
};

// Windows-1252 units for the bytes 0x80..0x9F; the other bytes are Latin-1.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t WidenByte(unsigned char b) {
  return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Reads a decimal count; false when it does not fit an int.
bool ReadNumber(const char16_t*& p, int& out) {
  int64_t v = 0;
  for (; IsDigit(*p); ++p) {
    v = v * 10 + (*p - u'0');
    if (v > INT32_MAX) return false;
  }
  out = int(v);
  return true;
}

void ReadFlags(const char16_t*& p, SSpec& spec) {
  for (;; ++p) {
    switch (*p) {
      case u'-':
        spec.left = true;
        break;
      case u'+':
        spec.plus = true;
        break;
      case u' ':
        spec.blank = true;
        break;
      case u'#':
        spec.alt = true;
        break;
      case u'0':
        spec.zero = true;
        break;
      default:
        return;
    }
  }
}

bool ReadWidthAndPrecision(const char16_t*& p, SSpec& spec, va_list* ap) {
  if (*p == u'*') {
    ++p;
    const int w = va_arg(*ap, int);
    if (w == INT32_MIN) return false;
    if (w < 0) spec.left = true;
    spec.width = w < 0 ? -w : w;
  } else if (!ReadNumber(p, spec.width)) {
    return false;
  }
  if (*p != u'.') return true;
  ++p;
  if (*p == u'*') {
    ++p;
    const int prec = va_arg(*ap, int);
    spec.precision = prec < 0 ? -1 : prec;
    return true;
  }
  return ReadNumber(p, spec.precision);
}

// One- or two-letter size prefixes and the size they select.
struct SSizePrefix {
  const char16_t* text;
  ESize size;
};

const SSizePrefix kSizePrefixes[] = {
    {u"I64", ESize::kLongLong}, {u"I32", ESize::kDefault}, {u"I", ESize::kPtr},    {u"hh", ESize::kChar},
    {u"h", ESize::kShort},      {u"ll", ESize::kLongLong}, {u"l", ESize::kLong},   {u"w", ESize::kWide},
    {u"z", ESize::kSizeT},      {u"t", ESize::kPtrDiff},   {u"j", ESize::kIntMax},
};

// Size prefix (longest match first); false for the L prefix, which has no
// portable meaning here.
bool ReadSize(const char16_t*& p, SSpec& spec) {
  if (*p == u'L') return false;
  for (const SSizePrefix& prefix : kSizePrefixes) {
    int n = 0;
    while (prefix.text[n] && p[n] == prefix.text[n]) ++n;
    if (prefix.text[n]) continue;
    spec.size = prefix.size;
    p += n;
    return true;
  }
  return true;
}

// Pads body (already built, n units) to the width of spec.
void PutPadded(CFormatOut& out, const SSpec& spec, const char16_t* body, int64_t n, bool zero_pad) {
  const int64_t pad = spec.width > n ? spec.width - n : 0;
  if (!spec.left) out.Fill(zero_pad ? u'0' : u' ', pad);
  out.Put(body, n);
  if (spec.left) out.Fill(u' ', pad);
}

void PutText16(CFormatOut& out, const SSpec& spec, const char16_t* text) {
  if (!text) text = u"(null)";
  int64_t n = 0;
  while ((spec.precision < 0 || n < spec.precision) && text[n]) ++n;
  PutPadded(out, spec, text, n, spec.zero && !spec.left);
}

void PutText8(CFormatOut& out, const SSpec& spec, const char* text) {
  if (!text) {
    PutText16(out, spec, nullptr);
    return;
  }
  int64_t n = 0;
  while ((spec.precision < 0 || n < spec.precision) && text[n]) ++n;
  const int64_t pad = spec.width > n ? spec.width - n : 0;
  if (!spec.left) out.Fill(spec.zero ? u'0' : u' ', pad);
  for (int64_t i = 0; i < n; ++i) out.Put(WidenByte(static_cast<unsigned char>(text[i])));
  if (spec.left) out.Fill(u' ', pad);
}

bool IsNarrow(const SSpec& spec) {
  if (spec.size == ESize::kShort) return true;
  if (spec.size == ESize::kLong || spec.size == ESize::kWide) return false;
  return spec.conv == u'S' || spec.conv == u'C';
}

void PutTextArg(CFormatOut& out, const SSpec& spec, va_list* ap) {
  if (IsNarrow(spec))
    PutText8(out, spec, va_arg(*ap, const char*));
  else
    PutText16(out, spec, va_arg(*ap, const char16_t*));
}

void PutCharArg(CFormatOut& out, const SSpec& spec, va_list* ap) {
  const int v = va_arg(*ap, int);
  const char16_t c = IsNarrow(spec) ? WidenByte(static_cast<unsigned char>(v)) : char16_t(v);
  SSpec one = spec;
  one.precision = -1;
  PutPadded(out, one, &c, 1, spec.zero && !spec.left);
}

// Reads an integer argument of the conversion's size; *negative is set for a
// negative signed value and the magnitude is returned.
uint64_t ReadIntegerArg(const SSpec& spec, va_list* ap, bool* negative) {
  const bool is_signed = spec.conv == u'd' || spec.conv == u'i';
  int64_t s = 0;
  uint64_t u = 0;
  switch (spec.size) {
    case ESize::kChar:
      if (is_signed)
        s = static_cast<signed char>(va_arg(*ap, int));
      else
        u = static_cast<unsigned char>(va_arg(*ap, unsigned));
      break;
    case ESize::kShort:
      if (is_signed)
        s = static_cast<short>(va_arg(*ap, int));
      else
        u = static_cast<unsigned short>(va_arg(*ap, unsigned));
      break;
    case ESize::kLongLong:
      if (is_signed)
        s = va_arg(*ap, long long);
      else
        u = va_arg(*ap, unsigned long long);
      break;
    case ESize::kPtr:
    case ESize::kPtrDiff:
    case ESize::kSizeT:
      if (is_signed)
        s = va_arg(*ap, ptrdiff_t);
      else
        u = va_arg(*ap, size_t);
      break;
    case ESize::kIntMax:
      if (is_signed)
        s = va_arg(*ap, intmax_t);
      else
        u = va_arg(*ap, uintmax_t);
      break;
    default:  // int, and l / w: 32 bits as on Windows
      if (is_signed)
        s = va_arg(*ap, int);
      else
        u = va_arg(*ap, unsigned);
      break;
  }
  *negative = is_signed && s < 0;
  if (is_signed) u = s < 0 ? uint64_t(0) - uint64_t(s) : uint64_t(s);
  return u;
}

// Digits of v in base (8, 10 or 16), most significant first; returns count.
int Digits(uint64_t v, int base, bool upper, char16_t* out) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char16_t tmp[24];
  int n = 0;
  do {
    tmp[n++] = char16_t(set[v % unsigned(base)]);
    v /= unsigned(base);
  } while (v);
  for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

// Writes prefix, precision zeros and digits, padded to the width.
void PutNumber(CFormatOut& out, const SSpec& spec, const char16_t* prefix, int prefix_len,
               const char16_t* digits, int digit_count) {
  int64_t zeros = spec.precision > digit_count ? int64_t(spec.precision) - digit_count : 0;
  const int64_t body = prefix_len + zeros + digit_count;
  int64_t pad = spec.width > body ? spec.width - body : 0;
  if (spec.zero && !spec.left && spec.precision < 0) {
    zeros += pad;
    pad = 0;
  }
  if (!spec.left) out.Fill(u' ', pad);
  out.Put(prefix, prefix_len);
  out.Fill(u'0', zeros);
  out.Put(digits, digit_count);
  if (spec.left) out.Fill(u' ', pad);
}

void PutIntegerArg(CFormatOut& out, const SSpec& spec, va_list* ap) {
  bool negative = false;
  const uint64_t v = ReadIntegerArg(spec, ap, &negative);
  const int base = spec.conv == u'o' ? 8 : (spec.conv == u'x' || spec.conv == u'X') ? 16 : 10;
  char16_t digits[24];
  int n = (spec.precision == 0 && v == 0) ? 0 : Digits(v, base, spec.conv == u'X', digits);
  if (base == 8 && spec.alt && (n == 0 || digits[0] != u'0') && spec.precision <= n) {
    for (int i = n; i > 0; --i) digits[i] = digits[i - 1];
    digits[0] = u'0';
    ++n;
  }
  char16_t prefix[2];
  int prefix_len = 0;
  if (spec.conv == u'd' || spec.conv == u'i') {
    if (negative)
      prefix[prefix_len++] = u'-';
    else if (spec.plus)
      prefix[prefix_len++] = u'+';
    else if (spec.blank)
      prefix[prefix_len++] = u' ';
  } else if (base == 16 && spec.alt && v != 0) {
    prefix[prefix_len++] = u'0';
    prefix[prefix_len++] = spec.conv;
  }
  PutNumber(out, spec, prefix, prefix_len, digits, n);
}

void PutPointerArg(CFormatOut& out, const SSpec& spec, va_list* ap) {
  const uint64_t v = uint64_t(reinterpret_cast<uintptr_t>(va_arg(*ap, void*)));
  char16_t digits[24];
  const int n = Digits(v, 16, true, digits);
  SSpec fixed = spec;
  fixed.precision = int(2 * sizeof(void*));
  fixed.zero = false;
  PutNumber(out, fixed, nullptr, 0, digits, n);
}

// One double through the C library's printf, then widened. The decimal
// point is forced to "." should a caller have changed LC_NUMERIC.
bool PutDoubleArg(CFormatOut& out, const SSpec& spec, va_list* ap) {
  const double v = va_arg(*ap, double);
  char format[16];
  int f = 0;
  format[f++] = '%';
  if (spec.left) format[f++] = '-';
  if (spec.plus) format[f++] = '+';
  if (spec.blank) format[f++] = ' ';
  if (spec.alt) format[f++] = '#';
  if (spec.zero) format[f++] = '0';
  format[f++] = '*';
  if (spec.precision >= 0) {
    format[f++] = '.';
    format[f++] = '*';
  }
  format[f++] = char(spec.conv);
  format[f] = 0;
  const int prec = spec.precision;
  const int need = prec >= 0 ? std::snprintf(nullptr, 0, format, spec.width, prec, v)
                             : std::snprintf(nullptr, 0, format, spec.width, v);
  if (need < 0 || need > CString::kMaxLength) return false;
  char small[512];
  char* buf = need < int(sizeof(small))
                  ? small
                  : static_cast<char*>(jyx_detail::ReallocBlock(nullptr, size_t(need) + 1));
  if (!buf) return false;
  if (prec >= 0)
    std::snprintf(buf, size_t(need) + 1, format, spec.width, prec, v);
  else
    std::snprintf(buf, size_t(need) + 1, format, spec.width, v);
  for (int i = 0; i < need; ++i) out.Put(buf[i] == ',' ? u'.' : char16_t(static_cast<unsigned char>(buf[i])));
  if (buf != small) std::free(buf);
  return true;
}

// Formats one conversion starting after its "%"; false when it is refused.
bool FormatItem(CFormatOut& out, const char16_t*& p, va_list* ap) {
  SSpec spec;
  ReadFlags(p, spec);
  if (!ReadWidthAndPrecision(p, spec, ap) || !ReadSize(p, spec)) return false;
  spec.conv = *p;
  if (!spec.conv) return false;
  ++p;
  switch (spec.conv) {
    case u'%':
      out.Put(u'%');
      return true;
    case u's':
    case u'S':
      PutTextArg(out, spec, ap);
      return true;
    case u'c':
    case u'C':
      PutCharArg(out, spec, ap);
      return true;
    case u'd':
    case u'i':
    case u'o':
    case u'u':
    case u'x':
    case u'X':
      PutIntegerArg(out, spec, ap);
      return true;
    case u'p':
      PutPointerArg(out, spec, ap);
      return true;
    case u'e':
    case u'E':
    case u'f':
    case u'F':
    case u'g':
    case u'G':
    case u'a':
    case u'A':
      return PutDoubleArg(out, spec, ap);
    default:
      return false;  // %n and anything unknown
  }
}

}  // namespace

bool CString::Format(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = FormatV(format, args);
  va_end(args);
  return ok;
}

bool CString::FormatV(const char16_t* format, va_list args) {
  CFormatOut out;
  va_list ap;
  va_copy(ap, args);
  bool ok = format != nullptr;
  for (const char16_t* p = format; ok && *p;) {
    if (*p != u'%') {
      const char16_t* run = p;
      while (*p && *p != u'%') ++p;
      out.Put(run, p - run);
      continue;
    }
    ++p;
    ok = FormatItem(out, p, &ap);
  }
  va_end(ap);
  if (!ok || out.Failed()) {
    Empty();
    return false;
  }
  // The text ends at its first NUL (a %c of 0 ends it).
  int64_t n = 0;
  while (n < out.Length() && out.Data()[n]) ++n;
  if (!AssignCopy(int(n), out.Data())) return false;
  return true;
}
