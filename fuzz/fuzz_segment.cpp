// Whole-segment decoding (libdeflate for zlib, libbzip2, AES) against the
// stream filters over the same stored bytes: whenever the whole-segment
// decoder calls a segment clean, the filters must deliver exactly its bytes,
// in the 1024-byte reads that copies use, without a failure. Any other
// outcome aborts.
//
// Input: byte 0 picks the codec (bit 0: bzip2 instead of zlib, bit 1:
// encrypted with a fixed key), bytes 1-3 the logical size (little-endian,
// at most 256 KiB), the rest is the segment's stored bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/aes_filter.h"
#include "archive/bzip2_filter.h"
#include "archive/crypto.h"
#include "archive/segment_decoder.h"
#include "archive/zlib_filter.h"
#include "testkit/memory_stream.h"

namespace {

constexpr char16_t kPassword[] = u"fuzz";

[[noreturn]] void Disagree(const char* what, uint32_t at) {
  std::fprintf(stderr, "segment fuzz: whole-segment decoding and the filters disagree: %s at %u\n", what, at);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (8u << 20)) return 0;
  const bool bzip2 = (data[0] & 1) != 0;
  const bool encrypted = (data[0] & 2) != 0;
  const uint32_t logical = (data[1] | data[2] << 8 | uint32_t(data[3]) << 16) & 0x3FFFF;
  const uint32_t stored = uint32_t(size - 4);
  static uint8_t key[16];
  static const bool keyed = CCryptoSessionAES::DeriveKey(kPassword, key);
  if (encrypted && !keyed) return 0;

  std::vector<uint8_t> in(data + 4, data + size);
  std::vector<uint8_t> whole(logical ? logical : 1);
  // One decoder per kind for the whole run, as a worker keeps its own.
  static CSegmentDecoder* decoders[4] = {};
  CSegmentDecoder*& decoder = decoders[data[0] & 3];
  if (!decoder) decoder = new CSegmentDecoder(bzip2 ? ESegmentCodec::Bzip2 : ESegmentCodec::Zlib, encrypted ? key : nullptr);
  if (!decoder->Decode(in.data(), stored, whole.data(), logical, nullptr)) return 0;

  testkit::CMemoryStream stream(data + 4, stored, logical);
  CStreamFilter* codec = bzip2 ? static_cast<CStreamFilter*>(new CBZStreamFilter(false)) : new CZlibStreamFilter(false);
  if (!stream.AddFilter(codec)) Disagree("decoder start", 0);
  if (encrypted && !stream.AddFilter(new CAESStreamFilter(false, kPassword))) Disagree("cipher start", 0);
  uint8_t piece[1024];
  for (uint32_t at = 0; at < logical;) {
    const uint32_t want = logical - at < sizeof(piece) ? logical - at : uint32_t(sizeof(piece));
    uint32_t done = 0;
    if (!stream.ReadFiltered(piece, want, &done) || done != want) Disagree("filters failed", at);
    if (std::memcmp(piece, whole.data() + at, want) != 0) Disagree("different bytes", at);
    at += want;
  }
  return 0;
}
