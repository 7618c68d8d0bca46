// CStorageFile::VerifyStream: the CRC check of a stream's stored bytes, its
// 1 MiB pieces read with positioned reads and checked on a few threads at
// once, their CRCs joined in stream order on the calling thread.

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "archive/crc32.h"
#include "archive/storage_file.h"
#include "archive/storage_format.h"
#include "foundation/sys/cpu.h"

namespace {

constexpr uint32_t kMaxVerifyThreads = 4;
// A piece is read and checked in steps of this size, so that the CRC finds
// the bytes the kernel just copied still in the core's cache.
constexpr uint32_t kVerifyStep = 0x40000;

enum class EPiece : uint8_t { Pending, Good, Bad };

struct SPieceResult {
  uint32_t crc;
  EPiece state;
};

// The pieces of one check: workers take them in order and say how each went.
struct SVerifyWork {
  const SSegmentPlan* map;
  uint32_t stored;
  uint32_t readable;
  uint32_t count;
  SPieceResult* results;
  std::atomic<uint32_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable done;
};

uint32_t PieceSize(const SVerifyWork& work, uint32_t j) {
  const uint32_t raw = j * kStorageBufferSize;
  return work.stored - raw < kStorageBufferSize ? work.stored - raw : kStorageBufferSize;
}

}  // namespace

// One piece: the stream's own reads would give it whole exactly when it
// lies within the readable bytes (and the first read works at all).
static void CheckPieces(const CStorageFile& archive, SVerifyWork& work, uint8_t* buffer, bool one) {
  for (uint32_t j = work.next++; j < work.count && !work.stop; j = work.next++) {
    const uint32_t raw = j * kStorageBufferSize, size = PieceSize(work, j);
    bool good = buffer && work.map->pieces.count > 0 && raw + size <= work.readable;
    uint32_t crc = 0;
    for (uint32_t at = 0; good && at < size; at += kVerifyStep) {
      const uint32_t step = size - at < kVerifyStep ? size - at : kVerifyStep;
      good = archive.ReadStoredRange(*work.map, raw + at, step, buffer);
      if (good) crc = UpdateCrc32(crc, buffer, step);
    }
    {
      std::lock_guard<std::mutex> hold(work.mutex);
      work.results[j] = {crc, good ? EPiece::Good : EPiece::Bad};
    }
    work.done.notify_all();
    if (one) return;
  }
}

bool CStorageFile::VerifyStream(int index, IVerifyCallback* callback) {
  if (!m_pFile || index < 0 || index >= m_streams.count) return false;
  const SFullStreamInfo row = m_streams.data[index];
  if (row.id == 0 || row.offset == 0) return true;
  SSegmentPlan map;
  SVerifyWork work;
  work.map = &map;
  work.stored = row.storedSize;
  work.count = row.storedSize == 0 ? 1 : (row.storedSize - 1) / kStorageBufferSize + 1;
  CJyxArray<SPieceResult> results;
  if (!MapStored(row, map, &work.readable) || !results.SetSize(int(work.count))) return false;
  work.results = results.data;
  const uint32_t bufferSize = row.storedSize < kVerifyStep ? row.storedSize + 1 : kVerifyStep;
  uint32_t threads = m_dwDecodeThreads ? m_dwDecodeThreads : JyxGetUsableProcessorCount();
  if (threads > kMaxVerifyThreads) threads = kMaxVerifyThreads;
  if (threads > work.count) threads = work.count;
  std::thread workers[kMaxVerifyThreads];
  uint8_t* buffers[kMaxVerifyThreads] = {};
  uint32_t started = 0;
  for (; threads > 1 && started < threads; ++started) {
    buffers[started] = static_cast<uint8_t*>(malloc(bufferSize));
    try {
      workers[started] = std::thread(CheckPieces, std::cref(*this), std::ref(work), buffers[started], false);
    } catch (...) {
      free(buffers[started]);
      buffers[started] = nullptr;
      break;
    }
  }
  uint8_t* own = started == 0 ? static_cast<uint8_t*>(malloc(bufferSize)) : nullptr;
  if (started == 0 && !own) return false;
  bool ok = true;
  uint32_t reg = kCrc32Start, done = 0;
  for (uint32_t j = 0; ok && j < work.count; ++j) {
    if (started == 0) CheckPieces(*this, work, own, true);
    std::unique_lock<std::mutex> hold(work.mutex);
    work.done.wait(hold, [&] { return work.results[j].state != EPiece::Pending; });
    const SPieceResult result = work.results[j];
    hold.unlock();
    ok = result.state == EPiece::Good;
    if (!ok) break;
    reg = ShiftCrc32(reg, PieceSize(work, j)) ^ result.crc;
    done += PieceSize(work, j);
    if (callback && !callback->OnVerifyProgress(row.id, row.storedSize, done)) ok = false;
  }
  work.stop = true;
  for (uint32_t i = 0; i < started; ++i) {
    workers[i].join();
    free(buffers[i]);
  }
  free(own);
  if (!ok) return false;
  return (row.flags & STREAM_FLAG_NO_CRC) != 0 || ~reg == row.crc;
}
