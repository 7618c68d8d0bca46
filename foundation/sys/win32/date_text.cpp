// Date and time texts in the user's short formats, as the system makes them.

#include "foundation/sys/date_text.h"
#include "foundation/sys/win32/win32_util.h"

namespace {

using FormatFn = int(WINAPI*)(LCID, DWORD, const SYSTEMTIME*, LPCWSTR, LPWSTR, int);

// Asks the length first, then formats into a buffer of that size.
CString FormatWith(FormatFn format, const SJyxSystemTime& time) {
  const SYSTEMTIME st = jyx_win32::ToSystemTime(time);
  const int chars = format(LOCALE_USER_DEFAULT, 0, &st, nullptr, nullptr, 0);
  CString text;
  if (chars <= 0) return text;
  char16_t* buffer = text.GetBuffer(chars);
  if (!buffer) return text;
  const int written = format(LOCALE_USER_DEFAULT, 0, &st, nullptr, W(buffer), chars);
  text.ReleaseBuffer(written > 0 ? written - 1 : 0);
  return text;
}

}  // namespace

CString FormatDate(const SJyxSystemTime& time) {
  return FormatWith(GetDateFormatW, time);
}

CString FormatTime(const SJyxSystemTime& time) {
  return FormatWith(GetTimeFormatW, time);
}
