// Rows of the details dialog: labels with and without colon, reminder
// intervals, the contact's 55 rows, and the texts of tasks, appointments,
// calls and speed dials. ctest runs with TZ=Europe/Berlin.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "content/db/db_common.h"
#include "foundation/sys/time.h"
#include "resources/viewer/strings.h"
#include "viewer/detail_rows.h"
#include "viewer/tests/viewer_test_util.h"
#include "viewer/time_text.h"

namespace {

using CContact = CPimReader::CContact;
using SRowText = std::pair<std::u16string, std::u16string>;

// Fills contacts, appointments, tasks, calls and speed dials by hand, turns each into detail rows
// and compares the rows with the English texts of the dialog. Times are built from UTC parts by
// the helper below, while the expected texts are in Berlin time where the dialog converts and in
// the stored date where it does not. The tests therefore depend on the time zone that ctest sets
// and on the viewer strings that the fixture loads.
uint64_t Utc(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
             uint16_t second = 0) {
  SJyxSystemTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  uint64_t fileTime = 0;
  EXPECT_TRUE(JyxSystemTimeToFileTime(time, &fileTime));
  return fileTime;
}

// The rows as the dialog shows them: label with its colon, and value.
std::vector<SRowText> Shown(const CDetailRows& rows) {
  std::vector<SRowText> shown;
  for (int i = 0; i < rows.GetCount(); ++i)
    shown.emplace_back(FormatDetailLabel(rows[i].labelId).GetString(), rows[i].value.GetString());
  return shown;
}

// Stores the text as UTF-16LE without a terminating null: "A" becomes the bytes 41 00. A failed
// ASSERT here returns from this helper only, so the calling test goes on with the record as it is.
void AddText(CDbCommon::CRecord& record, uint32_t id, const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(uint8_t(c & 0xFF));
    bytes.push_back(uint8_t(c >> 8));
  }
  auto* property = new CDbCommon::CProperty();
  ASSERT_TRUE(property->Set(id, bytes.data(), bytes.size()));
  ASSERT_TRUE(record.Append(property));
}

// Labels and many values come from the string resources, so these must be in place before a test
// builds its rows and are dropped again after it.
class DetailRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { viewer_test::UseViewerStrings(); }
  void TearDown() override { viewer_test::ForgetViewerStrings(); }
};

TEST_F(DetailRowsTest, LabelsGetAColonExceptTheBlankOne) {
  EXPECT_EQ(std::u16string(FormatDetailLabel(IDS_ROW_SUBJECT).GetString()), u"Subject:");
  EXPECT_EQ(std::u16string(FormatDetailLabel(IDS_ROW_BLANK).GetString()), u" ");
  // An id without a string gives an empty label, not a lone colon.
  EXPECT_EQ(std::u16string(FormatDetailLabel(99999).GetString()), u"");
}

TEST_F(DetailRowsTest, ReminderIntervals) {
  // Each expected text uses the largest unit that divides the minutes exactly: 20160 is 2 x 10080,
  // 2880 is 2 x 1440, and 90 is no multiple of 60, so it stays in minutes. Zero is divisible by
  // every unit and so lands on weeks. The last case is the largest 32-bit value and must not turn
  // negative.
  const std::pair<uint32_t, const char16_t*> cases[] = {
      {0, u"0 week(s)"},
      {90, u"90 minute(s)"},
      {120, u"2 hour(s)"},
      {2880, u"2 day(s)"},
      {20160, u"2 week(s)"},
      {1, u"1 minute(s)"},
      {4294967295u, u"4294967295 minute(s)"},
  };
  for (const auto& [minutes, text] : cases) {
    SCOPED_TRACE(minutes);
    EXPECT_EQ(std::u16string(FormatReminderInterval(minutes).GetString()), text);
  }
}

TEST_F(DetailRowsTest, ContactShowsAll55RowsInTableOrder) {
  // Labels in the order of the dialog: names, company, e-mail and IM,
  // phones, family and ids, the three addresses, the two dates.
  const uint32_t labels[kContactRowCount] = {
      166, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196,
      167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 212, 213, 214, 215, 216, 217, 218,
      197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 219, 220};
  CDbCommon::CRecord record;
  // Every other property carries a text; the rest stay empty but are shown.
  for (int i = 0; i < CContact::kContactPropertyCount; i += 2)
    AddText(record, CContact::kContactProperties[i], u"value " + std::u16string(1, char16_t(u'A' + i)));
  CContact contact;
  ASSERT_TRUE(contact.Fill(record));
  // Zero is a date that is not set, and its row has to read "None" instead of a date in 1601.
  contact.m_birthday = 0;
  contact.m_anniversary = Utc(2010, 6, 12, 23, 30);  // 6/13 in Berlin: shown as stored

  CDetailRows rows;
  GetContactRows(contact, rows);
  EXPECT_EQ(rows.GetCaptionId(), uint32_t(IDS_VIEW_CONTACT));
  ASSERT_EQ(rows.GetCount(), kContactRowCount);
  // The labels are checked against the literal list above and not against kContactRows, so a row
  // moved in that table fails here.
  for (int i = 0; i < kContactRowCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].labelId, labels[i]);
    // The rows that carry a property come first, in the order of kContactProperties, and the dates
    // follow them. An odd index got no text above, so its value must be empty although its row is
    // there.
    if (i < CContact::kContactPropertyCount) {
      EXPECT_EQ(kContactRows[i].propertyId, CContact::kContactProperties[i]);
      const std::u16string expected = i % 2 ? u"" : u"value " + std::u16string(1, char16_t(u'A' + i));
      EXPECT_EQ(std::u16string(rows[i].value.GetString()), expected);
    }
  }
  // The loop compared label ids only; these three rows also check the label text with its colon
  // and the two date values.
  EXPECT_EQ(Shown(rows)[0], SRowText(u"File as:", u"value A"));
  EXPECT_EQ(Shown(rows)[53], SRowText(u"Birthday:", u"None"));
  EXPECT_EQ(Shown(rows)[54], SRowText(u"Anniversary:", u"6/12/2010"));
}

