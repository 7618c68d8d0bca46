// Text formatting through the foundation's formatter.

#include "setup/setup_text.h"

#include <cstdarg>

#include "foundation/string.h"

// Builds display texts: FormatText formats through a CString and copies the result by its length,
// while ExpandLineBreaks turns written-out line breaks into real ones.
std::u16string FormatText(const char16_t* format, ...) {
  CString text;
  va_list args;
  va_start(args, format);
  const bool formatted = text.FormatV(format, args);
  va_end(args);
  if (!formatted) return std::u16string();
  return std::u16string(text.GetString(), size_t(text.GetLength()));
}

std::u16string ExpandLineBreaks(const std::u16string& text) {
  static const std::u16string kEscaped = u"\\r\\n";
  std::u16string out;
  size_t start = 0;
  // The search resumes after each replaced sequence, so one pass suffices and inserted line breaks
  // are not searched again.
  for (size_t at = text.find(kEscaped); at != std::u16string::npos; at = text.find(kEscaped, start)) {
    out.append(text, start, at - start);
    out += u"\r\n";
    start = at + kEscaped.size();
  }
  out.append(text, start, std::u16string::npos);
  return out;
}
