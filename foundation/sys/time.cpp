// Calendar arithmetic of FILETIMEs; pure computation, the same on every system.

#include "foundation/sys/time.h"

namespace {

// Converts between tick counts and calendar fields by splitting a FILETIME into whole days and
// milliseconds within the day. The day number is shifted between the 1601 and 1970 epochs and
// handed to a pair of inverse functions that do the calendar work.
constexpr uint64_t kTicksPerMs = 10000;
constexpr uint64_t kTicksPerDay = 864000000000ull;
constexpr uint64_t kFirstInvalid = 0x8000000000000000ull;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDays1601To1970 = 134774;

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years start in March here, so a leap day falls at the end of its year. 1970-01-01 becomes year
  // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing: doe 1460, the leap day ending the fourth year, gives
  // 1459 / 365 = 3, not 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = int(doy - (153 * mp + 2) / 5 + 1);
  *m = int(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

}  // namespace

bool JyxFileTimeToSystemTime(uint64_t fileTime, SJyxSystemTime* out) {
  if (!out || fileTime >= kFirstInvalid) return false;
  const uint64_t days = fileTime / kTicksPerDay;
  const uint64_t ms = (fileTime % kTicksPerDay) / kTicksPerMs;
  int64_t year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(int64_t(days) - kDays1601To1970, &year, &month, &day);
  out->year = uint16_t(year);
  out->month = uint16_t(month);
  out->day = uint16_t(day);
  out->dayOfWeek = uint16_t((days + 1) % 7);  // 1601-01-01 was a Monday
  out->hour = uint16_t(ms / 3600000);
  // With ms = 3661005 the fields come out as 1 hour, 1 minute, 1 second and 5 milliseconds.
  out->minute = uint16_t(ms / 60000 % 60);
  out->second = uint16_t(ms / 1000 % 60);
  out->milliseconds = uint16_t(ms % 1000);
  return true;
}

bool JyxSystemTimeToFileTime(const SJyxSystemTime& t, uint64_t* out) {
  if (!out) return false;
  if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12) return false;
  // The month must be checked first because DaysInMonth uses it as an array index. 29 February
  // passes for 2000 but not for 1900.
  if (t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return false;
  if (t.hour > 23 || t.minute > 59 || t.second > 59 || t.milliseconds > 999) return false;
  const int64_t days = DaysFromCivil(t.year, t.month, t.day) + kDays1601To1970;
  const uint64_t ms = ((uint64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.milliseconds;
  *out = uint64_t(days) * kTicksPerDay + ms * kTicksPerMs;
  return true;
}
