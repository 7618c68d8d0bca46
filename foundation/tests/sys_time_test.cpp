// FILETIME calendar arithmetic and local time (ctest runs with TZ=Europe/Berlin).

#include "foundation/sys/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// FILETIME of 1970-01-01: 11644473600 seconds after 1601-01-01, in ticks of 100 ns.
constexpr uint64_t kUnixEpoch = 116444736000000000ull;
constexpr uint64_t kTicksPerSecond = 10000000ull;

// Works for seconds before 1970 too, because the unsigned arithmetic wraps: -11644473600 gives
// exactly 0.
uint64_t FromUnix(int64_t seconds) { return kUnixEpoch + uint64_t(seconds) * kTicksPerSecond; }

// Days of the week count from Sunday as 0, so 1601-01-01, a Monday, has 1.
struct SCalendarCase {
  uint64_t fileTime;
  SJyxSystemTime time;  // year, month, dayOfWeek, day, hour, minute, second, milliseconds
};

const SCalendarCase kCalendarCases[] = {
    {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
    {kUnixEpoch, {1970, 1, 4, 1, 0, 0, 0, 0}},
    {kUnixEpoch - 1, {1969, 12, 3, 31, 23, 59, 59, 999}},
    {FromUnix(946684800), {2000, 1, 6, 1, 0, 0, 0, 0}},
    {FromUnix(951782400), {2000, 2, 2, 29, 0, 0, 0, 0}},        // leap day of a year divisible by 400
    {FromUnix(4107542400), {2100, 3, 1, 1, 0, 0, 0, 0}},        // 2100 is no leap year
    {FromUnix(1679792400) + 1234567, {2023, 3, 0, 26, 1, 0, 0, 123}},
    {0x7FFFFFFFFFFFFFFFull, {30828, 9, 4, 14, 2, 48, 5, 477}},  // the last valid FILETIME
};

class SysTimeCalendarTest : public ::testing::TestWithParam<SCalendarCase> {};

// Fractions are cut and not rounded: one tick before 1970 still gives 23:59:59.999, and 1234567
// ticks (123.4567 ms) give 123 milliseconds.
TEST_P(SysTimeCalendarTest, FileTimeSplitsIntoItsFields) {
  const SCalendarCase& c = GetParam();
  SJyxSystemTime t;
  ASSERT_TRUE(JyxFileTimeToSystemTime(c.fileTime, &t));
  EXPECT_EQ(t.year, c.time.year);
  EXPECT_EQ(t.month, c.time.month);
  EXPECT_EQ(t.dayOfWeek, c.time.dayOfWeek);
  EXPECT_EQ(t.day, c.time.day);
  EXPECT_EQ(t.hour, c.time.hour);
  EXPECT_EQ(t.minute, c.time.minute);
  EXPECT_EQ(t.second, c.time.second);
  EXPECT_EQ(t.milliseconds, c.time.milliseconds);
}

TEST_P(SysTimeCalendarTest, FieldsGiveTheFileTimeBackToTheMillisecond) {
  const SCalendarCase& c = GetParam();
  uint64_t back = 0;
  if (c.time.year > 30827) {
    // The last FILETIMEs fall in a year that fields may not name.
    EXPECT_FALSE(JyxSystemTimeToFileTime(c.time, &back));
    return;
  }
  ASSERT_TRUE(JyxSystemTimeToFileTime(c.time, &back));
  // The fields end at milliseconds, so the ticks below 10000 are lost: of 1234567 extra ticks
  // 1230000 come back.
  EXPECT_EQ(back, c.fileTime - c.fileTime % 10000);
}

INSTANTIATE_TEST_SUITE_P(Table, SysTimeCalendarTest, ::testing::ValuesIn(kCalendarCases));

TEST(SysTimeTest, InvalidFileTimesAreRefused) {
  SJyxSystemTime t;
  // A marker value: a refused conversion must leave the caller's fields as they were.
  t.year = 7;
  EXPECT_FALSE(JyxFileTimeToSystemTime(0x8000000000000000ull, &t));
  EXPECT_FALSE(JyxFileTimeToSystemTime(0xFFFFFFFFFFFFFFFFull, &t));
  EXPECT_EQ(t.year, 7);
  EXPECT_FALSE(JyxFileTimeToSystemTime(0, nullptr));
}

TEST(SysTimeTest, EveryDayOfFourCenturiesRoundTrips) {
  // Steps of a little over a day walk through every month and weekday.
  const uint64_t step = 864000000000ull + 36123457ull;
  // Starts 150000 days after 1601-01-01, in 2011, and ends in 2381, so it passes 2100, 2200 and
  // 2300, which are no leap years. The 3.6123457 seconds added to each day shift the time of day
  // and the digits below a millisecond from step to step.
  for (uint64_t ft = FromUnix(-11644473600 + int64_t(86400) * 150000); ft < FromUnix(13000000000); ft += step) {
    SJyxSystemTime t;
    ASSERT_TRUE(JyxFileTimeToSystemTime(ft, &t));
    uint64_t back = 0;
    ASSERT_TRUE(JyxSystemTimeToFileTime(t, &back));
    ASSERT_EQ(back, ft - ft % 10000) << t.year << "-" << t.month << "-" << t.day;
  }
}

// Each row has one field out of range and the others valid, so a failure, printed with its text,
// points to a single check.
struct SBadFields {
  SJyxSystemTime time;
  const char* what;
};

const SBadFields kBadFields[] = {
    {{1600, 12, 0, 31, 0, 0, 0, 0}, "year before 1601"},
    {{30828, 1, 0, 1, 0, 0, 0, 0}, "year after 30827"},
    {{2023, 0, 0, 1, 0, 0, 0, 0}, "month 0"},
    {{2023, 13, 0, 1, 0, 0, 0, 0}, "month 13"},
    {{2023, 1, 0, 0, 0, 0, 0, 0}, "day 0"},
    {{2023, 4, 0, 31, 0, 0, 0, 0}, "April 31"},
    {{2023, 2, 0, 29, 0, 0, 0, 0}, "February 29 of a common year"},
    {{1900, 2, 0, 29, 0, 0, 0, 0}, "February 29 of a century year"},
    {{2023, 1, 0, 1, 24, 0, 0, 0}, "hour 24"},
    {{2023, 1, 0, 1, 0, 60, 0, 0}, "minute 60"},
    {{2023, 1, 0, 1, 0, 0, 60, 0}, "second 60"},
    {{2023, 1, 0, 1, 0, 0, 0, 1000}, "millisecond 1000"},
};

TEST(SysTimeTest, OutOfRangeFieldsAreRefused) {
  for (const SBadFields& c : kBadFields) {
    // Must still be 42 after each refusal: the output is written on success only.
    uint64_t out = 42;
    EXPECT_FALSE(JyxSystemTimeToFileTime(c.time, &out)) << c.what;
    EXPECT_EQ(out, 42u) << c.what;
  }
  // The highest valid value of each time field, on a leap day. That day was a Thursday while the
  // field says 0, so the day of the week does not have to match.
  SJyxSystemTime leap = {2024, 2, 0, 29, 23, 59, 59, 999};
  uint64_t out = 0;
  EXPECT_TRUE(JyxSystemTimeToFileTime(leap, &out));
}

// The last four rows are pairs one second apart around the two clock changes of 2023, which both
// fall at 01:00 UTC. They show that the offset belongs to the instant passed in and not to the
// current date.
struct SLocalCase {
  int64_t utcSeconds;    // Unix time
  int64_t offsetHours;   // Europe/Berlin at that instant
  const char* what;
};

const SLocalCase kLocalCases[] = {
    {1673784000, 1, "2023-01-15 12:00 UTC, winter"},
    {1689422400, 2, "2023-07-15 12:00 UTC, summer"},
    {1679792399, 1, "2023-03-26 00:59:59 UTC, last second of winter time"},
    {1679792400, 2, "2023-03-26 01:00:00 UTC, first second of summer time"},
    {1698541199, 2, "2023-10-29 00:59:59 UTC, last second of summer time"},
    {1698541200, 1, "2023-10-29 01:00:00 UTC, first second of winter time"},
};

class SysLocalTimeTest : public ::testing::TestWithParam<SLocalCase> {
 protected:
  // The expected offsets hold for this zone only, so any other setting stops the test with a clear
  // message before it compares hours.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    ASSERT_TRUE(tz && std::strcmp(tz, "Europe/Berlin") == 0) << "run through ctest, which sets TZ";
  }
};

