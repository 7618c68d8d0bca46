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
  // Decoded bytes are made in pieces of this size and handed out from there:
  // zlib decodes a small output space (under 258 bytes) one symbol at a
  // time, and callers read in pieces of 1024 bytes.
  static constexpr uint32_t kOutputSize = 0x10000;

  // Allocates the input and output buffers; when that fails the error is
  // 14 and every read fails. writeMode true makes a filter that refuses to read (this
  // system never compresses, so it also refuses to write).
  explicit CZlibStreamFilter(bool writeMode);
  // Ends a decoder still running and frees the buffer.
  ~CZlibStreamFilter() override;

  // Refused: compression is not supported.
  bool Write(const void* data, uint32_t size, uint32_t* done) override;
  // Hands out up to size decoded bytes; *done gets the count. Stops early
  // at the end of the zlib stream (input after it, such as cipher padding,
  // is never decoded). Bytes decoded before a failure are handed out first;
  // a failed read hands out nothing (*done 0). False when there
  // is no buffer (error 14), outside a segment, for null data, on corrupt
  // data, on zlib's memory error (error 14), or when the lower adapter fails
  // or has nothing more to give before the zlib stream ended.
  bool Read(void* data, uint32_t size, uint32_t* done) override;
  // False while decoded bytes or compressed input are buffered; else the
  // lower adapter's IsEOF (true without one).
  bool IsEOF() override;
  // Starts a decoder with empty buffers. False when one is already running,
  // or zlib fails (memory: error 14).
  bool Begin() override;
  // Ends the decoder and drops buffered input and output; true when none
  // runs. False when zlib reports an error (memory: error 14); the decoder
  // is gone either way.
  bool End() override;

  bool IsInitialised() const { return m_bInit; }

 private:
  // DataFailed: zlib refused what follows the buffered bytes (the read that
  // reaches their end fails, as the decoding call that met the fault did).
  // InputFailed: the lower adapter had nothing more (a read that needs bytes
  // beyond the buffered ones fails).
  enum class EState { Decoding, StreamEnd, DataFailed, InputFailed };
  // Decodes into the empty output buffer until it is full, the zlib stream
  // ends or decoding fails (state and error then say which).
  void Fill();
  // Ends a read that met the failure: nothing handed out, the error kept.
  bool FailRead(uint32_t* done);

  z_stream m_zs;
  bool m_bInit = false;
  uint8_t* m_pInput = nullptr;
  uint8_t* m_pOutput = nullptr;
  uint32_t m_dwOutputFill = 0;  // decoded bytes in the output buffer
  uint32_t m_dwOutputPos = 0;   // of which handed out
  EState m_state = EState::Decoding;
  uint32_t m_dwPendingError = 0;  // error of the failure behind the buffered bytes
};
