#include "archive/crc32_clmul.h"

#include "archive/crc32.h"

#if defined(__x86_64__)

#include <immintrin.h>

// The message is read as one polynomial, first byte most significant. A
// 16-byte block B followed by D more bits of message contributes
// B * x^(D + 32) to the CRC, and moving B forward by D bits onto the block
// there only needs B * x^D mod P: with B = H * x^64 + L that is
// H * (x^(D + 64) mod P) + L * (x^D mod P), two carry-less products of at
// most 95 bits that fit the 128 bits of the block they are added to.

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;  // P without its x^32 term

// x^n mod P.
constexpr uint64_t XPowerMod(uint32_t n) {
  uint32_t r = 1;
  for (uint32_t i = 0; i < n; ++i) r = (r & 0x80000000u) ? (r << 1) ^ kPolynomial : r << 1;
  return r;
}

// Folding distances: one block, one 64-byte group, eight blocks, four groups.
constexpr uint64_t kFold128[2] = {XPowerMod(128), XPowerMod(128 + 64)};
constexpr uint64_t kFold512[2] = {XPowerMod(512), XPowerMod(512 + 64)};
constexpr uint64_t kFold1024[2] = {XPowerMod(1024), XPowerMod(1024 + 64)};
constexpr uint64_t kFold2048[2] = {XPowerMod(2048), XPowerMod(2048 + 64)};

// Below this many bytes the tables are as fast and the set-up is not paid.
constexpr size_t kMinClmulBytes = 128;
constexpr size_t kMinClmul512Bytes = 1024;

#define QOR_CLMUL_TARGET __attribute__((target("pclmul,ssse3,sse4.1")))
#define QOR_CLMUL512_TARGET __attribute__((target("pclmul,ssse3,sse4.1,avx2,avx512f,avx512bw,vpclmulqdq")))

QOR_CLMUL_TARGET inline __m128i FoldConstant(const uint64_t (&k)[2]) {
  return _mm_set_epi64x(int64_t(k[1]), int64_t(k[0]));
}

// Byte order reversal: the first message byte becomes the most significant.
QOR_CLMUL_TARGET inline __m128i ByteSwapMask() {
  return _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

QOR_CLMUL_TARGET inline __m128i LoadBlock(const uint8_t* p, __m128i swap) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), swap);
}

