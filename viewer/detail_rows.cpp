// Rows of the details dialog for the five PIM record kinds.

#include "viewer/detail_rows.h"

#include "foundation/sys/localized_string.h"
#include "resources/viewer/strings.h"
#include "viewer/time_text.h"

namespace {

// Flattens PIM records into label and value pairs for a dialog. Each Get function sets the caption
// and then appends rows in display order, turning dates, flags and numeric codes into localized
// text through the helpers above them. Contacts are driven by a table, the other kinds by straight
// code. Nothing here clears the rows first, so a second call on the same object would add to the
// old ones.
constexpr uint32_t kBirthdayProperty = 0x00F00040;
constexpr uint32_t kAnniversaryProperty = 0x00F10040;

constexpr uint32_t kMinutesPerWeek = 10080;
constexpr uint32_t kMinutesPerDay = 1440;
constexpr uint32_t kMinutesPerHour = 60;

// A date-only value (no time-zone conversion), "None" when 0.
CString DateOrNone(uint64_t fileTime) {
  if (fileTime == 0) return LoadLocalizedString(IDS_NONE);
  return FormatFileTimeDate(fileTime);
}

// A task's date: the device writes 4501-01-01 for "no date" there.
CString TaskDateOrNone(uint64_t fileTime) {
  // Zero also ends as "None", through DateOrNone.
  return fileTime == kNoDateFileTime ? LoadLocalizedString(IDS_NONE) : DateOrNone(fileTime);
}

// Gives a string id rather than text, so that the result can go straight to AddString. Values
// above 3 read as unknown.
uint32_t SensitivityText(uint32_t sensitivity) {
  switch (sensitivity) {
    case 0:
      return IDS_SENSITIVITY_NORMAL;
    case 1:
      return IDS_SENSITIVITY_PERSONAL;
    case 2:
      return IDS_SENSITIVITY_PRIVATE;
    case 3:
      return IDS_SENSITIVITY_CONFIDENTIAL;
    default:
      return IDS_UNKNOWN;
  }
}

uint32_t BusyStatusText(uint32_t status) {
  switch (status) {
    case 0:
      return IDS_BUSY_FREE;
    case 1:
      return IDS_BUSY_TENTATIVE;
    case 2:
      return IDS_BUSY_BUSY;
    case 3:
      return IDS_BUSY_OUT_OF_OFFICE;
    default:
      return IDS_UNKNOWN;
  }
}

// Unlike the two mappings above, this one has its own string for values out of range: 3 gives
// IDS_PRIORITY_UNKNOWN, not IDS_UNKNOWN.
uint32_t PriorityText(uint32_t priority) {
  switch (priority) {
    case 0:
      return IDS_PRIORITY_LOW;
    case 1:
      return IDS_PRIORITY_NORMAL;
    case 2:
      return IDS_PRIORITY_HIGH;
    default:
      return IDS_PRIORITY_UNKNOWN;
  }
}

CString TextOrUnknown(const CString& text) {
  return text.IsEmpty() ? LoadLocalizedString(IDS_UNKNOWN) : text;
}

}  // namespace

