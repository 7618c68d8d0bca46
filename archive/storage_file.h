#pragma once
// CStorageFile: the container of a backup archive. It reads the header and
// stream table of an archive over a file the caller opened for reading and
// gives stored (raw) access to each stream: reading across chunk links,
// skipping, walking checkpoints and checking CRCs. Decoding is done by
// CStorageStream (archive/storage_stream.h), which OpenStream builds.
//
// Everything taken from the file is untrusted: counts, offsets, lengths and
// chunk links are checked against the file size before use, a chunk link
// must lead to a higher offset (so no chain can loop), and a failure is a
// result, never a crash or an unbounded allocation. Nothing is ever written
// to the file. One thread at a time: all reads share the file position.
//
// Files: storage_file.cpp (trailer, open and close, settings, file access),
// storage_table.cpp (the stream tables of versions 1 and 2),
// storage_read.cpp (stored reads, chunks, cursor, checkpoints),
// storage_verify.cpp (the CRC check), storage_segments.cpp (segment plans
// and positioned reads), storage_stream.cpp (opening and closing streams).

#include <cstdint>

#include "foundation/array.h"
#include "foundation/string.h"
#include "foundation/sys/file.h"

class CStorageStream;

// Where the stored bytes of one stream lie and how its checkpoints cut them
// into segments, for decoding whole segments apart from the stream's own
// cursor (archive/segment_pipeline.h). Made only for a stream whose stored
// bytes can all be read: every raw read of such a stream succeeds, so what
// its filters deliver for a segment depends on nothing but the segment's
// stored bytes.
struct SSegmentPlan {
  struct SSegment {
    uint32_t logicalStart;
    uint32_t logicalEnd;  // exclusive
    uint32_t rawStart;
    uint32_t rawSize;     // stored bytes up to the next checkpoint
  };
  struct SPiece {          // a run of stored bytes contiguous in the file
    uint32_t raw;          // position in the stream's stored bytes
    uint32_t length;
    uint32_t chunkOffset;  // the chunk header (0 for a contiguous stream)
    uint64_t fileOffset;   // of the first byte, from the archive base
  };
  CJyxArray<SSegment> segments;  // in logical order, none empty nor above 4 MiB
  CJyxArray<SPiece> pieces;      // in stored order, covering the stored size
  uint32_t maxLogical = 0;       // of the largest segment
  uint32_t maxRaw = 0;
};

// Finds the trailer at the end of file and gives the archive base (the
// absolute file offset of the archive). True only when the file holds at
// least 44 bytes and the 36 marker bytes match; false on any seek or read
// failure. The file position is left undefined.
bool FindStorageTrailer(CJyxFile* file, uint32_t* base);

// Why CStorageFile::Open refused an archive.
enum class EStorageFailure {
  None,              // opened (or not tried)
  AlreadyOpen,       // an archive is open already, or no file was given
  Unreadable,        // the file could not be sized, positioned or read
  OutsideFile,       // the base, a table, or its records or checkpoints lie past the end of the file
  UnknownVersion,    // the first word names no container version this reader knows
  BadHeader,         // a version 1 header field holds a value no writer writes
  TooManyStreams,    // a version 1 table counts more streams than any archive holds
  BadRecordVersion,  // a version 2 stream record has another record version
  BadCheckpoints,    // the records name more checkpoints than the table holds
  TableCrc,          // the version 2 table's check value does not match it
  OutOfMemory,       // the tables could not be held
};

class CStorageFile {
 public:
  // One row of the stream table, with the stream's reading cursor. Because
  // the cursor lives in the row, a stream is open for reading at most once.
  struct SFullStreamInfo {
    uint32_t id;
    uint32_t offset;          // first chunk header when chunked, else first byte; 0: no data
    uint32_t logicalSize;     // bytes after decoding
    uint32_t storedSize;      // bytes as stored
    uint32_t flags;           // STREAM_FLAG_*
    uint32_t crc;             // CRC-32 of the stored bytes
    uint32_t checkpointCount;
    uint32_t firstCheckpoint; // index into the checkpoint table
    // Reading cursor.
    uint32_t rawPosition;     // inside the current chunk when chunked, else inside the stream
    uint32_t chunkOffset;     // current chunk header; 0: the chain has ended
    uint32_t chunkLength;     // data bytes of the current chunk
    uint32_t nextChunk;       // next chunk header; 0: none
    uint32_t checkpointCursor;  // next checkpoint to hand out
    uint32_t openCount;       // 1 while a CStorageStream reads this row
    CStorageStream* reader;   // that stream, detached by Close; null when none
  };

