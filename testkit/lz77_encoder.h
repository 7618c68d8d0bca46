#pragma once
// Plain LZ77 encoder (the Xpress variant the device writes into compressed
// EDB records), for tests: 32-bit flag words read from the most significant
// bit, literal bytes, and matches {u16 (distance - 1) << 3 | length code}
// with the half-byte, byte and u16 length extensions. The flag bits after
// the last token are ones, so a decoder meets a match bit at the end.

#include <cstdint>
#include <vector>

namespace testkit {

// Greedy encoding of bytes; matches reach back at most 8192 bytes.
std::vector<uint8_t> EncodeLz77(const std::vector<uint8_t>& bytes);

}  // namespace testkit
