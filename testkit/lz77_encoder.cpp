#include "testkit/lz77_encoder.h"

#include <cstddef>
#include <cstdint>

namespace testkit {

namespace {

constexpr size_t kMaxDistance = 8192;
constexpr size_t kMaxLength = 65538;
constexpr size_t kMinMatch = 3;

class CFlagWriter {
 public:
  explicit CFlagWriter(std::vector<uint8_t>& out) : m_out(out) { Start(); }
  // Records one token's bit; a full word is closed and a new one reserved.
  void Bit(bool match) {
    m_flags = (m_flags << 1) | (match ? 1u : 0u);
    if (++m_count == 32) {
      Store();
      Start();
    }
  }
  // Fills the open word with ones (at least one stays after the data).
  void Finish() {
    const int left = 32 - m_count;
    m_flags = (left == 32) ? 0xFFFFFFFFu : ((m_flags << left) | ((1u << left) - 1));
    Store();
  }

 private:
  void Start() {
    m_at = m_out.size();
    // Byte by byte: GCC 12 -O3 takes a 4-byte insert into an empty vector
    // for an out-of-bounds move.
    for (int i = 0; i < 4; ++i) m_out.push_back(0);
    m_flags = 0;
    m_count = 0;
  }
  void Store() {
    for (int i = 0; i < 4; ++i) m_out[m_at + size_t(i)] = uint8_t(m_flags >> (8 * i));
  }
  std::vector<uint8_t>& m_out;
  size_t m_at = 0;
  uint32_t m_flags = 0;
  int m_count = 0;
};

size_t FindMatch(const std::vector<uint8_t>& in, size_t i, size_t* distance) {
  size_t best = 0;
  const size_t first = i > kMaxDistance ? i - kMaxDistance : 0;
  // Nearest sources first; a long overlapping run is found at distance 1.
  for (size_t s = i; s-- > first;) {
    size_t n = 0;
    while (n < kMaxLength && i + n < in.size() && in[s + n] == in[i + n]) ++n;
    if (n > best) {
      best = n;
      *distance = i - s;
      if (n >= 1024) break;
    }
  }
  return best;
}

void WriteMatch(std::vector<uint8_t>& out, size_t distance, size_t length, size_t* nibble_at) {
  const uint32_t code = length - 3 < 7 ? uint32_t(length - 3) : 7;
  const uint32_t token = (uint32_t(distance - 1) << 3) | code;
  out.push_back(uint8_t(token));
  out.push_back(uint8_t(token >> 8));
  if (code < 7) return;
  const size_t m = length - 10;
  const uint8_t nibble = uint8_t(m < 15 ? m : 15);
  if (*nibble_at == SIZE_MAX) {
    *nibble_at = out.size();
    out.push_back(nibble);
  } else {
    out[*nibble_at] |= uint8_t(nibble << 4);
    *nibble_at = SIZE_MAX;
  }
  if (m < 15) return;
  if (m - 15 < 255) {
    out.push_back(uint8_t(m - 15));
    return;
  }
  out.push_back(255);
  out.push_back(uint8_t(length - 3));
  out.push_back(uint8_t((length - 3) >> 8));
}

}  // namespace

std::vector<uint8_t> EncodeLz77(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  CFlagWriter flags(out);
  size_t nibble_at = SIZE_MAX;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t distance = 0;
    const size_t length = FindMatch(bytes, i, &distance);
    // A token's bytes go before the flag word that a full word opens next.
    if (length >= kMinMatch) {
      WriteMatch(out, distance, length, &nibble_at);
      flags.Bit(true);
      i += length;
    } else {
      out.push_back(bytes[i++]);
      flags.Bit(false);
    }
  }
  flags.Finish();
  return out;
}

}  // namespace testkit