TEST_F(DetailRowsTest, AppointmentWithReminderHasTheBlankRow) {
  CPimReader::CAppointment appointment;
  appointment.m_subject = u"Review";
  appointment.m_location = u"Room 4";
  // Berlin is at UTC+1 on this day, so 12:00 is shown as 1:00 PM, and the 45 minutes of the
  // duration give the end at 1:45 PM.
  appointment.m_start = Utc(2024, 3, 7, 12, 0);
  appointment.m_duration = 45;
  appointment.m_reminderSet = true;
  // 2880 minutes are 2 x 1440, hence "2 day(s)" in the row with the blank label.
  appointment.m_reminderMinutes = 2880;
  appointment.m_reminderFile = u"\\Windows\\Alarm1.wav";
  appointment.m_busyStatus = 3;
  appointment.m_sensitivity = 2;
  CDetailRows rows;
  GetAppointmentRows(appointment, rows);
  EXPECT_EQ(rows.GetCaptionId(), uint32_t(IDS_VIEW_APPOINTMENT));
  const std::vector<SRowText> expected = {
      {u"Subject:", u"Review"},
      {u"Location:", u"Room 4"},
      {u"Starts:", u"3/7/2024 1:00:00 PM"},
      {u"Ends:", u"3/7/2024 1:45:00 PM"},
      {u"All Day:", u"No"},
      {u"Occurs:", u"Once"},
      {u"Reminder:", u"Remind me"},
      {u" ", u"2 day(s)"},
      {u"Reminder file:", u"\\Windows\\Alarm1.wav"},
      {u"Status:", u"Out of office"},
      {u"Sensitivity:", u"Private"},
  };
  EXPECT_EQ(Shown(rows), expected);
}

TEST_F(DetailRowsTest, AppointmentWithoutReminderAllDayRecurring) {
  CPimReader::CAppointment appointment;
  // 23:00 UTC is midnight of March 7 in Berlin, the start of a local day. With both the all-day
  // and the recurring flag set, no date is shown: the start and the end carry the same fixed text.
  appointment.m_start = Utc(2024, 3, 6, 23, 0);
  appointment.m_allDay = true;
  appointment.m_recurring = true;
  // This value and the sensitivity below have no name of their own, and such values must read
  // "<unknown>" rather than drop their rows.
  appointment.m_busyStatus = 7;
  appointment.m_sensitivity = 4;
  CDetailRows rows;
  GetAppointmentRows(appointment, rows);
  // The reminder flag was left at its default, so the interval row and the reminder file row are
  // absent: 9 rows instead of the 11 above.
  const std::vector<SRowText> expected = {
      {u"Subject:", u""},
      {u"Location:", u""},
      {u"Starts:", u"All day recurring"},
      {u"Ends:", u"All day recurring"},
      {u"All Day:", u"Yes"},
      {u"Occurs:", u"Recurring"},
      {u"Reminder:", u"None"},
      {u"Status:", u"<unknown>"},
      {u"Sensitivity:", u"<unknown>"},
  };
  EXPECT_EQ(Shown(rows), expected);
}

// The stored fields of one task and the complete rows they must give.
struct STaskCase {
  const char* name;
  bool complete;
  uint64_t completedOn;
  uint64_t start;
  uint64_t due;
  uint64_t reminder;
  bool recurring;
  uint32_t priority;
  std::vector<SRowText> rows;
};

