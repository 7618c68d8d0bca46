#pragma once
// CMemoryStream: a read-only stream over a byte buffer, one segment, for
// tests and fuzz targets. The raw bytes are the medium; filters added with
// AddFilter decode them, and the logical length (what the user may read)
// is given separately when it differs from the raw size.

#include <cstdint>
#include <vector>

#include "archive/stream.h"

namespace testkit {

class CMemoryStream : public CJyxStream {
 public:
  // Copies size bytes of data (null data gives no bytes). logicalLength is
  // the stream's length after decoding; without filters it is normally the
  // raw size, which kRawSize stands for.
  static constexpr uint32_t kRawSize = 0xFFFFFFFFu;
  CMemoryStream(const void* data, uint32_t size, uint32_t logicalLength = kRawSize);
  explicit CMemoryStream(const std::vector<uint8_t>& bytes, uint32_t logicalLength = kRawSize);
  ~CMemoryStream() override;

  // Refused: the stream is read-only.
  bool Write(const void* data, uint32_t size, uint32_t* done) override;
  // Hands out up to size raw bytes; *done is short (0) at the end, which is
  // not a failure. False for null data with size > 0 or after close.
  bool Read(void* data, uint32_t size, uint32_t* done) override;
  // True when every raw byte was handed out (or after close).
  bool IsEOF() override;
  // Drops the bytes; true.
  bool CloseRaw() override;

  // Raw bytes handed out so far.
  uint32_t GetRawPosition() const { return m_rawPos; }

 protected:
  std::vector<uint8_t> m_bytes;
  uint32_t m_rawPos = 0;
  bool m_bClosed = false;
};

}  // namespace testkit
