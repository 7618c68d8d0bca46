#pragma once
// The stream layer: every byte read from an archive stream or written to a
// disk file goes through it.
//
// IDataAdapter is the byte interface shared by streams and filters.
// CJyxStream is a stream whose user reads through a chain of CStreamFilter
// objects (decompression at the head, decryption below it) that ends at the
// stream's own medium. A stream's logical bytes (after decoding) may be cut
// into segments at checkpoints; each segment decodes on its own, and reading
// restarts the whole chain at every segment end, so bytes a filter produces
// beyond a segment (cipher padding) are never delivered.
//
// Failures are results plus a sticky last error (14 = out of memory): the
// first failure that has a code sets it and it is kept until the stream is
// destroyed. Nothing here throws. A stream and its filters belong to one
// thread at a time.

#include <cstdint>

#include "foundation/list.h"
#include "foundation/string.h"

// Error code of an allocation failure, as streams and filters report it.
inline constexpr uint32_t kStreamErrorOutOfMemory = 14;
// Error code of a write that did not reach the disk for lack of space.
inline constexpr uint32_t kStreamErrorDiskFull = 112;

class IDataAdapter {
 public:
  // Writes up to size bytes; *done gets the count written. False on failure.
  virtual bool Write(const void* data, uint32_t size, uint32_t* done) = 0;
  // Reads up to size bytes into data; *done gets the count, which may be
  // short (also 0 at the end of the data). False on failure; *done then
  // holds 0 unless the implementation says otherwise.
  virtual bool Read(void* data, uint32_t size, uint32_t* done) = 0;
  // True when no more bytes can be read.
  virtual bool IsEOF() = 0;
  virtual ~IDataAdapter() = default;
};

// One decoding step of a stream's chain. A filter reads encoded bytes from
// its lower adapter (the next filter, or the stream itself) and hands out
// decoded ones. The lower adapter is not owned; the stream owns its filters.
class CStreamFilter : public IDataAdapter {
 public:
  // writeMode: the filter encodes and writes (never used here: every filter
  // of this system only reads, and refuses the other direction).
  explicit CStreamFilter(bool writeMode) : m_bWrite(writeMode) {}
  CStreamFilter(const CStreamFilter&) = delete;
  CStreamFilter& operator=(const CStreamFilter&) = delete;
  ~CStreamFilter() override = default;

  // Starts a segment: resets buffers and (re)initialises the codec. Called
  // when the filter joins a chain and after every checkpoint seek. False on
  // failure, with GetError() set when the cause has a code.
  virtual bool Begin() = 0;
  // Ends a segment: a reading filter drops its codec state and anything
  // still buffered. Called at every segment end and when the stream closes.
  // False on failure (GetError() set when the cause has a code).
  virtual bool End() = 0;

  // Forwards to the lower adapter's Write; false without a lower adapter.
  bool WriteLower(const void* data, uint32_t size, uint32_t* done);

  // The adapter this filter reads from; null until the filter is chained.
  IDataAdapter* GetLower() const { return m_pLower; }
  void SetLower(IDataAdapter* lower) { m_pLower = lower; }
  // Last error of the filter (14 = out of memory; 0 = none).
  uint32_t GetError() const { return m_dwError; }
  bool IsWriteMode() const { return m_bWrite; }

 protected:
  bool m_bWrite;
  IDataAdapter* m_pLower = nullptr;
  uint32_t m_dwError = 0;
};

// Progress of CopyStreamData.
class IStreamProgressCallback {
 public:
  // Called after every piece: total bytes of the copy, bytes done before and
  // after the piece. flag is one variable per copy, false at its start, for
  // the callback's own use. Returning false stops the copy (which fails).
  virtual bool OnProgress(uint32_t total, uint32_t doneBefore, uint32_t doneAfter, bool* flag) = 0;
  virtual ~IStreamProgressCallback() = default;
};

// A stream with a filter chain and checkpoints. Subclasses provide the
// medium: Write / Read / IsEOF give raw access to it (the chain's tail reads
// from them) and CloseRaw releases it. Subclasses must call Close() in their
// own destructor (CloseRaw cannot be reached from this one); this destructor
// only deletes filters still chained.
class CJyxStream : public IDataAdapter {
 public:
  CJyxStream() = default;
  CJyxStream(const CJyxStream&) = delete;
  CJyxStream& operator=(const CJyxStream&) = delete;
  ~CJyxStream() override;

  // Flushes and releases the medium; true when everything reached it.
  virtual bool CloseRaw() = 0;
  // Records a checkpoint at the current position while writing (the default
  // does nothing and succeeds).
  virtual bool AddCheckpoint();
  // Sets the next checkpoint: the logical position where the current
  // segment ends. The default makes the whole stream one segment (next
  // checkpoint = length) and succeeds.
  virtual bool FetchNextCheckpoint();
  // Moves the medium to the stored start of the checkpoint that ends the
  // segment just read (the stream start before any was handed out) and sets
  // the position to its logical position. The default fails (one segment).
  virtual bool SeekToCheckpoint();

  // Reading through the filters.

