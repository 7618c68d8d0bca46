#pragma once
// CStorageStream: the decoded stream over one stream of an opened
// CStorageFile. Its medium is the stream's stored bytes, fetched in 1 MiB
// refills; at every segment end the stream layer restarts the filter chain
// and this stream moves its reading to the checkpoint's stored position,
// keeping buffered bytes when the checkpoint lies ahead inside them.
//
// Built by CStorageFile::OpenStream with its filters (decompression at the
// head, decryption below it) and deleted by CStorageFile::CloseStream. It
// keeps a pointer to its archive and must not outlive it. Only reading.
//
// A stream set up for whole segments (EnableWholeSegments) also decodes
// its segments as wholes, ahead of the reader where workers are allowed
// (archive/segment_pipeline.h); a segment that does not decode cleanly is
// read through the filters as always, so the bytes and failures the reader
// sees are the same either way.

#include <cstdint>

#include "archive/segment_decoder.h"
#include "archive/stream.h"

class CSegmentPipeline;
class CStorageFile;

class CStorageStream : public CJyxStream {
 public:
  // owner: the archive (not owned); index: the stream's row; sizes from the
  // row. Allocates the buffer (1 MiB, or the stored size when smaller);
  // without it every read fails with error 14.
  CStorageStream(CStorageFile* owner, int index, uint32_t logicalSize, uint32_t storedSize);
  // Close(): ends and deletes the filters, frees the buffer, releases the row.
  ~CStorageStream() override;

  // Refused: archives are only read.
  bool Write(const void* data, uint32_t size, uint32_t* done) override;
  // Hands out up to size stored bytes; *done gets the count, short (also 0)
  // where the stored bytes end. False without a buffer (error 14), without
  // an owner, for null data, or when the archive read fails.
  bool Read(void* data, uint32_t size, uint32_t* done) override;
  // True when no buffered byte is left and the stored bytes are used up, or
  // the stream cannot read at all.
  bool IsEOF() override;
  // Frees the buffer and releases the row; the stream reads nothing after.
  bool CloseRaw() override;
  bool FetchNextCheckpoint() override;
  // Moves reading to the checkpoint that ends the segment just read (the
  // stream start before the first one) and sets the position to it.
  bool SeekToCheckpoint() override;

  // Decodes whole segments with codec (AES-keyed when encrypted, with the
  // owner's password) on threads workers as CStorageFile::SetDecodeThreads
  // counts them. Called by OpenStreamByIndex before the first read.
  void EnableWholeSegments(ESegmentCodec codec, bool encrypted, uint32_t threads);
  // Whether whole-segment decoding is running for this stream (its plan
  // could be made); false before the first read.
  bool HasSegmentPipeline() const { return m_pPipeline != nullptr; }
  // Segments read whole from the pipeline so far (0 without one).
  uint32_t GetWholeSegmentCount() const;

  bool HasBuffer() const { return m_pBuffer != nullptr; }
  int GetTableIndex() const { return m_nIndex; }
  uint32_t GetRawPosition() const { return m_dwRawPosition; }
  // Bytes of the buffer not yet handed out.
  uint32_t GetBufferedBytes() const { return m_dwBufferFill - m_dwBufferPos; }

 private:
  bool Refill();
  bool ReadDecoded(void* data, uint32_t size, uint32_t* done) override;
  void StartPipeline();

  CStorageFile* m_pOwner;
  int m_nIndex;
  bool m_bWrite = false;
  uint32_t m_dwBufferSize;  // declared before m_pBuffer: it sizes the allocation
  uint32_t m_dwBufferFill = 0;
  uint32_t m_dwBufferPos = 0;
  uint8_t* m_pBuffer;
  uint32_t m_dwRawPosition = 0;
  uint32_t m_dwStoredSize;
  // Whole-segment decoding: asked for, tried once at the first checkpoint.
  bool m_bWholeSegments = false;
  ESegmentCodec m_codec = ESegmentCodec::None;
  bool m_bEncrypted = false;
  uint32_t m_dwThreads = 0;
  CSegmentPipeline* m_pPipeline = nullptr;
};