  struct SFullCheckpointInfo {
    uint32_t streamIndex;  // row in the stream table
    uint32_t logical;      // logical position of the segment start
    uint32_t raw;          // position in the stream's stored bytes
    uint32_t chunkOffset;  // chunk holding the raw position
    uint32_t offsetInChunk;
  };

  // Progress of VerifyStream.
  class IVerifyCallback {
   public:
    // Called after every piece with the bytes checked so far; false stops
    // the check, which then fails.
    virtual bool OnVerifyProgress(uint32_t id, uint32_t storedSize, uint32_t done) = 0;
    virtual ~IVerifyCallback() = default;
  };

  CStorageFile() = default;
  CStorageFile(const CStorageFile&) = delete;
  CStorageFile& operator=(const CStorageFile&) = delete;
  // Close, then frees the tables and wipes the password.
  virtual ~CStorageFile();

  // Reads and checks the header and stream table of the archive at base in
  // file (not owned; it must stay open until Close). Resets the default
  // method, the encrypt switch and the password (wiped). False when an archive is
  // already open, or when the archive is damaged or cannot be read; the
  // object is then closed with empty tables, and GetFailure says why.
  bool Open(CJyxFile* file, uint32_t base);
  // Why the last Open failed; None after one that succeeded. Close keeps it.
  EStorageFailure GetFailure() const { return m_failure; }
  // Forgets the file (the caller closes it) and empties the tables. Streams
  // still open are detached: their reads fail from then on, and closing
  // them touches no archive (CloseStream still deletes them). Always true.
  bool Close();
  bool IsOpen() const { return m_pFile != nullptr; }

  // Archive settings, taken from the metainformation after Open.
  // method: 0 none, 1 bzip2, 2 zlib; any other value makes every stream fail
  // to open.
  void SetDefaultMethod(uint32_t method) { m_dwMethod = method; }
  uint32_t GetDefaultMethod() const { return m_dwMethod; }
  // When set, streams flagged STREAM_FLAG_ENCRYPT_DEFAULT are encrypted.
  void SetEncryptSwitch(bool on) { m_bEncrypt = on; }
  bool GetEncryptSwitch() const { return m_bEncrypt; }
  // Password of the encrypted streams; the old one is wiped first. The copy
  // is held in a buffer of this object's own (never shared, so copies that
  // callers take are theirs). False when it cannot be copied (the password
  // is then empty).
  bool SetPassword(const char16_t* password);
  const CString& GetPassword() const { return m_password; }
  // Overwrites the whole buffer of the password with kWipeByte and empties it.
  void WipePassword();

  bool IsChunked() const { return m_bChunked; }
  uint32_t GetBase() const { return m_dwBase; }
  uint32_t GetVersion() const { return m_dwVersion; }

  // The stream table; rows change only in their cursor fields.
  int GetStreamCount() const { return m_streams.count; }
  const SFullStreamInfo& GetStreamInfo(int index) const { return m_streams.data[index]; }
  // Row of the first stream with id, or -1.
  int FindStreamIndex(uint32_t id) const;
  int GetCheckpointCount() const { return m_checkpoints.count; }
  const SFullCheckpointInfo& GetCheckpointInfo(int index) const { return m_checkpoints.data[index]; }

