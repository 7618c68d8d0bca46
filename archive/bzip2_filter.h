#pragma once
// CBZStreamFilter: decodes bzip2 data read from its lower adapter. Every
// segment of the stream is one complete bzip2 stream; Begin makes a fresh
// decoder state for it and End frees it.

#include <cstdint>

#include <bzlib.h>

#include "archive/stream.h"

class CBZStreamFilter : public CStreamFilter {
 public:
  // Compressed input is fetched in pieces of this size.
  static constexpr uint32_t kInputSize = 5000;

  // Status values of the last operation (libbzip2's, plus the filter's own
  // -6 for a failed lower read and -7 for input that ended too early).
  static constexpr int kStatusOk = BZ_OK;                  // 0
  static constexpr int kStatusStreamEnd = BZ_STREAM_END;   // 4
  static constexpr int kStatusSequence = BZ_SEQUENCE_ERROR;  // -1
  static constexpr int kStatusParam = BZ_PARAM_ERROR;      // -2
  static constexpr int kStatusMemory = BZ_MEM_ERROR;       // -3
  static constexpr int kStatusIo = BZ_IO_ERROR;            // -6
  static constexpr int kStatusUnexpectedEnd = BZ_UNEXPECTED_EOF;  // -7

  // The decoder state of one segment (one block from the C heap).
  struct SState {
    CBZStreamFilter* owner;
    uint8_t input[kInputSize];
    uint32_t inputFill;  // bytes placed by the last lower read
    bool writing;
    bz_stream bz;
    int status;
    bool initialised;
  };

  // No state until Begin. writeMode true makes a filter that refuses to
  // read (this system never compresses, so it also refuses to write).
  explicit CBZStreamFilter(bool writeMode);
  // Frees a remaining state.
  ~CBZStreamFilter() override;

  // Refused: compression is not supported.
  bool Write(const void* data, uint32_t size, uint32_t* done) override;
  // Decodes up to size bytes into data. At the end of the bzip2 stream:
  // true with the bytes produced so far (status 4). Fails with nothing
  // delivered on corrupt data, a failed lower read (status -6), input that
  // ends before the bzip2 stream (status -7), or memory (status -3, error
  // 14). False outside a segment, for a filter made for writing or null data.
  // After a failure of the decoder itself every further read of the segment
  // fails with the same status, without decoding.
  bool Read(void* data, uint32_t size, uint32_t* done) override;
  // True without a state; false while input is buffered; otherwise the
  // lower adapter's IsEOF (true without one).
  bool IsEOF() override;
  // Makes the state and starts libbzip2 (verbosity 0, small-memory mode
  // off) with an empty buffer. False when the state cannot be made (status
  // -3, error 14) or libbzip2 refuses (memory: error 14); no state remains.
  // A state left from an earlier segment is ended first.
  bool Begin() override;
  // Ends libbzip2 and frees the state; true without one. False on
  // libbzip2's memory error (error 14); the state is freed either way.
  bool End() override;

  // Status of the last operation (kStatus*); 0 before the first.
  int GetStatus() const { return m_status; }

 private:
  // One round of decoding into the state's output; false when the read ends
  // (done or failed; the status tells which).
  bool DecodeStep(uint32_t size, uint32_t* done, bool* finished);

  SState* m_pState = nullptr;
  int m_status = BZ_OK;
};
