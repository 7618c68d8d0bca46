// CStorageFile::VerifyStream: the CRC check of a stream's stored bytes, its
// 1 MiB pieces read with positioned reads and checked on the calling thread
// and a few helpers at once, their CRCs joined in stream order on the
// calling thread.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "archive/crc32.h"
#include "archive/storage_file.h"
#include "archive/storage_format.h"
#include "foundation/sys/cpu.h"
#include "foundation/sys/memory.h"

namespace {

// A piece is read and checked in steps of this size, so that the CRC finds
// the bytes the kernel just copied still in the core's cache. The buffers
// are kept from one check to the next: fresh pages cost a fault each, which
// on a virtual machine is as dear as copying several of them.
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

uint8_t* CStorageFile::TakeVerifyBuffer(uint32_t slot) {
  uint8_t* buffer = m_verifyBuffers[slot];
  m_verifyBuffers[slot] = nullptr;
  return buffer ? buffer : static_cast<uint8_t*>(JyxAllocatePages(kVerifyStep));
}

void CStorageFile::FreeVerifyBuffers() {
  for (uint8_t*& buffer : m_verifyBuffers) {
    JyxFreePages(buffer, kVerifyStep);
    buffer = nullptr;
  }
}

bool CStorageFile::VerifyStream(int index, IVerifyCallback* callback) {
  m_bLastOutOfMemory = false;
  if (!m_pFile || index < 0 || index >= m_streams.count) return false;
  const SFullStreamInfo row = m_streams.data[index];
  if (row.id == 0 || row.offset == 0) return true;
  SSegmentPlan map;
  SVerifyWork work;
  work.map = &map;
  work.stored = row.storedSize;
  work.count = row.storedSize == 0 ? 1 : (row.storedSize - 1) / kStorageBufferSize + 1;
  CJyxArray<SPieceResult> results;
  // Both fail only for want of memory.
  if (!MapStored(row, map, &work.readable) || !results.SetSize(int(work.count))) {
    m_bLastOutOfMemory = true;
    return false;
  }
  work.results = results.data;
  uint32_t threads = m_dwDecodeThreads ? m_dwDecodeThreads : JyxGetUsableProcessorCount();
  if (threads > kMaxVerifyThreads) threads = kMaxVerifyThreads;
  if (threads > work.count) threads = work.count;
  std::thread workers[kMaxVerifyThreads];
  uint8_t* buffers[kMaxVerifyThreads] = {};
  // This thread checks pieces too; the others are helpers.
  uint32_t helpers = 0;
  for (; helpers + 1 < threads; ++helpers) {
    buffers[helpers + 1] = TakeVerifyBuffer(helpers + 1);
    if (!buffers[helpers + 1]) break;
    try {
      workers[helpers] = std::thread(CheckPieces, std::cref(*this), std::ref(work), buffers[helpers + 1], false);
    } catch (...) {
      break;
    }
  }
  uint8_t* own = buffers[0] = TakeVerifyBuffer(0);
  bool ok = own || helpers > 0;
  m_bLastOutOfMemory = !ok;
  uint32_t reg = kCrc32Start, done = 0, joined = 0;
  // Joins the pieces that are ready, in stream order; with wait, until all
  // are joined or one fails.
  auto join = [&](bool wait) {
    while (ok && joined < work.count) {
      SPieceResult result;
      {
        std::unique_lock<std::mutex> hold(work.mutex);
        if (wait)
          work.done.wait(hold, [&] { return work.results[joined].state != EPiece::Pending; });
        else if (work.results[joined].state == EPiece::Pending)
          return;
        result = work.results[joined];
      }
      ok = result.state == EPiece::Good;
      if (!ok) break;
      const uint32_t size = PieceSize(work, joined++);
      reg = ShiftCrc32(reg, size) ^ result.crc;
      done += size;
      if (callback && !callback->OnVerifyProgress(row.id, row.storedSize, done)) ok = false;
    }
  };
  while (ok && own && work.next < work.count) {
    CheckPieces(*this, work, own, true);
    join(false);
  }
  join(true);
  work.stop = true;
  for (uint32_t i = 0; i < helpers; ++i) workers[i].join();
  // A slot whose buffer this check holds was emptied when it was taken.
  for (uint32_t i = 0; i < kMaxVerifyThreads; ++i)
    if (buffers[i]) m_verifyBuffers[i] = buffers[i];
  if (!ok) return false;
  return (row.flags & STREAM_FLAG_NO_CRC) != 0 || ~reg == row.crc;
}
