// The LZ77 decoder: the fast and the checked loop must agree on every input.
// The first two bytes choose the wanted output size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "content/db/lz77.h"
#include "foundation/endian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t out_size = size_t(ReadLe16(data)) + 1;
  const uint8_t* in = data + 2;
  size_t in_size = size - 2;
  std::vector<uint8_t> fast(out_size), checked(out_size);
  bool fast_ok = DecompressLz77(in, in_size, fast.data(), out_size);
  bool checked_ok = DecompressLz77Checked(in, in_size, checked.data(), out_size);
  if (fast_ok != checked_ok || (fast_ok && std::memcmp(fast.data(), checked.data(), out_size) != 0)) {
    std::fprintf(stderr, "LZ77 fast and checked loops disagree (fast %d, checked %d)\n", fast_ok, checked_ok);
    std::abort();
  }
  return 0;
}