  // Reads the chunk header at offset (from the base): data length and next
  // link. False when it cannot be read, a magic differs, or the chunk's data
  // would run past the end of the file.
  bool ReadChunkHeader(uint32_t offset, uint32_t* length, uint32_t* next);
  // Reads up to n stored bytes at row's cursor and advances it; *done gets
  // the count, short only where the stream's data ends. False on a failed
  // seek, read or chunk header, a bad link, data beyond the end of the file
  // or a row without data; the cursor stays after the last good step.
  bool ReadStreamBytes(SFullStreamInfo& row, void* buffer, uint32_t n, uint32_t* done);
  // ReadStreamBytes on the row at index; false for an index outside the table.
  bool ReadStreamData(int index, void* buffer, uint32_t n, uint32_t* done);
  // Advances the row's cursor by n stored bytes; false when the data ends
  // first (the cursor then stays where the last good step left it).
  bool SkipRaw(int index, uint32_t n);
  // The logical position where the current segment ends: the next
  // checkpoint's, or the logical size past the last one. False for a row
  // without data or an index outside the table.
  bool GetNextCheckpoint(int index, uint32_t* next);
  // Moves the row's cursor to the checkpoint that ends the segment just
  // read (the stream start before any was handed out) and gives its logical
  // and raw positions. False when the checkpoint cannot be reached.
  bool SeekToCheckpoint(int index, uint32_t* logical, uint32_t* raw);
  // Reads the whole of the raw stream id, at most size bytes and at most its
  // stored size; *done gets the count. False for an unknown id, a stream
  // without STREAM_FLAG_RAW, or a short read. Open streams are not disturbed.
  bool ReadRawStream(uint32_t id, void* buffer, uint32_t size, uint32_t* done);
  // Re-reads the stored bytes of the stream at index on a private cursor
  // and compares their CRC; true at once for id 0 or offset 0, true without
  // comparing for STREAM_FLAG_NO_CRC (all bytes must still be readable).
  // callback may be null; it is called on this thread after every 1 MiB
  // piece, in order, and the first piece that cannot be read stops the
  // check after the callbacks of the pieces before it. Pieces are read with
  // positioned reads and checked by up to four threads at once (as
  // SetDecodeThreads allows: 1 checks on this thread).
  bool VerifyStream(int index, IVerifyCallback* callback);
  // Whether the last OpenStream, OpenStreamByIndex or VerifyStream failed
  // for want of memory (not for damage, or for a missing stream); false
  // after one that succeeded.
  bool IsLastFailureOutOfMemory() const { return m_bLastOutOfMemory; }

  // Plans the segments of the stream at index (see SSegmentPlan). False,
  // with plan emptied, when its chunk chain does not reach its stored size,
  // a checkpoint names a chunk position other than the one its stored
  // position lies at, its checkpoints are out of order, or memory runs out.
  // With block16 every segment must start at a multiple of 16 stored bytes
  // and the stored size must be one (ciphertext read by the AES filter).
  bool PlanSegments(int index, bool block16, SSegmentPlan& plan);
  // Appends the runs of the row's stored bytes in the file to plan.pieces as
  // far as the stream's own reads could go; *readable gets how many stored
  // bytes those are (0 when not even the first read would work). False
  // only when memory runs out.
  bool MapStored(const SFullStreamInfo& row, SSegmentPlan& plan, uint32_t* readable);
  // Positioned reads of size stored bytes from raw on along plan.pieces; may
  // run on several threads at once.
  bool ReadStoredRange(const SSegmentPlan& plan, uint32_t raw, uint32_t size, uint8_t* out) const;
  // Reads the stored bytes of segment k of plan into out (rawSize bytes)
  // with positioned reads; the stream's cursor and the file position are
  // not used. False when the file cannot be read.
  bool ReadSegmentStored(const SSegmentPlan& plan, int k, uint8_t* out);
  // How many threads decode whole segments ahead of a reader: 0 chooses by
  // the processors and a memory budget, 1 decodes on the reader's thread,
  // more start that many workers per stream. Streams opened afterwards use it.
  void SetDecodeThreads(uint32_t threads) { m_dwDecodeThreads = threads; }
  uint32_t GetDecodeThreads() const { return m_dwDecodeThreads; }
  // False makes streams opened afterwards decode only through their
  // filters, segment by segment as they are read (the reference path).
  void SetWholeSegmentDecoding(bool on) { m_bWholeSegments = on; }
  bool GetWholeSegmentDecoding() const { return m_bWholeSegments; }

