#pragma once
// CSegmentDecoder: decodes one whole segment of an archive stream (stored
// bytes in memory, decoded bytes of a known count out) the way the stream's
// filter chain would, or says that it cannot promise that.
//
// Decode is true only when the filters, reading the same stored bytes from
// the segment start, would deliver exactly these logical bytes without a
// failure; for everything else (damaged data, a compressed stream that is
// longer or shorter than the segment, input that runs past the segment) it
// is false and the caller reads the segment through the filters, which
// then fail or succeed exactly as they always do. zlib data is decoded with
// libdeflate, bzip2 data with libbzip2 itself, AES with the same cipher.
//
// One object per thread; objects of different threads are independent.

#include <atomic>
#include <cstdint>

class CCryptoSessionAES;
struct libdeflate_decompressor;

enum class ESegmentCodec { None, Zlib, Bzip2 };

class CSegmentDecoder {
 public:
  // key: the 16-byte AES key of an encrypted stream, null for a plain one
  // (copied; the copy is wiped by the destructor).
  CSegmentDecoder(ESegmentCodec codec, const uint8_t* key);
  // Frees the codec states and the cached bzip2 blocks.
  ~CSegmentDecoder();
  CSegmentDecoder(const CSegmentDecoder&) = delete;
  CSegmentDecoder& operator=(const CSegmentDecoder&) = delete;

  // False when the codec or the cipher could not be set up (every Decode
  // is then false).
  bool IsUsable() const;

  // stored: the segment's storedSize stored bytes, decrypted in place when
  // the stream is encrypted; out: room for exactly logical bytes. True when
  // out holds the segment's logical bytes as the filters deliver them (see
  // above). stop, when it becomes true, ends a long bzip2 decode early
  // (false).
  bool Decode(uint8_t* stored, uint32_t storedSize, uint8_t* out, uint32_t logical, const std::atomic<bool>* stop);

  // Memory one decoder may hold while decoding, besides its segment
  // buffers: the bzip2 decoder's block sort array at the largest block size.
  static uint32_t CodecMemory(ESegmentCodec codec);

 private:
  bool DecodeZlib(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t logical);
  bool DecodeBzip2(uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t logical, const std::atomic<bool>* stop);
  static void* Bzip2Alloc(void* opaque, int items, int size);
  static void Bzip2Free(void* opaque, void* block);

  ESegmentCodec m_codec;
  libdeflate_decompressor* m_pInflate = nullptr;
  CCryptoSessionAES* m_pCipher = nullptr;
  bool m_bEncrypted = false;
  // libbzip2 allocates the same two blocks for every segment; they are kept
  // between segments instead of being faulted in again each time.
  struct SCachedBlock {
    void* block = nullptr;
    size_t size = 0;
    bool inUse = false;
  };
  SCachedBlock m_blocks[3];
};
