// Local time and the clock on Win32.

#include "foundation/sys/time.h"
#include "foundation/sys/win32/win32_util.h"

namespace {

constexpr uint64_t kTicksPerMs = 10000;

}  // namespace

// FileTimeToLocalFileTime would apply today's offset to every date (a summer
// time shown in winter would be an hour off); SystemTimeToTzSpecificLocalTime
// applies the rule of the date itself.
bool JyxFileTimeToLocalFileTime(uint64_t utc, uint64_t* local) {
  SJyxSystemTime parts;
  if (!local || !JyxFileTimeToSystemTime(utc, &parts)) return false;
  const SYSTEMTIME utcTime = jyx_win32::ToSystemTime(parts);
  SYSTEMTIME localTime;
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &localTime)) return false;
  uint64_t result = 0;
  if (!JyxSystemTimeToFileTime(jyx_win32::FromSystemTime(localTime), &result)) return false;
  *local = result + utc % kTicksPerMs;  // the part below a millisecond, dropped by SYSTEMTIME
  return true;
}

uint64_t JyxGetCurrentFileTime() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