  // Opens the first stream with id for decoding; null when no archive is
  // open, id is 0, no row has it or it cannot be opened. Close it with
  // CloseStream; it must not outlive this object.
  CStorageStream* OpenStream(uint32_t id);
  // Opens the stream of the row at index; null when no archive is open, the
  // index is outside the table, the default method is above 2, the row is
  // already open, its checkpoints are out of order, its first chunk cannot
  // be read, or memory runs out.
  CStorageStream* OpenStreamByIndex(int index);
  // Closes and deletes stream (null: nothing).
  void CloseStream(CStorageStream* stream);
  // Releases the row of stream, which is being closed (CStorageStream's
  // business); nothing when the row is not stream's.
  void ReleaseRow(int index, const CStorageStream* stream);

 private:
  bool OpenTables(uint32_t version);
  bool OpenV1();
  bool ReadV1Records(uint32_t count, uint32_t compressed, uint32_t encrypted);
  bool OpenV2();
  bool LoadV2Table(uint32_t tableOffset, uint32_t crc);
  bool EnterV2Rows(const uint8_t* records, uint32_t count, const uint8_t* checkpoints, uint32_t checkpointCount);
  bool AddRow(uint32_t id, uint32_t offset, uint32_t logical, uint32_t stored, uint32_t flags, uint32_t crc,
              uint32_t checkpoints);

  // Records why Open fails; returns false.
  bool Fail(EStorageFailure failure);
  // ReadAt for the tables: OutsideFile when the bytes lie past the end of
  // the file, Unreadable when they cannot be read.
  bool ReadTableAt(uint64_t offset, void* buffer, uint32_t size);

  // File access relative to the archive base.
  bool SeekTo(uint64_t offset);
  bool ReadExact(void* buffer, uint32_t size);
  bool ReadAt(uint64_t offset, void* buffer, uint32_t size);
  bool Read32(uint32_t* value);
  // Bytes of the file from the base on.
  uint64_t ArchiveSize() const { return m_qwFileSize > m_dwBase ? m_qwFileSize - m_dwBase : 0; }

  bool ReadContiguous(SFullStreamInfo& row, uint8_t* out, uint32_t n, uint32_t* done);
  bool ReadChunked(SFullStreamInfo& row, uint8_t* out, uint32_t n, uint32_t* done);
  // Makes the chunk after the current one current; a chain that ends
  // leaves chunk offset 0.
  bool AdvanceChunk(SFullStreamInfo& row);
  bool EnterChunk(SFullStreamInfo& row, uint32_t offset);
  bool ResetCursor(SFullStreamInfo& row);
  bool IsContiguous(const SFullStreamInfo& row) const;
  bool PlanCuts(const SFullStreamInfo& row, bool block16, SSegmentPlan& plan);
  bool CheckpointsInOrder(const SFullStreamInfo& row) const;

  bool m_bWrite = false;
  CJyxFile* m_pFile = nullptr;
  EStorageFailure m_failure = EStorageFailure::None;
  uint64_t m_qwFileSize = 0;
  uint32_t m_dwBase = 0;
  uint32_t m_dwVersion = 0;
  bool m_bChunked = false;
  uint32_t m_dwMethod = 0;
  bool m_bEncrypt = false;
  CString m_password;
  uint32_t m_dwDecodeThreads = 0;
  bool m_bLastOutOfMemory = false;  // see IsLastFailureOutOfMemory
  bool m_bWholeSegments = true;
  // VerifyStream's read buffers, kept for the next check until Close.
  static constexpr uint32_t kMaxVerifyThreads = 4;
  uint8_t* m_verifyBuffers[kMaxVerifyThreads] = {};
  uint8_t* TakeVerifyBuffer(uint32_t slot);
  void FreeVerifyBuffers();
  CJyxArray<SFullStreamInfo> m_streams;
  CJyxArray<SFullCheckpointInfo> m_checkpoints;
};
