#include "content/db/lz77.h"

#include <cstring>

#include "foundation/endian.h"

namespace {

// The fast loop runs only while one whole token (flag word and the longest
// match header) is sure to be in the input and a short match may spill its
// 16-byte copy into the output.
constexpr size_t kFastInputRoom = 232;
constexpr size_t kFastOutputRoom = 264;
constexpr size_t kMinOutput = 9;
constexpr size_t kMaxOutput = 65536;
constexpr size_t kMinInput = 8;
constexpr uint32_t kShortestWideLength = 277;

enum class EStep { kMore, kDone, kFailed };

struct SLz77State {
  const uint8_t* in;
  size_t in_size;
  size_t in_pos;
  uint8_t* out;
  size_t out_size;
  size_t out_pos;
  uint32_t flags;
  int flag_bits;
  size_t nibble_pos;
  bool have_nibble;
};

template <bool kChecked>
bool HasInput(const SLz77State& s, size_t n) {
  if constexpr (kChecked) return s.in_size - s.in_pos >= n;
  return true;
}

// Reads the extended part of a match length whose 3-bit code was 7.
template <bool kChecked>
bool ReadLongLength(SLz77State& s, size_t* length) {
  uint32_t n;
  if (!s.have_nibble) {
    if (!HasInput<kChecked>(s, 1)) return false;
    s.nibble_pos = s.in_pos++;
    s.have_nibble = true;
    n = s.in[s.nibble_pos] & 0x0F;
  } else {
    s.have_nibble = false;
    n = s.in[s.nibble_pos] >> 4;
  }
  if (n < 15) {
    *length = n + 10;
    return true;
  }
  if (!HasInput<kChecked>(s, 1)) return false;
  const uint32_t b = s.in[s.in_pos++];
  if (b < 255) {
    *length = b + 25;
    return true;
  }
  if (!HasInput<kChecked>(s, 2)) return false;
  const uint32_t w = ReadLe16(s.in + s.in_pos);
  s.in_pos += 2;
  if (w < kShortestWideLength) return false;
  *length = w + 3;
  return true;
}

// Copies a match byte by byte (the source may overlap what it writes);
// false when it had to be cut at the end of the output.
bool CopyMatch(SLz77State& s, size_t distance, size_t length) {
  const size_t room = s.out_size - s.out_pos;
  const size_t n = length < room ? length : room;
  uint8_t* dst = s.out + s.out_pos;
  const uint8_t* src = dst - distance;
  for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  s.out_pos += n;
  return length <= room;
}

template <bool kChecked>
EStep DecodeMatch(SLz77State& s) {
  if (s.out_pos == s.out_size) return EStep::kDone;
  if (!HasInput<kChecked>(s, 2)) return EStep::kFailed;
  const uint32_t token = ReadLe16(s.in + s.in_pos);
  s.in_pos += 2;
  const size_t distance = (token >> 3) + 1;
  const uint32_t code = token & 7;
  size_t length = code + 3;
  if (code == 7 && !ReadLongLength<kChecked>(s, &length)) return EStep::kFailed;
  if (distance > s.out_pos) return EStep::kFailed;
  if (!kChecked && code < 7 && distance >= 8) {
    // Output room is at least kFastOutputRoom here, so the spill is safe and
    // later tokens overwrite it.
    uint8_t* dst = s.out + s.out_pos;
    std::memcpy(dst, dst - distance, 8);
    std::memcpy(dst + 8, dst + 8 - distance, 8);
    s.out_pos += length;
    return EStep::kMore;
  }
  return CopyMatch(s, distance, length) ? EStep::kMore : EStep::kFailed;
}

template <bool kChecked>
EStep DecodeToken(SLz77State& s) {
  if (s.flag_bits == 0) {
    if (!HasInput<kChecked>(s, 4)) return EStep::kFailed;
    s.flags = ReadLe32(s.in + s.in_pos);
    s.in_pos += 4;
    s.flag_bits = 32;
  }
  --s.flag_bits;
  if ((s.flags >> s.flag_bits) & 1u) return DecodeMatch<kChecked>(s);
  if (s.out_pos == s.out_size || !HasInput<kChecked>(s, 1)) return EStep::kFailed;
  s.out[s.out_pos++] = s.in[s.in_pos++];
  return EStep::kMore;
}

bool RoomForFastLoop(const SLz77State& s) {
  return s.in_size - s.in_pos >= kFastInputRoom && s.out_size - s.out_pos >= kFastOutputRoom;
}

bool Decode(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, bool fast) {
  if (out_size < kMinOutput || out_size > kMaxOutput || in_size < kMinInput || in_size > out_size) return false;
  SLz77State s{in, in_size, 0, out, out_size, 0, 0, 0, 0, false};
  if (fast) {
    while (RoomForFastLoop(s)) {
      if (DecodeToken<false>(s) == EStep::kFailed) return false;
    }
  }
  for (;;) {
    const EStep step = DecodeToken<true>(s);
    if (step != EStep::kMore) return step == EStep::kDone;
  }
}

}  // namespace

bool DecompressLz77(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  return Decode(in, in_size, out, out_size, true);
}

bool DecompressLz77Checked(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  return Decode(in, in_size, out, out_size, false);
}
