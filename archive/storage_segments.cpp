// CStorageFile: segment plans of streams and positioned reads of a
// segment's stored bytes, for decoding whole segments apart from the
// stream's cursor.

#include "archive/storage_file.h"
#include "archive/storage_format.h"

namespace {

// A chain of more chunks than this is read through the stream's cursor
// only: planning it would cost more than it saves.
constexpr int kMaxPlannedPieces = 1 << 16;

// Segments larger than this (a version 1 stream is one segment, a damaged
// table may claim anything) are left to the filters: whole, they would need
// buffers of their size.
constexpr uint32_t kMaxWholeSegment = 4u << 20;

}  // namespace

bool CStorageFile::MapStored(const SFullStreamInfo& row, SSegmentPlan& plan, uint32_t* readable) {
  *readable = 0;
  if (IsContiguous(row)) {
    // The stream's reads refuse a stream that runs past the end of the file.
    if (uint64_t(row.offset) + row.storedSize > ArchiveSize()) return true;
    if (plan.pieces.Add({0, row.storedSize, 0, row.offset}) < 0) return false;
    *readable = row.storedSize;
    return true;
  }
  // The chain as the cursor walks it: links only lead further into the file
  // and every header on the way must read.
  uint32_t offset = row.offset, raw = 0;
  while (true) {
    uint32_t length = 0, next = 0;
    if (!ReadChunkHeader(offset, &length, &next) || plan.pieces.count >= kMaxPlannedPieces) return true;
    if (plan.pieces.Add({raw, length, offset, uint64_t(offset) + kChunkHeaderSize}) < 0) return false;
    raw += length < row.storedSize - raw ? length : row.storedSize - raw;
    *readable = raw;
    if (raw >= row.storedSize || next == 0 || next <= offset) return true;
    offset = next;
  }
}

bool CStorageFile::PlanCuts(const SFullStreamInfo& row, bool block16, SSegmentPlan& plan) {
  uint32_t logical = 0, raw = 0;
  int piece = 0;
  for (uint32_t k = 0; k <= row.checkpointCount; ++k) {
    uint32_t endLogical = row.logicalSize, endRaw = row.storedSize;
    if (k < row.checkpointCount) {
      const SFullCheckpointInfo& cp = m_checkpoints.data[row.firstCheckpoint + k];
      endLogical = cp.logical;
      endRaw = cp.raw;
      // The cursor goes where the checkpoint says; that must be where its
      // stored position lies in the chain.
      while (piece < plan.pieces.count && plan.pieces.data[piece].raw + plan.pieces.data[piece].length < cp.raw) ++piece;
      bool found = IsContiguous(row);
      for (int p = piece; !found && p < plan.pieces.count && plan.pieces.data[p].raw <= cp.raw; ++p) {
        const SSegmentPlan::SPiece& at = plan.pieces.data[p];
        found = at.chunkOffset == cp.chunkOffset && cp.offsetInChunk == cp.raw - at.raw &&
                cp.offsetInChunk <= at.length;
      }
      if (!found) return false;
    }
    if (block16 && (endRaw % 16 != 0 || raw % 16 != 0)) return false;
    if (endLogical > logical && endLogical - logical <= kMaxWholeSegment && endRaw - raw <= kMaxWholeSegment) {
      if (plan.segments.Add({logical, endLogical, raw, endRaw - raw}) < 0) return false;
      if (endLogical - logical > plan.maxLogical) plan.maxLogical = endLogical - logical;
      if (endRaw - raw > plan.maxRaw) plan.maxRaw = endRaw - raw;
    }
    logical = endLogical;
    raw = endRaw;
  }
  return true;
}

bool CStorageFile::PlanSegments(int index, bool block16, SSegmentPlan& plan) {
  plan.segments.RemoveAll();
  plan.pieces.RemoveAll();
  plan.maxLogical = plan.maxRaw = 0;
  bool ok = m_pFile && index >= 0 && index < m_streams.count;
  if (ok) {
    const SFullStreamInfo& row = m_streams.data[index];
    uint32_t readable = 0;
    ok = row.offset != 0 && row.storedSize != 0 && CheckpointsInOrder(row) && MapStored(row, plan, &readable) &&
         readable == row.storedSize && plan.pieces.count > 0 && PlanCuts(row, block16, plan);
  }
  if (!ok) {
    plan.segments.RemoveAll();
    plan.pieces.RemoveAll();
  }
  return ok;
}

bool CStorageFile::ReadSegmentStored(const SSegmentPlan& plan, int k, uint8_t* out) {
  if (k < 0 || k >= plan.segments.count) return false;
  return ReadStoredRange(plan, plan.segments.data[k].rawStart, plan.segments.data[k].rawSize, out);
}

bool CStorageFile::ReadStoredRange(const SSegmentPlan& plan, uint32_t raw, uint32_t size, uint8_t* out) const {
  if (!m_pFile) return false;
  // The last piece starting at or before raw: pieces are in stored order.
  int lo = 0, hi = plan.pieces.count - 1;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (plan.pieces.data[mid].raw <= raw) lo = mid; else hi = mid - 1;
  }
  uint32_t left = size;
  for (int p = lo; left > 0 && p < plan.pieces.count; ++p) {
    const SSegmentPlan::SPiece& piece = plan.pieces.data[p];
    if (raw >= piece.raw + piece.length) continue;
    const uint32_t inPiece = raw - piece.raw;
    const uint32_t take = left < piece.length - inPiece ? left : piece.length - inPiece;
    uint32_t done = 0;
    if (!m_pFile->ReadAt(uint64_t(m_dwBase) + piece.fileOffset + inPiece, out, take, &done) || done != take)
      return false;
    out += take;
    raw += take;
    left -= take;
  }
  return left == 0;
}