TEST_F(DetailRowsTest, TaskRows) {
  // In Berlin this is 12:30 AM on March 8. The late hour makes the two treatments visible: a start
  // date shown as stored stays 3/7, while the reminder, shown in local time, moves to 3/8.
  const uint64_t evening = Utc(2024, 3, 7, 23, 30);
  // Both 0 and kNoDateFileTime count as no date. A task is completed when its flag is set or when
  // it has a real completion date, so the second case reads "Completed" with the flag clear. A
  // recurring task leaves the start and due values empty, not "None". Priority 9 has no name and
  // reads "Unknown".
  const STaskCase cases[] = {
      {"4501 completion with the flag clear, 4501 dates",
       false,
       kNoDateFileTime,
       kNoDateFileTime,
       kNoDateFileTime,
       kNoDateFileTime,
       false,
       0,
       {{u"Subject:", u"Pay"},
        {u"Priority:", u"Low"},
        {u"Status:", u"Not Completed"},
        {u"Starts:", u"None"},
        {u"Due:", u"None"},
        {u"Occurs:", u"Once"},
        {u"Reminder:", u"None"},
        {u"Sensitivity:", u"Normal"}}},
      {"completed on a date; dates shown as stored, reminder local",
       false,
       evening,
       evening,
       0,
       evening,
       false,
       2,
       {{u"Subject:", u"Pay"},
        {u"Priority:", u"High"},
        {u"Status:", u"Completed"},
        {u"Starts:", u"3/7/2024"},
        {u"Due:", u"None"},
        {u"Occurs:", u"Once"},
        {u"Reminder:", u"3/8/2024 12:30:00 AM"},
        {u"Sensitivity:", u"Normal"}}},
      {"complete flag, recurring: no start or due",
       true,
       0,
       evening,
       evening,
       0,
       true,
       9,
       {{u"Subject:", u"Pay"},
        {u"Priority:", u"Unknown"},
        {u"Status:", u"Completed"},
        {u"Starts:", u""},
        {u"Due:", u""},
        {u"Occurs:", u"Recurring"},
        {u"Reminder:", u"None"},
        {u"Sensitivity:", u"Normal"}}},
  };
  for (const STaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new task for each case, so no field carries over; the sensitivity is never set and reads
    // "Normal" throughout.
    CPimReader::CTask task;
    task.m_subject = u"Pay";
    task.m_complete = c.complete;
    task.m_completedOn = c.completedOn;
    task.m_start = c.start;
    task.m_due = c.due;
    task.m_reminder = c.reminder;
    task.m_recurring = c.recurring;
    task.m_priority = c.priority;
    CDetailRows rows;
    GetTaskRows(task, rows);
    EXPECT_EQ(rows.GetCaptionId(), uint32_t(IDS_VIEW_TASK));
    EXPECT_EQ(Shown(rows), c.rows);
  }
}

TEST_F(DetailRowsTest, CallLogRowsAndDirections) {
  // Bit 0x1 decides first: 0x3 has both bits and is still outgoing. With neither 0x1 nor 0x2 the
  // call is missed, which is also the result for 0x1000.
  const std::pair<uint32_t, const char16_t*> directions[] = {
      {0x0, u"Missed"}, {0x1, u"Outgoing"}, {0x2, u"Incoming"}, {0x3, u"Outgoing"}, {0x1000, u"Missed"}};
  for (const auto& [flags, direction] : directions) {
    SCOPED_TRACE(flags);
    CPimReader::CCallLogItem call;
    call.m_name = u"Ann";
    call.m_flags = flags;
    call.m_start = Utc(2024, 3, 7, 12, 0);
    // File times count units of 100 ns, 10000000 to the second. 3725 seconds are 62 minutes and 5
    // seconds, and the duration keeps them as "62:05" without splitting off an hour.
    call.m_end = call.m_start + 3725 * 10000000ull;
    CDetailRows rows;
    GetCallLogRows(call, rows);
    EXPECT_EQ(rows.GetCaptionId(), uint32_t(IDS_VIEW_CALL_LOG));
    // Flag 0x1000 marks the end time as not valid. m_end is filled in here all the same, so the
    // test shows that the flag, not a zero time, hides the end and the duration.
    const bool endInvalid = flags & 0x1000;
    const std::vector<SRowText> expected = {
        {u"Phone:", u"<unknown>"},
        {u"Name:", u"Ann"},
        {u"Direction:", direction},
        {u"Started:", u"3/7/2024 1:00:00 PM"},
        {u"Ended:", endInvalid ? u"<unknown>" : u"3/7/2024 2:02:05 PM"},
        {u"Duration:", endInvalid ? u"<unknown>" : u"62:05"},
    };
    EXPECT_EQ(Shown(rows), expected);
  }
}

TEST_F(DetailRowsTest, SpeedDialRows) {
  CPimReader::CSpeedDial speedDial;
  // The largest 32-bit value: the location has to be printed unsigned, or it would read -1.
  speedDial.m_index = 4294967295u;
  speedDial.m_name = u"Voicemail";
  speedDial.m_number = u"+49 171 1234567";
  CDetailRows rows;
  GetSpeedDialRows(speedDial, rows);
  EXPECT_EQ(rows.GetCaptionId(), uint32_t(IDS_VIEW_SPEED_DIAL));
  const std::vector<SRowText> expected = {
      {u"Location:", u"4294967295"}, {u"Name:", u"Voicemail"}, {u"Number:", u"+49 171 1234567"}};
  EXPECT_EQ(Shown(rows), expected);
}

}  // namespace
