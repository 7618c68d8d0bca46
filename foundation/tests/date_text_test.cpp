// Date and time texts: US English short formats natively, and the same under
// the test prefix's user locale on Win32.

#include "foundation/sys/date_text.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/sys/codepage.h"
#include "foundation/sys/wait_cursor.h"

namespace {

// Does no range checks, so that a test can also build times that do not exist, such as month 13 or
// hour 24.
SJyxSystemTime MakeTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                        uint16_t second) {
  SJyxSystemTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  return time;
}

struct SDateCase {
  SJyxSystemTime time;
  const char16_t* date;
  const char16_t* timeOfDay;
};

class DateTextTest : public ::testing::TestWithParam<SDateCase> {};

TEST_P(DateTextTest, FormatsShortDateAndTime) {
  const SDateCase& c = GetParam();
  // Wrapped in u16string so that the characters are compared and not the pointers.
  EXPECT_EQ(std::u16string(FormatDate(c.time).GetString()), std::u16string(c.date));
  EXPECT_EQ(std::u16string(FormatTime(c.time).GetString()), std::u16string(c.timeOfDay));
}

// Hour 13 becomes 1 PM, hour 0 becomes 12 AM and hour 12 stays 12 PM. Month, day and hour carry no
// leading zero, but minutes and seconds do, as in 1:05:09.
const SDateCase kDateCases[] = {
    {MakeTime(2024, 3, 7, 13, 5, 9), u"3/7/2024", u"1:05:09 PM"},
    {MakeTime(1999, 12, 31, 0, 0, 0), u"12/31/1999", u"12:00:00 AM"},
    {MakeTime(2000, 2, 29, 12, 30, 59), u"2/29/2000", u"12:30:59 PM"},
    {MakeTime(1601, 1, 1, 11, 59, 0), u"1/1/1601", u"11:59:00 AM"},
};

INSTANTIATE_TEST_SUITE_P(UsEnglish, DateTextTest, ::testing::ValuesIn(kDateCases));

TEST(DateText, InvalidFieldsGiveEmptyText) {
  EXPECT_TRUE(FormatDate(MakeTime(2024, 13, 1, 0, 0, 0)).IsEmpty());
  // Hour 24 is the first value past the valid 0 to 23; the date fields are valid, so only the hour
  // can cause the empty text.
  EXPECT_TRUE(FormatTime(MakeTime(2024, 1, 1, 24, 0, 0)).IsEmpty());
}

TEST(WaitCursor, HoldsUntilRestoredOnce) {
  CWaitCursor cursor;
  EXPECT_FALSE(cursor.IsRestored());
  cursor.Restore();
  EXPECT_TRUE(cursor.IsRestored());
  // A second Restore must change nothing, and Set afterwards makes the cursor held again.
  cursor.Restore();
  EXPECT_TRUE(cursor.IsRestored());
  cursor.Set();
  EXPECT_FALSE(cursor.IsRestored());
}

}  // namespace
