#include "archive/segment_decoder.h"

#include <bzlib.h>
#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/crypto.h"

namespace {

// bzip2 output is made in steps of this size, so that a stop is noticed
// within a fraction of a segment.
constexpr uint32_t kBzip2Step = 0x40000;

}  // namespace

CSegmentDecoder::CSegmentDecoder(ESegmentCodec codec, const uint8_t* key) : m_codec(codec) {
  if (codec == ESegmentCodec::Zlib) m_pInflate = libdeflate_alloc_decompressor();
  if (key) {
    m_bEncrypted = true;
    m_pCipher = new (std::nothrow) CCryptoSessionAES(u"");
    if (m_pCipher && !m_pCipher->SetKey(key)) {
      delete m_pCipher;
      m_pCipher = nullptr;
    }
  }
}

CSegmentDecoder::~CSegmentDecoder() {
  if (m_pInflate) libdeflate_free_decompressor(m_pInflate);
  delete m_pCipher;
  for (SCachedBlock& cached : m_blocks) std::free(cached.block);
}

bool CSegmentDecoder::IsUsable() const {
  if (m_codec == ESegmentCodec::Zlib && !m_pInflate) return false;
  return !m_bEncrypted || (m_pCipher && m_pCipher->IsValid());
}

uint32_t CSegmentDecoder::CodecMemory(ESegmentCodec codec) {
  // 900,000-byte blocks sorted through a u32 array, plus the decoder state.
  if (codec == ESegmentCodec::Bzip2) return 900000 * 4 + 0x10000;
  return codec == ESegmentCodec::Zlib ? 0x10000 : 0;
}

bool CSegmentDecoder::Decode(uint8_t* stored, uint32_t storedSize, uint8_t* out, uint32_t logical,
                             const std::atomic<bool>* stop) {
  if (!IsUsable() || !stored || !out) return false;
  if (m_bEncrypted) {
    // The AES filter reads whole blocks; the plan made sure the segment is.
    if (storedSize % 16 != 0 || !m_pCipher->DecryptInPlace(stored, storedSize)) return false;
  }
  switch (m_codec) {
    case ESegmentCodec::Zlib: return DecodeZlib(stored, storedSize, out, logical);
    case ESegmentCodec::Bzip2: return DecodeBzip2(stored, storedSize, out, logical, stop);
    case ESegmentCodec::None: break;
  }
  // Without compression the filters hand out the first logical bytes.
  if (logical > storedSize) return false;
  std::memcpy(out, stored, logical);
  return true;
}

bool CSegmentDecoder::DecodeZlib(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t logical) {
  // The zlib filter delivers the segment whole exactly when its zlib stream
  // ends, checked, within the stored bytes after exactly logical bytes;
  // anything else (a longer stream, a shorter one, damage) goes to it.
  size_t used = 0, made = 0;
  const libdeflate_result result = libdeflate_zlib_decompress_ex(m_pInflate, in, inSize, out, logical, &used, &made);
  return result == LIBDEFLATE_SUCCESS && made == logical;
}

void* CSegmentDecoder::Bzip2Alloc(void* opaque, int items, int size) {
  auto* self = static_cast<CSegmentDecoder*>(opaque);
  if (items <= 0 || size <= 0) return nullptr;
  const size_t bytes = size_t(items) * size_t(size);
  for (SCachedBlock& cached : self->m_blocks) {
    if (cached.block && !cached.inUse && cached.size == bytes) {
      cached.inUse = true;
      return cached.block;
    }
  }
  void* block = std::malloc(bytes);
  if (!block) return nullptr;
  for (SCachedBlock& cached : self->m_blocks) {
    if (!cached.block) {
      cached = {block, bytes, true};
      break;
    }
  }
  return block;
}

void CSegmentDecoder::Bzip2Free(void* opaque, void* block) {
  auto* self = static_cast<CSegmentDecoder*>(opaque);
  for (SCachedBlock& cached : self->m_blocks) {
    if (cached.block == block) {
      cached.inUse = false;
      return;
    }
  }
  std::free(block);
}

bool CSegmentDecoder::DecodeBzip2(uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t logical,
                                  const std::atomic<bool>* stop) {
  // The bzip2 filter decodes only as far as it is read: the segment is
  // delivered whole when its first logical bytes come out without an error,
  // whether or not the bzip2 stream ends there.
  bz_stream bz;
  std::memset(&bz, 0, sizeof(bz));
  bz.bzalloc = &CSegmentDecoder::Bzip2Alloc;
  bz.bzfree = &CSegmentDecoder::Bzip2Free;
  bz.opaque = this;
  if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return false;
  bz.next_in = reinterpret_cast<char*>(in);
  bz.avail_in = inSize;
  uint32_t made = 0;
  bool clean = false;
  while (!(stop && stop->load(std::memory_order_relaxed))) {
    const uint32_t room = logical - made < kBzip2Step ? logical - made : kBzip2Step;
    bz.next_out = reinterpret_cast<char*>(out + made);
    bz.avail_out = room;
    const int result = room ? BZ2_bzDecompress(&bz) : BZ_OK;
    made += room - bz.avail_out;
    if (result != BZ_OK && result != BZ_STREAM_END) break;
    if (made == logical) {
      clean = true;
      break;
    }
    // Ended short, or needs input from beyond the segment: the filter's call.
    if (result == BZ_STREAM_END || (bz.avail_in == 0 && bz.avail_out > 0)) break;
  }
  BZ2_bzDecompressEnd(&bz);
  return clean;
}
