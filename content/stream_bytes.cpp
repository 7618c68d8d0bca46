/*
 * Fills a buffer step by step from a stream, enlarging it only when the next step needs room, and
 * frees it on each failure.
 */
#include "content/stream_bytes.h"

namespace {

constexpr uint32_t kReadStep = 1u << 20;
constexpr uint32_t kFirstCapacity = 1u << 16;

}  // namespace

bool ReadStreamBytes(CJyxStream* stream, uint32_t n, CJyxBinaryBuffer& out, IStreamProgressCallback* progress) {
  out.Free();
  if (n == 0) {
    if (out.SetSize(0)) return true;
    stream->SetError(kStreamErrorOutOfMemory);
    return false;
  }
  bool flag = false;
  uint32_t have = 0;
  while (have < n) {
    const uint32_t step = n - have < kReadStep ? n - have : kReadStep;
    const uint32_t need = have + step;
    if (need > out.capacity) {
      // Computed in 64 bits so that doubling cannot overflow. For n = 5 MiB, if capacity equals
      // the size asked for, the requests are 1, 2, 4 and 5 MiB, the last cut from 8.
      uint64_t grown = out.capacity ? 2 * uint64_t(out.capacity) : kFirstCapacity;
      if (grown < need) grown = need;
      if (grown > n) grown = n;
      if (!out.SetSize(grown)) {
        out.Free();
        stream->SetError(kStreamErrorOutOfMemory);
        return false;
      }
    }
    uint32_t done = 0;
    if (!stream->ReadFiltered(out.data + have, step, &done) || done != step ||
        (progress && !progress->OnProgress(n, have, need, &flag))) {
      out.Free();
      return false;
    }
    have = need;
  }
  if (out.SetSize(n)) return true;
  out.Free();
  stream->SetError(kStreamErrorOutOfMemory);
  return false;
}