  // Reads up to n logical bytes into buffer, never crossing a segment end in
  // one filter read and restarting the chain at each one. Adds the count
  // read to *done (the caller zeroes it first). True when *done is not 0 at
  // the end: a read that stops at the end of the stream is short but true.
  // False for a null buffer, a failed restart or filter read, or a filter
  // read that yields nothing; what was read before stays counted in *done.
  bool ReadFiltered(void* buffer, uint32_t n, uint32_t* done);
  // Exactly 4 bytes, little-endian. False when fewer arrive.
  bool ReadDWORD(uint32_t* value);
  // A u32; any non-zero value is true.
  bool ReadBool(bool* value);
  // n UTF-16 units and their stored terminating unit (2n + 2 bytes, the
  // stored terminator not checked) into text, whose length becomes n. Fails
  // before reading or allocating when 2n + 2 exceeds the stream's remaining
  // logical bytes (length - position), also when it does not fit in 32 bits
  // (no error code: a damaged count, not a lack of memory). The string grows with the bytes that
  // actually arrive, so a damaged length cannot force a large allocation.
  // Error 14 when the string cannot be allocated. On failure text is empty
  // and the position has moved by whatever was read.
  bool ReadString(uint32_t n, CString& text);
  // The archive's string encoding: a u32 count n, then ReadString(n).
  bool ReadCountedString(CString& text);
  // Passes over n logical bytes; whole segments in the way are skipped by
  // one restart each instead of being decoded, the rest is decoded and
  // dropped in pieces of at most 1024 bytes. progress (may be null) is told
  // after every restart and every piece, as CopyStreamData tells it (total
  // n, bytes passed before and after), and may stop the skip, which then
  // fails where it got to: a long skip can be cancelled like a copy. n = 0
  // is true at once. Fails when the stream ends first.
  bool Skip(uint32_t n, IStreamProgressCallback* progress = nullptr);
  // force false at position 0: only FetchNextCheckpoint. Otherwise ends all
  // filters, SeekToCheckpoint, begins all filters and FetchNextCheckpoint,
  // each only after the previous succeeded. True when all succeeded.
  bool RestartAtCheckpoint(bool force);

  // Writing and housekeeping.

  // Writes n bytes in one call through the head filter (or the medium
  // without filters); length and position grow by the count written. n = 0
  // is true; null data or nothing written fails. With a checkpoint interval
  // the segment is ended first once the position reached the next
  // checkpoint. *done (may be null) gets the count written.
  bool WriteFiltered(uint32_t n, uint32_t* done, const void* data);
  // Ends every filter from the head, AddCheckpoint, begins every filter.
  bool EndSegment();
  // Takes ownership of filter and appends it at the tail of the chain (its
  // lower adapter becomes this stream, the old tail's becomes the filter),
  // then calls its Begin. A filter whose Begin fails stays chained and its
  // error becomes the stream's when the stream has none; the result is
  // false then. False (nothing owned) for a null filter, or when the chain
  // cannot grow (the filter is deleted, error 14).
  bool AddFilter(CStreamFilter* filter);
  // Ends every filter from the head (a failure is remembered and the others
  // still ended), deletes them, empties the chain, then CloseRaw. True only
  // when everything succeeded. Safe to call again.
  bool Close();

  uint32_t GetLength() const { return m_dwLength; }
  uint32_t GetPosition() const { return m_dwPosition; }
  uint32_t GetLastError() const { return m_dwError; }
  // Sets the sticky error when the stream has none yet (0 is ignored).
  void SetError(uint32_t code);
  int GetFilterCount() const { return m_filters.GetCount(); }
  // The filter the user reads from; null without filters.
  CStreamFilter* GetHeadFilter() const { return m_filters.head ? m_filters.head->value : nullptr; }

 protected:
  uint32_t m_dwLength = 0;              // total logical length
  uint32_t m_dwPosition = 0;            // logical position
  uint32_t m_dwCheckpointInterval = 0;  // 0 = none (only streams being written)
  uint32_t m_dwNextCheckpoint = 0;      // end of the current segment; 0 = not yet known
  CJyxList<CStreamFilter*> m_filters;   // head first; each reads from the next
  uint32_t m_dwError = 0;

  // Bytes of the current segment that the stream decoded as a whole itself:
  // copies size bytes at the position into data and sets *done, or returns
  // false (the default), and the filters read them. size never passes the
  // segment's end.
  virtual bool ReadDecoded(void* data, uint32_t size, uint32_t* done);

 private:
  enum class ESegment { Ready, End, Failed };
  // Brings reading to a segment that lies ahead of the position.
  ESegment PrepareSegment();
  bool EndFilters(bool stopAtFailure);
  bool BeginFilters();
  bool RestartChain();
  // One read of at most the segment's rest: decoded whole, from the head
  // filter, or from the medium without filters.
  bool ReadPiece(uint8_t* out, uint32_t want, uint32_t* got);
  // Bytes the current segment still holds (never beyond the length).
  uint32_t SegmentRemaining() const;
};

// Writes the UTF-16 byte order mark FF FE through WriteFiltered; true when
// both bytes were written.
bool WriteUtf16Bom(CJyxStream* stream);

// Copies n bytes from source to target in pieces of at most 1024 bytes.
// *done (may be null) gets the bytes copied; *readFailed (may be null) is set
// when a piece could not be read whole, and the source's error is then
// copied into the target when the target has none. The callback (may be
// null) is told after every piece and may stop the copy. n = 0 is true;
// a null source or target fails. True when all n bytes were copied.
bool CopyStreamData(CJyxStream* source, IStreamProgressCallback* callback, CJyxStream* target, uint32_t n,
                    uint32_t* done, bool* readFailed);