// x moved forward by the distance of k, added to next.
QOR_CLMUL_TARGET inline __m128i FoldInto(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

// The running register goes into the first four message bytes.
QOR_CLMUL_TARGET inline __m128i StartRegister(uint32_t reg) { return _mm_set_epi32(int(reg), 0, 0, 0); }

// acc stands for the message up to p. Folds in the whole blocks that are
// left, reduces the last block by the tables and takes the tail bytes.
QOR_CLMUL_TARGET uint32_t FinishFolding(__m128i acc, const uint8_t* p, size_t size) {
  const __m128i swap = ByteSwapMask();
  const __m128i k128 = FoldConstant(kFold128);
  for (; size >= 16; p += 16, size -= 16) acc = FoldInto(acc, k128, LoadBlock(p, swap));
  alignas(16) uint8_t last[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(acc, swap));
  return UpdateCrc32Sliced(UpdateCrc32Sliced(0, last, 16), p, size);
}

QOR_CLMUL_TARGET uint32_t Clmul128(uint32_t reg, const uint8_t* p, size_t size) {
  const __m128i swap = ByteSwapMask();
  // Eight blocks in flight hide the latency of the multiplier.
  __m128i x0 = _mm_xor_si128(LoadBlock(p, swap), StartRegister(reg)), x1 = LoadBlock(p + 16, swap),
          x2 = LoadBlock(p + 32, swap), x3 = LoadBlock(p + 48, swap), x4 = LoadBlock(p + 64, swap),
          x5 = LoadBlock(p + 80, swap), x6 = LoadBlock(p + 96, swap), x7 = LoadBlock(p + 112, swap);
  p += 128;
  size -= 128;
  const __m128i k1024 = FoldConstant(kFold1024);
  for (; size >= 128; p += 128, size -= 128) {
    x0 = FoldInto(x0, k1024, LoadBlock(p, swap));
    x1 = FoldInto(x1, k1024, LoadBlock(p + 16, swap));
    x2 = FoldInto(x2, k1024, LoadBlock(p + 32, swap));
    x3 = FoldInto(x3, k1024, LoadBlock(p + 48, swap));
    x4 = FoldInto(x4, k1024, LoadBlock(p + 64, swap));
    x5 = FoldInto(x5, k1024, LoadBlock(p + 80, swap));
    x6 = FoldInto(x6, k1024, LoadBlock(p + 96, swap));
    x7 = FoldInto(x7, k1024, LoadBlock(p + 112, swap));
  }
  const __m128i k128 = FoldConstant(kFold128);
  __m128i acc = FoldInto(x0, k128, x1);
  acc = FoldInto(acc, k128, x2);
  acc = FoldInto(acc, k128, x3);
  acc = FoldInto(acc, k128, x4);
  acc = FoldInto(acc, k128, x5);
  acc = FoldInto(acc, k128, x6);
  acc = FoldInto(acc, k128, x7);
  return FinishFolding(acc, p, size);
}

// k in every block lane. (Built from scalars: GCC 12's broadcast and extract
// intrinsics trip its own uninitialized-value warning.)
QOR_CLMUL512_TARGET inline __m512i GroupFoldConstant(const uint64_t (&k)[2]) {
  const int64_t lo = int64_t(k[0]), hi = int64_t(k[1]);
  return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

QOR_CLMUL512_TARGET inline __m512i GroupByteSwapMask() {
  // ByteSwapMask in every block lane.
  const int64_t lo = 0x08090A0B0C0D0E0Fll, hi = 0x0001020304050607ll;
  return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

QOR_CLMUL512_TARGET inline __m128i BlockLane(__m512i z, int lane) {
  switch (lane) {
    case 1: return _mm512_maskz_extracti32x4_epi32(0xFF, z, 1);
    case 2: return _mm512_maskz_extracti32x4_epi32(0xFF, z, 2);
    case 3: return _mm512_maskz_extracti32x4_epi32(0xFF, z, 3);
    default: return _mm512_maskz_extracti32x4_epi32(0xFF, z, 0);
  }
}

QOR_CLMUL512_TARGET inline __m512i LoadGroup(const uint8_t* p, __m512i swap) {
  return _mm512_shuffle_epi8(_mm512_loadu_si512(p), swap);
}

QOR_CLMUL512_TARGET inline __m512i FoldGroupInto(__m512i x, __m512i k, __m512i next) {
  // 0x96: the exclusive or of all three operands.
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x11), _mm512_clmulepi64_epi128(x, k, 0x00),
                                   next, 0x96);
}

QOR_CLMUL512_TARGET uint32_t Clmul512(uint32_t reg, const uint8_t* p, size_t size) {
  const __m512i swap = GroupByteSwapMask();
  // Four groups of four blocks each; every block lane folds on its own.
  __m512i z0 = LoadGroup(p, swap), z1 = LoadGroup(p + 64, swap), z2 = LoadGroup(p + 128, swap),
          z3 = LoadGroup(p + 192, swap);
  z0 = _mm512_xor_si512(z0, _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, int(reg), 0, 0, 0));
  p += 256;
  size -= 256;
  const __m512i k2048 = GroupFoldConstant(kFold2048);
  for (; size >= 256; p += 256, size -= 256) {
    z0 = FoldGroupInto(z0, k2048, LoadGroup(p, swap));
    z1 = FoldGroupInto(z1, k2048, LoadGroup(p + 64, swap));
    z2 = FoldGroupInto(z2, k2048, LoadGroup(p + 128, swap));
    z3 = FoldGroupInto(z3, k2048, LoadGroup(p + 192, swap));
  }
  const __m512i k512 = GroupFoldConstant(kFold512);
  __m512i z = FoldGroupInto(z0, k512, z1);
  z = FoldGroupInto(z, k512, z2);
  z = FoldGroupInto(z, k512, z3);
  const __m128i k128 = FoldConstant(kFold128);
  __m128i acc = FoldInto(BlockLane(z, 0), k128, BlockLane(z, 1));
  acc = FoldInto(acc, k128, BlockLane(z, 2));
  acc = FoldInto(acc, k128, BlockLane(z, 3));
  return FinishFolding(acc, p, size);
}

}  // namespace

bool CanUpdateCrc32Clmul() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
}

uint32_t UpdateCrc32Clmul(uint32_t reg, const void* data, size_t size) {
  if (size < kMinClmulBytes) return UpdateCrc32Sliced(reg, data, size);
  return Clmul128(reg, static_cast<const uint8_t*>(data), size);
}

#if defined(QOR_CRC32_NO_ZMM)

bool CanUpdateCrc32Clmul512() { return false; }

#else

bool CanUpdateCrc32Clmul512() {
  return CanUpdateCrc32Clmul() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("vpclmulqdq");
}

#endif

uint32_t UpdateCrc32Clmul512(uint32_t reg, const void* data, size_t size) {
  if (size < kMinClmul512Bytes) return UpdateCrc32Clmul(reg, data, size);
  return Clmul512(reg, static_cast<const uint8_t*>(data), size);
}

#else

bool CanUpdateCrc32Clmul() { return false; }
bool CanUpdateCrc32Clmul512() { return false; }
uint32_t UpdateCrc32Clmul(uint32_t reg, const void* data, size_t size) { return UpdateCrc32Sliced(reg, data, size); }
uint32_t UpdateCrc32Clmul512(uint32_t reg, const void* data, size_t size) {
  return UpdateCrc32Sliced(reg, data, size);
}

#endif
