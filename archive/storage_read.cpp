// CStorageFile: stored access to streams (chunks, cursor, checkpoints).

#include <cstdlib>
#include <cstring>

#include "archive/crc32.h"
#include "archive/storage_file.h"
#include "archive/storage_format.h"
#include "foundation/endian.h"

// Serves the stored, still encoded bytes of a stream and keeps the reading position in the
// stream's row. ResetCursor puts that position at the start; ReadStreamBytes then reads either
// from one run of bytes or along a linked chain of chunks. The row also counts through the
// stream's checkpoints: GetNextCheckpoint hands out a segment end and steps past it, and
// SeekToCheckpoint moves the stored position to the one handed out last, so the order of these two
// calls matters. ReadRawStream works on a copy of the row and leaves this state alone.
bool CStorageFile::ReadChunkHeader(uint32_t offset, uint32_t* length, uint32_t* next) {
  if (!m_pFile || offset == 0) return false;
  uint8_t header[kChunkHeaderSize];
  if (!ReadAt(offset, header, kChunkHeaderSize)) return false;
  if (memcmp(header, kChunkMagicStart, 4) != 0 || memcmp(header + 12, kChunkMagicEnd, 4) != 0) return false;
  const uint32_t dataLength = ReadLe32(header + 4);
  // A chunk whose data runs past the end of the file is damaged.
  if (uint64_t(offset) + kChunkHeaderSize + dataLength > ArchiveSize()) return false;
  *length = dataLength;
  *next = ReadLe32(header + 8);
  return true;
}

// A raw stream is one run of bytes even in a chunked archive. The answer also fixes the meaning of
// rawPosition: it counts from the stream start when contiguous, otherwise from the start of the
// current chunk's data.
bool CStorageFile::IsContiguous(const SFullStreamInfo& row) const {
  return !m_bChunked || (row.flags & STREAM_FLAG_RAW) != 0;
}

// The row changes only after the header has been read and checked, so a failure leaves the cursor
// where it was.
bool CStorageFile::EnterChunk(SFullStreamInfo& row, uint32_t offset) {
  uint32_t length = 0, next = 0;
  if (!ReadChunkHeader(offset, &length, &next)) return false;
  row.chunkOffset = offset;
  row.chunkLength = length;
  row.nextChunk = next;
  row.rawPosition = 0;
  return true;
}

bool CStorageFile::AdvanceChunk(SFullStreamInfo& row) {
  // A link of 0 ends the chain. The zero chunkOffset marks that end: ReadChunked then stops with a
  // short count, while SkipRaw fails if bytes are still to be skipped.
  if (row.nextChunk == 0) {
    row.chunkOffset = 0;
    row.chunkLength = 0;
    row.rawPosition = 0;
    return true;
  }
  // Writers append chunks, so a link always leads further into the file;
  // anything else is a damaged (possibly looping) chain.
  if (row.nextChunk <= row.chunkOffset) return false;
  return EnterChunk(row, row.nextChunk);
}

bool CStorageFile::ResetCursor(SFullStreamInfo& row) {
  row.rawPosition = 0;
  row.checkpointCursor = row.firstCheckpoint;
  row.chunkOffset = row.chunkLength = row.nextChunk = 0;
  if (IsContiguous(row)) return true;
  return EnterChunk(row, row.offset);
}

bool CStorageFile::ReadContiguous(SFullStreamInfo& row, uint8_t* out, uint32_t n, uint32_t* done) {
  // The whole stored range must lie in the file, even if this read wants only its beginning. The
  // sum needs 64 bits because offset plus size can pass 32.
  if (uint64_t(row.offset) + row.storedSize > ArchiveSize()) return false;
  if (row.rawPosition >= row.storedSize || n == 0) return true;
  // With storedSize 100, rawPosition 90 and n 30, take is 10. The subtraction cannot wrap, since a
  // position at or past the end has already returned.
  const uint32_t take = n < row.storedSize - row.rawPosition ? n : row.storedSize - row.rawPosition;
  if (!ReadAt(uint64_t(row.offset) + row.rawPosition, out, take)) return false;
  row.rawPosition += take;
  *done = take;
  return true;
}

// storedSize plays no part here: only n and the end of the chain limit the read. Refill and
// ReadRawStream therefore cap n by the stored size themselves.
bool CStorageFile::ReadChunked(SFullStreamInfo& row, uint8_t* out, uint32_t n, uint32_t* done) {
  // Each turn either reads bytes or moves to a chunk at a higher offset, so
  // the loop ends even over a chain of empty chunks.
  while (*done < n && row.chunkOffset != 0) {
    if (row.rawPosition >= row.chunkLength) {
      if (!AdvanceChunk(row)) return false;
      continue;
    }
    const uint32_t left = row.chunkLength - row.rawPosition;
    // With 20 bytes left in the chunk and 50 wanted, this turn takes 20, the next one changes
    // chunks and the one after goes on with the remaining 30.
    const uint32_t take = n - *done < left ? n - *done : left;
    if (!ReadAt(uint64_t(row.chunkOffset) + kChunkHeaderSize + row.rawPosition, out + *done, take)) return false;
    row.rawPosition += take;
    *done += take;
  }
  return true;
}

