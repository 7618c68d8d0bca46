// Native builds: US English short date and time formats, the formats the
// Win32 build shows in the test prefix.

#include "foundation/sys/date_text.h"

namespace {

// Fields the system would refuse give no text.
bool IsValidTime(const SJyxSystemTime& time) {
  uint64_t ignored = 0;
  return JyxSystemTimeToFileTime(time, &ignored);
}

}  // namespace

CString FormatDate(const SJyxSystemTime& time) {
  CString text;
  if (IsValidTime(time))
    text.Format(u"%u/%u/%u", unsigned(time.month), unsigned(time.day), unsigned(time.year));
  return text;
}

CString FormatTime(const SJyxSystemTime& time) {
  CString text;
  if (!IsValidTime(time)) return text;
  const unsigned hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
  text.Format(u"%u:%02u:%02u %s", hour12, unsigned(time.minute), unsigned(time.second),
              time.hour < 12 ? u"AM" : u"PM");
  return text;
}
