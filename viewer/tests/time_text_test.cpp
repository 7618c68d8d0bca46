// Time texts of the item views and lists: local conversion, the end made
// from the duration, all-day recurring appointments and call durations.
// ctest runs with TZ=Europe/Berlin (CET +1, CEST +2 from the last Sunday of
// March).

#include <gtest/gtest.h>

#include <string>

#include "foundation/sys/time.h"
#include "viewer/tests/viewer_test_util.h"
#include "viewer/time_text.h"

namespace {

// Gives the FILETIME of a UTC date. It returns a value, so the check has to be an EXPECT: a gtest
// ASSERT works only in functions that return void.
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

// A FILETIME counts units of 100 nanoseconds, ten million to the second.
constexpr uint64_t kTicksPerSecond = 10000000ull;

std::u16string Str(const CString& text) {
  return std::u16string(text.GetString());
}

// Holds the viewer strings for the length of each test, since texts such as "All day recurring"
// and "<unknown>" are expected below.
class TimeTextTest : public ::testing::Test {
 protected:
  void SetUp() override { viewer_test::UseViewerStrings(); }
  void TearDown() override { viewer_test::ForgetViewerStrings(); }
};

TEST_F(TimeTextTest, PlainTextsKeepTheValueAsStoredAndLocalOneConverts) {
  const uint64_t lateEvening = Utc(2024, 3, 7, 23, 30, 9);
  EXPECT_EQ(Str(FormatFileTimeDate(lateEvening)), u"3/7/2024");
  EXPECT_EQ(Str(FormatFileTimeTime(lateEvening)), u"11:30:09 PM");
  EXPECT_EQ(Str(FormatFileTimeDateTime(lateEvening)), u"3/7/2024 11:30:09 PM");
  // One hour ahead of UTC in March, 23:30:09 falls on the next day, so the date changes along with
  // the time. The July value below moves by two hours.
  EXPECT_EQ(Str(FormatLocalFileTimeDateTime(lateEvening)), u"3/8/2024 12:30:09 AM");
  EXPECT_EQ(Str(FormatLocalFileTimeDateTime(Utc(2024, 7, 1, 10, 0))), u"7/1/2024 12:00:00 PM");
  // A FILETIME with its top bit set can't be converted to a date; both kinds of text must then be
  // empty.
  EXPECT_EQ(Str(FormatFileTimeDateTime(0x8000000000000000ull)), u"");
  EXPECT_EQ(Str(FormatLocalFileTimeDateTime(0x8000000000000000ull)), u"");
}

// The stored fields of an appointment and the two texts expected from them.
struct SAppointmentCase {
  const char* name;
  uint64_t start;
  uint64_t end;
  uint32_t duration;
  bool allDay;
  bool recurring;
  const char16_t* startText;
  const char16_t* endText;
};

TEST_F(TimeTextTest, AppointmentTimes) {
  const uint64_t noon = Utc(2024, 3, 7, 12, 0);      // 1 PM in Berlin
  const uint64_t summer = Utc(2024, 7, 1, 10, 0);    // noon in Berlin
  const uint64_t midnight = Utc(2024, 3, 6, 23, 0);  // 3/7 0:00 in Berlin
  // All-day and recurring together win over everything, even without times. Recurring alone shows
  // times without dates, all-day alone dates without times. A stored end is used as it is: the
  // summer case ignores its duration of 5. Without an end, the duration in minutes is added to the
  // start, so 675 minutes after 1 PM is 12:15 AM on the next day. Without a start, no end is made
  // up from the duration.
  const SAppointmentCase cases[] = {
      {"start without end: start plus duration", noon, 0, 90, false, false, u"3/7/2024 1:00:00 PM",
       u"3/7/2024 2:30:00 PM"},
      {"duration across midnight", noon, 0, 11 * 60 + 15, false, false, u"3/7/2024 1:00:00 PM",
       u"3/8/2024 12:15:00 AM"},
      {"start and end", summer, summer + 3600 * kTicksPerSecond, 5, false, false, u"7/1/2024 12:00:00 PM",
       u"7/1/2024 1:00:00 PM"},
      {"all day recurring", noon, noon, 1440, true, true, u"All day recurring", u"All day recurring"},
      {"all day recurring without times", 0, 0, 0, true, true, u"All day recurring", u"All day recurring"},
      {"recurring: times only", noon, noon + 1800 * kTicksPerSecond, 30, false, true, u"1:00:00 PM",
       u"1:30:00 PM"},
      {"all day once: dates only", midnight, Utc(2024, 3, 7, 23, 0), 1440, true, false, u"3/7/2024",
       u"3/8/2024"},
      {"no start, no end", 0, 0, 60, false, false, u"", u""},
      {"no start, an end", 0, noon, 60, false, false, u"", u"3/7/2024 1:00:00 PM"},
  };
  for (const SAppointmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPimReader::CAppointment appointment;
    appointment.m_start = c.start;
    appointment.m_end = c.end;
    appointment.m_duration = c.duration;
    appointment.m_allDay = c.allDay;
    appointment.m_recurring = c.recurring;
    // Old text in both strings shows that the empty results are really written.
    CString startText = u"stale";
    CString endText = u"stale";
    FormatAppointmentTimes(appointment, startText, endText);
    EXPECT_EQ(Str(startText), c.startText);
    EXPECT_EQ(Str(endText), c.endText);
  }
}

// A null ended text means that the end is not compared.
struct SCallCase {
  const char* name;
  uint64_t start;
  uint64_t end;
  uint32_t flags;
  const char16_t* started;
  const char16_t* ended;
  const char16_t* duration;
};

TEST_F(TimeTextTest, CallTimes) {
  const uint64_t start = Utc(2024, 3, 7, 12, 0);
  const uint64_t ended = start + 3725 * kTicksPerSecond;
  // Minutes beyond 32 bits: 2^32 minutes and 5 seconds.
  const uint64_t longCall = (uint64_t(1) << 32) * 60 + 5;
  const uint64_t y2000 = Utc(2000, 1, 1, 0, 0);
  // Minutes are not split into hours, so 3725 seconds read 62:05, and a started second is dropped:
  // 9 seconds and 9999999 ticks read 00:09. An end before the start keeps both times but has no
  // duration. Flag bit 0x1000 makes a stored end count as unknown. Durations come from the UTC
  // values, so the call over the clock change lasts 60:00 although the local times are two hours
  // apart.
  const SCallCase cases[] = {
      {"3725 s", start, ended, 0x1, u"3/7/2024 1:00:00 PM", u"3/7/2024 2:02:05 PM", u"62:05"},
      {"short call padded", start, start + 9 * kTicksPerSecond + 9999999, 0x2, u"3/7/2024 1:00:00 PM",
       u"3/7/2024 1:00:09 PM", u"00:09"},
      {"end before start", ended, start, 0x1, u"3/7/2024 2:02:05 PM", u"3/7/2024 1:00:00 PM", u"<unknown>"},
      {"end marked invalid", start, ended, 0x1001, u"3/7/2024 1:00:00 PM", u"<unknown>", u"<unknown>"},
      {"no start", 0, ended, 0, u"<unknown>", u"3/7/2024 2:02:05 PM", u"<unknown>"},
      {"no end", start, 0, 0, u"3/7/2024 1:00:00 PM", u"<unknown>", u"<unknown>"},
      {"across the change to summer time", Utc(2024, 3, 31, 0, 30), Utc(2024, 3, 31, 1, 30), 0,
       u"3/31/2024 1:30:00 AM", u"3/31/2024 3:30:00 AM", u"60:00"},
      {"minutes beyond 32 bits", y2000, y2000 + longCall * kTicksPerSecond, 0, u"1/1/2000 1:00:00 AM",
       nullptr, u"4294967296:05"},
  };
  for (const SCallCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPimReader::CCallLogItem call;
    call.m_start = c.start;
    call.m_end = c.end;
    call.m_flags = c.flags;
    CString startedText, endedText, durationText;
    FormatCallTimes(call, startedText, endedText, durationText);
    EXPECT_EQ(Str(startedText), c.started);
    if (c.ended) {
      EXPECT_EQ(Str(endedText), c.ended);
    }
    EXPECT_EQ(Str(durationText), c.duration);
  }
}

}  // namespace
