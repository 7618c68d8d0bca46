// Appointments as iCalendar 2.0 (RFC 5545).

#include "content/export/pim_export.h"
#include "content/export/text_encode.h"
#include "content/export/text_encode_file.h"
#include "foundation/sys/time.h"

namespace {

using CAppointment = CPimReader::CAppointment;

// 100 ns units per minute, and the first FILETIME that is not valid.
constexpr uint64_t kFileTimePerMinute = 600000000ull;
constexpr uint64_t kFileTimeLimit = 0x8000000000000000ull;

bool WriteLine(CExportFile& file, const CString& line) { return file.Write(FoldICalLine(ToUtf8ByteString(line))); }

// "<name>:<UTC date-time>"; nothing for a FILETIME that cannot be converted.
bool WriteTime(CExportFile& file, const char16_t* name, uint64_t time) {
  SJyxSystemTime t;
  if (time >= kFileTimeLimit || !JyxFileTimeToSystemTime(time, &t)) return true;
  CString line;
  return line.Format(u"%s:%04u%02u%02uT%02u%02u%02uZ", name, unsigned(t.year), unsigned(t.month), unsigned(t.day),
                     unsigned(t.hour), unsigned(t.minute), unsigned(t.second)) &&
         WriteLine(file, line);
}

// A TEXT property, left out when the value is empty.
bool WriteText(CExportFile& file, const char* name, const CString& value) {
  if (value.IsEmpty()) return true;
  return file.Write(FoldICalLine(std::string(name) + ":" + EscapeICalText(value)));
}

// The end: the stored one, else the start plus the duration.
uint64_t EndTime(const CAppointment& a) {
  if (a.m_end != 0) return a.m_end;
  if (a.m_start >= kFileTimeLimit) return kFileTimeLimit;
  const uint64_t span = uint64_t(a.m_duration) * kFileTimePerMinute;
  return span >= kFileTimeLimit - a.m_start ? kFileTimeLimit : a.m_start + span;
}

// The global id as uppercase hex; without one an id made from the record,
// since every event must carry a UID. False (uid empty) when it could not
// be formatted: the event is then not written.
bool MakeUid(const CAppointment& a, CString& uid) {
  uid.Empty();
  if (a.m_globalId.size == 0)
    return uid.Format(u"%08X-%016I64X-%08X@qor-backup", a.m_recordId, a.m_start, a.m_duration) && !uid.IsEmpty();
  for (uint32_t i = 0; i < a.m_globalId.size; ++i) {
    CString hex;
    if (!hex.Format(u"%02X", unsigned(a.m_globalId.data[i])) || !uid.Append(hex.GetString(), hex.GetLength())) {
      uid.Empty();
      return false;
    }
  }
  return true;
}

const char* ClassText(uint32_t sensitivity) {
  switch (sensitivity) {
    case 0: return "PUBLIC";
    case 1:
    case 2: return "PRIVATE";
    case 3: return "CONFIDENTIAL";
    default: return nullptr;
  }
}

const char* BusyText(uint32_t status) {
  switch (status) {
    case 0: return "FREE";
    case 1: return "TENTATIVE";
    case 2: return "BUSY";
    case 3: return "OOF";
    default: return nullptr;
  }
}

// A property of a fixed ASCII value that needs no escaping; left out when
// value is null.
bool WriteOptional(CExportFile& file, const char* name, const char* value) {
  return !value || file.Write(FoldICalLine(std::string(name) + ":" + value));
}

bool WriteAlarm(CExportFile& file, const CAppointment& a) {
  if (!a.m_reminderSet) return true;
  CString trigger;
  return file.WriteLine("BEGIN:VALARM") && trigger.Format(u"TRIGGER:-PT%uM", a.m_reminderMinutes) &&
         WriteLine(file, trigger) && file.WriteLine("ACTION:DISPLAY") && file.WriteLine("DESCRIPTION:Reminder") &&
         file.WriteLine("END:VALARM");
}

bool WriteEvent(CExportFile& file, const CAppointment& a) {
  CString uid;
  return MakeUid(a, uid) && file.WriteLine("BEGIN:VEVENT") && WriteTime(file, u"DTSTART", a.m_start) &&
         WriteTime(file, u"DTEND", EndTime(a)) && WriteText(file, "LOCATION", a.m_location) &&
         file.WriteLine("TRANSP:OPAQUE") && file.WriteLine("SEQUENCE:0") && WriteText(file, "UID", uid) &&
         WriteTime(file, u"DTSTAMP", JyxGetCurrentFileTime()) && WriteText(file, "SUMMARY", a.m_subject) &&
         WriteOptional(file, "CLASS", ClassText(a.m_sensitivity)) && file.WriteLine("PRIORITY:5") &&
         WriteOptional(file, "X-MICROSOFT-CDO-BUSYSTATUS", BusyText(a.m_busyStatus)) &&
         WriteOptional(file, "X-MICROSOFT-CDO-ALLDAYEVENT", a.m_allDay ? "TRUE" : "FALSE") &&
         file.WriteLine("X-MICROSOFT-CDO-IMPORTANCE:1") && WriteAlarm(file, a) && file.WriteLine("END:VEVENT");
}

}  // namespace

bool ExportAppointmentToICalendar(const CPimReader::CAppointment* appointment, const char16_t* path) {
  if (!appointment) return false;
  CExportFile file;
  if (!file.Create(path)) return false;
  const bool ok = file.WriteLine("BEGIN:VCALENDAR") &&
                  file.WriteLine("PRODID:-//Orvanta//QOR Backup Unpack Tool//EN") && file.WriteLine("VERSION:2.0") &&
                  file.WriteLine("METHOD:PUBLISH") && WriteEvent(file, *appointment) &&
                  file.WriteLine("END:VCALENDAR");
  return ok && file.Finish();
}