TEST_P(SysLocalTimeTest, UsesTheOffsetOfThatInstant) {
  const SLocalCase& c = GetParam();
  // 4321 ticks are 0.4321 ms, which a conversion by way of calendar fields would drop.
  const uint64_t utc = FromUnix(c.utcSeconds) + 4321;  // the part below a millisecond is kept
  uint64_t local = 0;
  ASSERT_TRUE(JyxFileTimeToLocalFileTime(utc, &local)) << c.what;
  // The difference must be exact to the tick: one hour is 36000000000.
  EXPECT_EQ(int64_t(local - utc), c.offsetHours * 3600 * int64_t(kTicksPerSecond)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Berlin, SysLocalTimeTest, ::testing::ValuesIn(kLocalCases));

TEST(SysTimeTest, LocalTimeRefusesInvalidFileTimes) {
  uint64_t local = 5;
  EXPECT_FALSE(JyxFileTimeToLocalFileTime(0x8000000000000000ull, &local));
  EXPECT_EQ(local, 5u);
  EXPECT_FALSE(JyxFileTimeToLocalFileTime(FromUnix(0), nullptr));
}

TEST(SysTimeTest, CurrentTimeIsAPlausibleFileTime) {
  const uint64_t now = JyxGetCurrentFileTime();
  // Only a lower bound, so the test relies on a machine clock that is set correctly.
  EXPECT_GT(now, FromUnix(1704067200));  // after 2024-01-01
  SJyxSystemTime t;
  EXPECT_TRUE(JyxFileTimeToSystemTime(now, &t));
}

}  // namespace
