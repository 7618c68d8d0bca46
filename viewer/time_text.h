#pragma once
// Time texts of the viewer's lists and item views. A time is a FILETIME as a
// uint64_t (100 ns since 1601, UTC). Dates and times use the user's short
// formats (FormatDate / FormatTime); a value the system cannot convert gives
// an empty text.

#include <cstdint>

#include "content/pim/pim_reader.h"
#include "foundation/string.h"

// The device writes 1 January 4501 for "no date"; it counts like 0.
inline constexpr uint64_t kNoDateFileTime = 0x0CB34557A3DD4000ull;

// Date only / time only / date, one blank, time: of the value as stored, no
// time-zone conversion (for date-only values such as birthdays).
CString FormatFileTimeDate(uint64_t fileTime);
CString FormatFileTimeTime(uint64_t fileTime);
CString FormatFileTimeDateTime(uint64_t fileTime);
// Date, blank, time of the UTC value converted to local time.
CString FormatLocalFileTimeDateTime(uint64_t fileTime);

// The start and end texts of an appointment, as the list and the details
// dialog show them (local times; "All day recurring" for all-day recurring
// ones; the end made from start and duration when the record has none).
void FormatAppointmentTimes(const CPimReader::CAppointment& appointment, CString& startText, CString& endText);

// The started and ended texts (local) and the duration "mm:ss" of a call,
// "<unknown>" where a time is missing or the end lies before the start.
void FormatCallTimes(const CPimReader::CCallLogItem& call, CString& startedText, CString& endedText,
                     CString& durationText);
