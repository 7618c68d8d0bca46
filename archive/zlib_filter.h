#pragma once
// CZlibStreamFilter: decodes zlib-format data (2-byte header, window up to
// 32 KiB) read from its lower adapter. Every segment of the stream is one
// complete zlib stream; Begin starts a fresh decoder for it.

#include <cstdint>

#include <zlib.h>

#include "archive/stream.h"

class CZlibStreamFilter : public CStreamFilter {
 public:
  // Compressed input is fetched in pieces of this size.
  static constexpr uint32_t kInputSize = 0x10000;

  // Allocates the input buffer; when that fails the error is 14 and every
  // read fails. writeMode true makes a filter that refuses to read (this
  // system never compresses, so it also refuses to write).
  explicit CZlibStreamFilter(bool writeMode);
  // Ends a decoder still running and frees the buffer.
  ~CZlibStreamFilter() override;

  // Refused: compression is not supported.
  bool Write(const void* data, uint32_t size, uint32_t* done) override;
  // Decodes up to size bytes straight into data; *done gets the count.
  // Stops early at the end of the zlib stream (input after it, such as
  // cipher padding, is never decoded). False when there is no buffer (error
  // 14), outside a segment, for null data, on corrupt data, on zlib's memory
  // error (error 14), or when the lower adapter fails or has nothing more
  // to give before the zlib stream ended.
  bool Read(void* data, uint32_t size, uint32_t* done) override;
  // False while compressed input is buffered; else the lower adapter's
  // IsEOF (true without one).
  bool IsEOF() override;
  // Starts a decoder with an empty input buffer. False when one is already
  // running, or zlib fails (memory: error 14).
  bool Begin() override;
  // Ends the decoder and drops buffered input; true when none runs. False
  // when zlib reports an error (memory: error 14); the decoder is gone
  // either way.
  bool End() override;

  bool IsInitialised() const { return m_bInit; }

 private:
  z_stream m_zs;
  bool m_bInit = false;
  uint8_t* m_pInput = nullptr;
};