bool CStorageFile::ReadStreamBytes(SFullStreamInfo& row, void* buffer, uint32_t n, uint32_t* done) {
  uint32_t count = 0;
  if (done) *done = 0;
  if (!m_pFile || row.offset == 0 || (!buffer && n != 0)) return false;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  bool ok = IsContiguous(row) ? ReadContiguous(row, out, n, &count) : ReadChunked(row, out, n, &count);
  // The count is passed on after a failure too: a chunked read may have delivered bytes before it
  // met a damaged link.
  if (done) *done = count;
  return ok;
}

bool CStorageFile::ReadStreamData(int index, void* buffer, uint32_t n, uint32_t* done) {
  if (index < 0 || index >= m_streams.count) return false;
  return ReadStreamBytes(m_streams.data[index], buffer, n, done);
}

bool CStorageFile::SkipRaw(int index, uint32_t n) {
  if (n == 0) return true;
  if (!m_pFile || index < 0 || index >= m_streams.count) return false;
  SFullStreamInfo& row = m_streams.data[index];
  if (IsContiguous(row)) {
    if (uint64_t(row.rawPosition) + n > row.storedSize) return false;
    row.rawPosition += n;
    return true;
  }
  while (n > 0) {
    if (row.chunkOffset == 0) return false;
    if (row.rawPosition >= row.chunkLength) {
      if (!AdvanceChunk(row)) return false;
      continue;
    }
    const uint32_t left = row.chunkLength - row.rawPosition;
    const uint32_t step = n < left ? n : left;
    row.rawPosition += step;
    n -= step;
  }
  return true;
}

bool CStorageFile::GetNextCheckpoint(int index, uint32_t* next) {
  if (index < 0 || index >= m_streams.count || !next) return false;
  SFullStreamInfo& row = m_streams.data[index];
  if (row.offset == 0) return false;
  const uint64_t end = uint64_t(row.firstCheckpoint) + row.checkpointCount;
  // With firstCheckpoint 5 and two checkpoints, the calls return checkpoints 5 and 6 and leave the
  // cursor at 7. From then on the answer is the stream's logical size and the cursor stays.
  if (row.checkpointCursor >= row.firstCheckpoint && row.checkpointCursor < end) {
    *next = m_checkpoints.data[row.checkpointCursor++].logical;
  } else {
    *next = row.logicalSize;
  }
  return true;
}

bool CStorageFile::SeekToCheckpoint(int index, uint32_t* logical, uint32_t* raw) {
  if (!m_pFile || index < 0 || index >= m_streams.count) return false;
  SFullStreamInfo& row = m_streams.data[index];
  if (row.offset == 0) return false;
  SFullCheckpointInfo target{uint32_t(index), 0, 0, row.offset, 0};
  const uint64_t end = uint64_t(row.firstCheckpoint) + row.checkpointCount;
  // The cursor stands one past the checkpoint handed out last, hence the - 1 below. While it is
  // still at firstCheckpoint, the target remains the stream start set above.
  if (row.checkpointCursor != row.firstCheckpoint) {
    if (row.checkpointCursor < row.firstCheckpoint || row.checkpointCursor > end) return false;
    target = m_checkpoints.data[row.checkpointCursor - 1];
  }
  if (IsContiguous(row)) {
    if (target.raw > row.storedSize) return false;
    row.rawPosition = target.raw;
  } else {
    // The header is not read again if the cursor is already in the right chunk. After the end of a
    // chain chunkOffset is 0, which must not count as a match, so the chunk is entered anew.
    if ((target.chunkOffset != row.chunkOffset || row.chunkOffset == 0) && !EnterChunk(row, target.chunkOffset))
      return false;
    // The position may equal the length: a checkpoint naming the chunk that
    // ends there; reading then moves on to the next chunk.
    if (target.offsetInChunk > row.chunkLength) return false;
    row.rawPosition = target.offsetInChunk;
  }
  if (logical) *logical = target.logical;
  if (raw) *raw = target.raw;
  return true;
}

// Logical positions must rise strictly from above 0, while stored positions may repeat. With a
// logicalSize of 300, checkpoints at 100 and 200 pass, but 100 and 100 fail. PlanCuts depends on
// this order for its unsigned subtractions.
bool CStorageFile::CheckpointsInOrder(const SFullStreamInfo& row) const {
  uint32_t logical = 0, raw = 0;
  for (uint32_t k = 0; k < row.checkpointCount; ++k) {
    const SFullCheckpointInfo& cp = m_checkpoints.data[row.firstCheckpoint + k];
    if (cp.logical <= logical || cp.logical > row.logicalSize || cp.raw < raw || cp.raw > row.storedSize)
      return false;
    logical = cp.logical;
    raw = cp.raw;
  }
  return true;
}

bool CStorageFile::ReadRawStream(uint32_t id, void* buffer, uint32_t size, uint32_t* done) {
  if (done) *done = 0;
  const int index = FindStreamIndex(id);
  if (!m_pFile || index < 0 || !buffer) return false;
  // Reading through a copy keeps the place of a reader that has the same stream open.
  SFullStreamInfo row = m_streams.data[index];
  if (!(row.flags & STREAM_FLAG_RAW) || !ResetCursor(row)) return false;
  const uint32_t want = size < row.storedSize ? size : row.storedSize;
  uint32_t got = 0;
  if (!ReadStreamBytes(row, buffer, want, &got) || got != want) return false;
  if (done) *done = got;
  return true;
}
