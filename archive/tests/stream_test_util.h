#pragma once
// Test streams and fixture builders shared by the archive tests.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/stream.h"
#include "testkit/memory_stream.h"

namespace archive_test {

using Bytes = std::vector<uint8_t>;

struct SCheckpoint {
  uint32_t logical;
  uint32_t raw;
};

// A read-only memory stream cut into segments at checkpoints, with the
// cursor rules of an archive stream: FetchNextCheckpoint hands out the
// checkpoints in order (then the length), SeekToCheckpoint moves to the one
// that ended the segment just read (the start before any was handed out).
class CSegmentedStream : public testkit::CMemoryStream {
 public:
  CSegmentedStream(const Bytes& raw, uint32_t logicalLength, std::vector<SCheckpoint> checkpoints)
      : CMemoryStream(raw, logicalLength), m_checkpoints(std::move(checkpoints)) {}
  ~CSegmentedStream() override { Close(); }

  bool FetchNextCheckpoint() override;
  bool SeekToCheckpoint() override;

  int seeks = 0;  // SeekToCheckpoint calls

 private:
  std::vector<SCheckpoint> m_checkpoints;
  size_t m_cursor = 0;
};

// A memory stream that hands out at most maxPiece raw bytes per read.
class CTricklingStream : public testkit::CMemoryStream {
 public:
  CTricklingStream(const Bytes& raw, uint32_t logicalLength, uint32_t maxPiece)
      : CMemoryStream(raw, logicalLength), m_maxPiece(maxPiece) {}
  ~CTricklingStream() override { Close(); }
  bool Read(void* data, uint32_t size, uint32_t* done) override {
    return CMemoryStream::Read(data, size < m_maxPiece ? size : m_maxPiece, done);
  }
  uint32_t reads = 0;

 private:
  uint32_t m_maxPiece;
};

// A writable in-memory stream (one segment) that keeps what it is given.
class CCaptureStream : public CJyxStream {
 public:
  ~CCaptureStream() override { Close(); }
  bool Write(const void* data, uint32_t size, uint32_t* done) override;
  bool Read(void*, uint32_t, uint32_t* done) override {
    *done = 0;
    return false;
  }
  bool IsEOF() override { return true; }
  bool CloseRaw() override { return true; }

  Bytes bytes;
  uint32_t failAfter = 0xFFFFFFFFu;  // bytes accepted before writes fail
};

// The segments encoded one by one and laid end to end, with a checkpoint at
// every segment start after the first.
struct SSegmented {
  Bytes raw;
  Bytes logical;
  std::vector<SCheckpoint> checkpoints;
};
SSegmented BuildSegments(const std::vector<Bytes>& segments, const std::function<Bytes(const Bytes&)>& encode);

// Deterministic test bytes: a mix of text-like runs and noise, so that both
// compressors have something to do.
Bytes PatternBytes(size_t size, uint32_t seed);

Bytes ZlibCompress(const Bytes& data);
Bytes Bzip2Compress(const Bytes& data);
// AES-128 ECB with the key of password (SHA-1 of its UTF-16LE bytes and NUL,
// computed here with libgcrypt directly), zero-filled to whole blocks.
Bytes AesEncrypt(const Bytes& data, const std::u16string& password);
// The same derivation, built independently of the code under test.
Bytes ReferenceKey(const std::u16string& password);
Bytes AesEncryptWithKey(const Bytes& data, const Bytes& key);

std::string Hex(const uint8_t* data, size_t size);

}  // namespace archive_test
