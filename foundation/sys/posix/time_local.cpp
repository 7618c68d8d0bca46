// Local time and the clock on POSIX.

#include <time.h>

#include "foundation/sys/time.h"

namespace {

constexpr int64_t kUnixEpochTicks = 116444736000000000ll;
constexpr int64_t kTicksPerSecond = 10000000;
constexpr uint64_t kFirstInvalid = 0x8000000000000000ull;

}  // namespace

bool JyxFileTimeToLocalFileTime(uint64_t utc, uint64_t* local) {
  if (!local || utc >= kFirstInvalid) return false;
  int64_t ticks = int64_t(utc) - kUnixEpochTicks;
  int64_t seconds = ticks / kTicksPerSecond;
  if (ticks % kTicksPerSecond < 0) --seconds;  // floor, so that the second is right before 1970
  const time_t t = time_t(seconds);
  struct tm parts;
  if (!localtime_r(&t, &parts)) return false;
  const int64_t offset = int64_t(parts.tm_gmtoff) * kTicksPerSecond;
  const int64_t result = int64_t(utc) + offset;  // no overflow: |offset| is below one day
  if (result < 0 || uint64_t(result) >= kFirstInvalid) return false;
  *local = uint64_t(result);
  return true;
}

uint64_t JyxGetCurrentFileTime() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return uint64_t(int64_t(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100 + kUnixEpochTicks);
}