// The order here is the order on screen. The compiler rejects an entry beyond kContactRowCount,
// but a missing one would be filled with zero ids, so the count must change together with the
// table. CDetailRows::kMaxRows must be at least as large, or the last rows are dropped.
const SContactRowEntry kContactRows[kContactRowCount] = {
    {IDS_CONTACT_FILE_AS, 0x0080001F},
    {IDS_CONTACT_TITLE, 0x0081001F},
    {IDS_CONTACT_FIRST_NAME, 0x0082001F},
    {IDS_CONTACT_MIDDLE_NAME, 0x0083001F},
    {IDS_CONTACT_LAST_NAME, 0x0084001F},
    {IDS_CONTACT_SUFFIX, 0x0085001F},
    {IDS_CONTACT_NICKNAME, 0x0086001F},
    {IDS_CONTACT_COMPANY, 0x008A001F},
    {IDS_CONTACT_DEPARTMENT, 0x008B001F},
    {IDS_CONTACT_JOB_TITLE, 0x008C001F},
    {IDS_CONTACT_MANAGER, 0x008D001F},
    {IDS_CONTACT_OFFICE_LOC, 0x008E001F},
    {IDS_CONTACT_ASSISTANT, 0x008F001F},
    {IDS_CONTACT_EMAIL, 0x0090001F},
    {IDS_CONTACT_EMAIL2, 0x0091001F},
    {IDS_CONTACT_EMAIL3, 0x0092001F},
    {IDS_CONTACT_IM, 0x0093001F},
    {IDS_CONTACT_IM2, 0x0094001F},
    {IDS_CONTACT_IM3, 0x0095001F},
    {IDS_CONTACT_MOBILE_TEL, 0x0096001F},
    {IDS_CONTACT_WORK_TEL, 0x0097001F},
    {IDS_CONTACT_WORK2_TEL, 0x0098001F},
    {IDS_CONTACT_HOME_TEL, 0x0099001F},
    {IDS_CONTACT_HOME2_TEL, 0x009A001F},
    {IDS_CONTACT_WORK_FAX, 0x009B001F},
    {IDS_CONTACT_HOME_FAX, 0x009C001F},
    {IDS_CONTACT_PAGER, 0x009D001F},
    {IDS_CONTACT_CAR_TEL, 0x009E001F},
    {IDS_CONTACT_RADIO_TEL, 0x009F001F},
    {IDS_CONTACT_COMPANY_TEL, 0x00A0001F},
    {IDS_CONTACT_ASSISTANT_TEL, 0x00A1001F},
    {IDS_CONTACT_SPOUSE, 0x00A5001F},
    {IDS_CONTACT_CHILDREN, 0x00A6001F},
    {IDS_CONTACT_WEB_PAGE, 0x00A7001F},
    {IDS_CONTACT_RING_TONE, 0x00A8001F},
    {IDS_CONTACT_CUSTOMER_ID, 0x00A9001F},
    {IDS_CONTACT_GOVERNMENT_ID, 0x00AA001F},
    {IDS_CONTACT_ACCOUNT, 0x00AB001F},
    {IDS_CONTACT_WORK_STREET, 0x00C1001F},
    {IDS_CONTACT_WORK_CITY, 0x00C2001F},
    {IDS_CONTACT_WORK_STATE, 0x00C3001F},
    {IDS_CONTACT_WORK_ZIP, 0x00C4001F},
    {IDS_CONTACT_WORK_COUNTRY, 0x00C5001F},
    {IDS_CONTACT_HOME_STREET, 0x00D1001F},
    {IDS_CONTACT_HOME_CITY, 0x00D2001F},
    {IDS_CONTACT_HOME_STATE, 0x00D3001F},
    {IDS_CONTACT_HOME_ZIP, 0x00D4001F},
    {IDS_CONTACT_HOME_COUNTRY, 0x00D5001F},
    {IDS_CONTACT_OTHER_STREET, 0x00E1001F},
    {IDS_CONTACT_OTHER_CITY, 0x00E2001F},
    {IDS_CONTACT_OTHER_STATE, 0x00E3001F},
    {IDS_CONTACT_OTHER_ZIP, 0x00E4001F},
    {IDS_CONTACT_OTHER_COUNTRY, 0x00E5001F},
    {IDS_CONTACT_BIRTHDAY, kBirthdayProperty},
    {IDS_CONTACT_ANNIVERSARY, kAnniversaryProperty},
};

bool CDetailRows::Add(uint32_t labelId, const CString& value) {
  // With 55 rows held, index 54 is the last slot and the next call is refused. The Get functions
  // ignore the result, so a row too many would disappear without notice.
  if (count >= kMaxRows) return false;
  rows[count].labelId = labelId;
  rows[count].value = value;
  ++count;
  return true;
}

bool CDetailRows::AddString(uint32_t labelId, uint32_t valueId) {
  return Add(labelId, LoadLocalizedString(valueId));
}

CString FormatDetailLabel(uint32_t labelId) {
  CString label = LoadLocalizedString(labelId);
  // The blank label marks a row that continues the one above, where a colon would stand alone.
  if (!label.IsEmpty() && label != u" ") label += u":";
  return label;
}

CString FormatReminderInterval(uint32_t minutes) {
  // The texts take "%lu": a 32-bit unsigned value, as on Windows.
  uint32_t formatId = IDS_INTERVAL_HOURS;
  // Hours are the default, kept when the interval is whole hours but not whole days: 120 gives 2
  // hours.
  uint32_t value = minutes / kMinutesPerHour;
  // The largest unit is tested first, because a whole week is also a whole number of days and
  // hours. 20160 gives 2 weeks, 2880 gives 2 days and 90 stays 90 minutes. 0 divides evenly by a
  // week and gives 0 weeks.
  if (minutes % kMinutesPerWeek == 0) {
    formatId = IDS_INTERVAL_WEEKS;
    value = minutes / kMinutesPerWeek;
  } else if (minutes % kMinutesPerDay == 0) {
    formatId = IDS_INTERVAL_DAYS;
    value = minutes / kMinutesPerDay;
  } else if (minutes % kMinutesPerHour != 0) {
    formatId = IDS_INTERVAL_MINUTES;
    value = minutes;
  }
  CString text;
  // The loaded format is a temporary that lives until the end of this statement, so its buffer
  // stays valid during the call; a pointer kept for later would not.
  text.Format(LoadLocalizedString(formatId).GetString(), value);
  return text;
}

void GetContactRows(const CPimReader::CContact& contact, CDetailRows& rows) {
  rows.SetCaptionId(IDS_VIEW_CONTACT);
  for (const SContactRowEntry& entry : kContactRows) {
    // The two dates are read from members of the contact, not through GetProperty, so they are
    // picked out by id before the general case.
    if (entry.propertyId == kBirthdayProperty) {
      rows.Add(entry.labelId, DateOrNone(contact.m_birthday));
    } else if (entry.propertyId == kAnniversaryProperty) {
      rows.Add(entry.labelId, DateOrNone(contact.m_anniversary));
    } else {
      rows.Add(entry.labelId, contact.GetProperty(entry.propertyId));
    }
  }
}

