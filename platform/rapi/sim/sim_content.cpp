/*
 * Supplies the size and the bytes of a simulated file, whether its content is held in memory,
 * generated from a pattern or kept in a file on the host. SimContentSize measures and validates a
 * content; SimContentBytes then copies out a range of it. Nothing is kept between calls, as
 * pattern bytes depend only on offset and seed and a host file is opened anew each time, so ranges
 * can be read in any order.
 */
#include "platform/rapi/sim/sim_content.h"

#include <cstring>

#include "foundation/sys/file.h"
#include "platform/rapi/sim/sim_types.h"

namespace {

uint8_t PatternByte(uint64_t offset, uint32_t seed) {
  // Every block differs from its neighbours and from the same block of
  // another seed, so comparisons of first and last blocks mean something.
  uint64_t x = (offset + 1) * 0x9E3779B97F4A7C15ull + (uint64_t{seed} + 1) * 0xD1B54A32D192ED03ull;
  x ^= x >> 29;
  return static_cast<uint8_t>(x ^ (x >> 17));
}

}  // namespace

bool SimContentSize(const SSimContent& content, uint64_t* size, std::string* error) {
  uint64_t length = 0;
  switch (content.kind) {
    case SSimContent::EKind::Bytes:
      length = content.bytes.size();
      break;
    case SSimContent::EKind::Pattern:
      length = content.size;
      if (content.marker && length < kSimCompletionMarkerSize) {
        if (error) *error = "a file with the marker needs at least 36 bytes";
        return false;
      }
      break;
    case SSimContent::EKind::HostFile: {
      CJyxFile file;
      if (!file.OpenRead(content.hostSource.c_str()) || !file.GetSize(&length)) {
        if (error) *error = "cannot read the host file";
        return false;
      }
      break;
    }
  }
  if (length > kSimMaxContentSize) {
    if (error) *error = "file too large for the simulated device";
    return false;
  }
  *size = length;
  return true;
}

bool SimContentBytes(const SSimContent& content, uint64_t offset, uint8_t* out, uint32_t count) {
  switch (content.kind) {
    case SSimContent::EKind::Bytes:
      // Checking the offset first keeps the subtraction from wrapping. With 10 bytes, offset 8 and
      // count 3 fail because 3 > 2, while offset 10 and count 0 succeed.
      if (offset > content.bytes.size() || count > content.bytes.size() - offset) return false;
      std::memcpy(out, content.bytes.data() + offset, count);
      return true;
    case SSimContent::EKind::Pattern: {
      if (offset > content.size || count > content.size - offset) return false;
      // The marker replaces the last 36 bytes: with size 100 it starts at 64. SimContentSize
      // refuses smaller sizes, which would make this subtraction wrap.
      const uint64_t markerStart = content.marker ? content.size - kSimCompletionMarkerSize : content.size;
      for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = offset + i;
        out[i] = at >= markerStart ? static_cast<uint8_t>(kSimCompletionMarker[at - markerStart])
                                   : PatternByte(at, content.seed);
      }
      return true;
    }
    case SSimContent::EKind::HostFile: {
      CJyxFile file;
      uint32_t done = 0;
      return file.OpenRead(content.hostSource.c_str()) &&
             file.Seek(static_cast<int64_t>(offset), EJyxSeekOrigin::Begin) && file.Read(out, count, &done) &&
             done == count;
    }
  }
  return false;
}
