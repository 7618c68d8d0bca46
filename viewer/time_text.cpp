// Time texts of the viewer's lists and item views.

#include "viewer/time_text.h"

#include "foundation/sys/date_text.h"
#include "foundation/sys/localized_string.h"
#include "foundation/sys/time.h"
#include "resources/viewer/strings.h"

namespace {

constexpr uint64_t kTicksPerMinute = 600000000ull;
constexpr uint64_t kTicksPerSecond = 10000000ull;

// The local time of a UTC value; 0 for 0 or a value the system cannot
// convert, so that it shows as missing.
uint64_t ToLocal(uint64_t utc) {
  uint64_t local = 0;
  if (utc == 0 || !JyxFileTimeToLocalFileTime(utc, &local)) return 0;
  return local;
}

}  // namespace

CString FormatFileTimeDate(uint64_t fileTime) {
  SJyxSystemTime time;
  if (!JyxFileTimeToSystemTime(fileTime, &time)) return CString();
  return FormatDate(time);
}

CString FormatFileTimeTime(uint64_t fileTime) {
  SJyxSystemTime time;
  if (!JyxFileTimeToSystemTime(fileTime, &time)) return CString();
  return FormatTime(time);
}

CString FormatFileTimeDateTime(uint64_t fileTime) {
  SJyxSystemTime time;
  if (!JyxFileTimeToSystemTime(fileTime, &time)) return CString();
  CString date = FormatDate(time);
  CString clock = FormatTime(time);
  if (date.IsEmpty() || clock.IsEmpty()) return CString();
  return date + u" " + clock;
}

CString FormatLocalFileTimeDateTime(uint64_t fileTime) {
  uint64_t local = 0;
  if (!JyxFileTimeToLocalFileTime(fileTime, &local)) return CString();
  return FormatFileTimeDateTime(local);
}

void FormatAppointmentTimes(const CPimReader::CAppointment& appointment, CString& startText,
                            CString& endText) {
  startText.Empty();
  endText.Empty();
  const uint64_t start = ToLocal(appointment.m_start);
  uint64_t end = ToLocal(appointment.m_end);
  // Records without an end keep only the duration in minutes.
  if (end == 0 && start != 0) end = start + uint64_t(appointment.m_duration) * kTicksPerMinute;

  const bool allDay = appointment.m_allDay;
  const bool recurring = appointment.m_recurring;
  if (allDay && recurring) {
    startText = LoadLocalizedString(IDS_ALL_DAY_RECURRING);
    endText = startText;
    return;
  }
  if (start != 0) {
    if (recurring) {
      startText = FormatFileTimeTime(start);
    } else if (!allDay) {
      startText = FormatFileTimeDateTime(start);
    } else {
      startText = FormatFileTimeDate(start);
    }
  }
  if (!allDay && recurring && start != 0) {
    endText = FormatFileTimeTime(end);
  } else if (end != 0) {
    endText = allDay ? FormatFileTimeDate(end) : FormatFileTimeDateTime(end);
  }
}

void FormatCallTimes(const CPimReader::CCallLogItem& call, CString& startedText, CString& endedText,
                     CString& durationText) {
  const CString unknown = LoadLocalizedString(IDS_UNKNOWN);
  const uint64_t start = call.m_start;
  const uint64_t end = (call.m_flags & CPimReader::CCallLogItem::kEndInvalid) ? 0 : call.m_end;
  const uint64_t localStart = ToLocal(start);
  const uint64_t localEnd = ToLocal(end);
  startedText = localStart != 0 ? FormatFileTimeDateTime(localStart) : unknown;
  endedText = localEnd != 0 ? FormatFileTimeDateTime(localEnd) : unknown;
  if (start != 0 && end != 0 && start <= end) {
    // Measured on the UTC values, so that a call across a daylight saving
    // change keeps its real length. Minutes may exceed 99 and, for damaged
    // records, 32 bits.
    const uint64_t seconds = (end - start) / kTicksPerSecond;
    durationText.Format(u"%02llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                        static_cast<unsigned long long>(seconds % 60));
  } else {
    durationText = unknown;
  }
}