void GetAppointmentRows(const CPimReader::CAppointment& appointment, CDetailRows& rows) {
  rows.SetCaptionId(IDS_VIEW_APPOINTMENT);
  rows.Add(IDS_ROW_SUBJECT, appointment.m_subject);
  rows.Add(IDS_ROW_LOCATION, appointment.m_location);
  CString startText, endText;
  // Start and end are formatted together, so both texts must be ready before either row is added.
  FormatAppointmentTimes(appointment, startText, endText);
  rows.Add(IDS_ROW_STARTS, startText);
  rows.Add(IDS_ROW_ENDS, endText);
  rows.AddString(IDS_ROW_ALL_DAY, appointment.m_allDay ? IDS_YES : IDS_NO);
  rows.AddString(IDS_ROW_OCCURS, appointment.m_recurring ? IDS_RECURRING : IDS_ONCE);
  // A set reminder takes three rows and an unset one a single row, so the list has 11 or 9 rows
  // and the rows after this point have no fixed index.
  if (appointment.m_reminderSet) {
    rows.AddString(IDS_ROW_REMINDER, IDS_REMIND_ME);
    // Must directly follow the reminder row: its blank label makes it read as a continuation of
    // that row.
    rows.Add(IDS_ROW_BLANK, FormatReminderInterval(appointment.m_reminderMinutes));
    rows.Add(IDS_ROW_REMINDER_FILE, appointment.m_reminderFile);
  } else {
    rows.AddString(IDS_ROW_REMINDER, IDS_NONE);
  }
  rows.AddString(IDS_ROW_STATUS, BusyStatusText(appointment.m_busyStatus));
  rows.AddString(IDS_ROW_SENSITIVITY, SensitivityText(appointment.m_sensitivity));
}

void GetTaskRows(const CPimReader::CTask& task, CDetailRows& rows) {
  rows.SetCaptionId(IDS_VIEW_TASK);
  rows.Add(IDS_ROW_SUBJECT, task.m_subject);
  rows.AddString(IDS_ROW_PRIORITY, PriorityText(task.m_priority));
  // Either the flag or a real completion date is enough. Both 0 and kNoDateFileTime mean that
  // there is no date.
  const bool completed =
      task.m_complete || (task.m_completedOn != 0 && task.m_completedOn != kNoDateFileTime);
  rows.AddString(IDS_ROW_TASK_STATUS, completed ? IDS_TASK_COMPLETED : IDS_NOT_COMPLETED);
  // A recurring task has no single start or due date to show.
  rows.Add(IDS_ROW_TASK_STARTS, task.m_recurring ? CString() : TaskDateOrNone(task.m_start));
  rows.Add(IDS_ROW_DUE, task.m_recurring ? CString() : TaskDateOrNone(task.m_due));
  rows.AddString(IDS_ROW_OCCURS, task.m_recurring ? IDS_RECURRING : IDS_ONCE);
  // The same two "no date" values are tested here directly, because a reminder has a time of day
  // and is formatted as local date and time, which TaskDateOrNone does not do.
  const bool hasReminder = task.m_reminder != 0 && task.m_reminder != kNoDateFileTime;
  rows.Add(IDS_ROW_REMINDER,
           hasReminder ? FormatLocalFileTimeDateTime(task.m_reminder) : LoadLocalizedString(IDS_NONE));
  rows.AddString(IDS_ROW_SENSITIVITY, SensitivityText(task.m_sensitivity));
}

void GetCallLogRows(const CPimReader::CCallLogItem& call, CDetailRows& rows) {
  rows.SetCaptionId(IDS_VIEW_CALL_LOG);
  rows.Add(IDS_ROW_PHONE, TextOrUnknown(call.m_number));
  rows.Add(IDS_ROW_NAME, TextOrUnknown(call.m_name));
  // Missed is what remains when neither flag is set; if both are set, outgoing wins.
  uint32_t direction = IDS_CALL_MISSED;
  if (call.m_flags & CPimReader::CCallLogItem::kOutgoing) {
    direction = IDS_CALL_OUTGOING;
  } else if (call.m_flags & CPimReader::CCallLogItem::kIncoming) {
    direction = IDS_CALL_INCOMING;
  }
  rows.AddString(IDS_ROW_DIRECTION, direction);
  CString started, ended, duration;
  FormatCallTimes(call, started, ended, duration);
  rows.Add(IDS_ROW_STARTED, started);
  rows.Add(IDS_ROW_ENDED, ended);
  rows.Add(IDS_ROW_DURATION, duration);
}

void GetSpeedDialRows(const CPimReader::CSpeedDial& speedDial, CDetailRows& rows) {
  rows.SetCaptionId(IDS_VIEW_SPEED_DIAL);
  CString location;
  // The location row, which holds a place for appointments, shows the entry's index as a plain
  // decimal here.
  location.Format(u"%u", speedDial.m_index);
  rows.Add(IDS_ROW_LOCATION, location);
  rows.Add(IDS_ROW_NAME, speedDial.m_name);
  rows.Add(IDS_ROW_NUMBER, speedDial.m_number);
}
