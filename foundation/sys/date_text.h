#pragma once
// Date and time texts in the user's short formats.
//
// Win32: GetDateFormatW / GetTimeFormatW with LOCALE_USER_DEFAULT and no
// format of our own. Native builds have no user locale and use the formats
// of US English, which is what the Wine test prefix runs with: "M/d/yyyy" and
// "h:mm:ss tt" (for example "3/7/2024" and "1:05:09 PM").

#include "foundation/string.h"
#include "foundation/sys/time.h"

// The date part of time. Empty when the system refuses the date (fields out
// of range) or memory runs out.
CString FormatDate(const SJyxSystemTime& time);

// The time-of-day part of time. Empty as for FormatDate.
CString FormatTime(const SJyxSystemTime& time);
