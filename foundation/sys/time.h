#pragma once
// Time conversions. A FILETIME is a uint64_t counting 100 ns since
// 1601-01-01 00:00 UTC; valid values are below 0x8000000000000000.

#include <cstdint>

// A broken-down time, field for field like the Windows SYSTEMTIME.
// dayOfWeek: 0 = Sunday ... 6 = Saturday.
struct SJyxSystemTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t dayOfWeek = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

// Splits a FILETIME into its calendar fields, without any time zone. The part
// below one millisecond is dropped. False (out untouched) for a FILETIME from
// 0x8000000000000000 up.
bool JyxFileTimeToSystemTime(uint64_t fileTime, SJyxSystemTime* out);

// The FILETIME of the calendar fields. dayOfWeek is ignored. False (out
// untouched) when a field is out of range: year 1601..30827, month 1..12, day
// within that month, hour < 24, minute < 60, second < 60, milliseconds < 1000.
bool JyxSystemTimeToFileTime(const SJyxSystemTime& time, uint64_t* out);

// Shifts a UTC FILETIME to the local time of the process's time zone, using
// the offset in force at that instant (standard or daylight saving time of
// that date), not the offset of today. POSIX asks localtime_r, so TZ is
// honoured; Win32 asks SystemTimeToTzSpecificLocalTime with the current zone.
// False for an invalid FILETIME or when the result would leave the valid range.
bool JyxFileTimeToLocalFileTime(uint64_t utc, uint64_t* local);

// The current time as a FILETIME (UTC).
uint64_t JyxGetCurrentFileTime();
