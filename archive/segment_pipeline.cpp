/*
 * Each segment travels through a slot: the reader fills it with stored bytes (Filling), queues it,
 * a worker decodes it (Running), and Done hands the result back until Enter frees the slot. Read
 * triggers Decide once per segment, which starts the workers if needed, dispatches loads and waits
 * for the current segment. Slot states and the current segment change under m_mutex, but buffers
 * are filled and decoded without it, since the Filling or Running state reserves a slot for one
 * thread. Enter must come before Read, and Stop before the slots are freed.
 */
#include "archive/segment_pipeline.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "archive/crypto.h"

namespace {

// Atomic because the workers of several pipelines change it without a common mutex.
std::atomic<int> g_liveWorkers{0};

template <class T>
void TakeArray(CJyxArray<T>& to, CJyxArray<T>& from) {
  // Swapping the fields after emptying the target moves the elements without an allocation that
  // could fail, and leaves the source with the emptied array.
  to.RemoveAll();
  std::swap(to.data, from.data);
  std::swap(to.count, from.count);
  std::swap(to.capacity, from.capacity);
}

}  // namespace

CSegmentPipeline::CSegmentPipeline(CStorageFile& archive, SSegmentPlan& plan, const SSetup& setup)
    : m_archive(archive), m_codec(setup.codec), m_dwWorkers(setup.workers) {
  TakeArray(m_plan.segments, plan.segments);
  TakeArray(m_plan.pieces, plan.pieces);
  m_plan.maxLogical = plan.maxLogical;
  m_plan.maxRaw = plan.maxRaw;
  if (setup.key) {
    m_bKeyed = true;
    // The key is copied, so the caller's 16 bytes need not outlive the constructor.
    std::memcpy(m_key, setup.key, sizeof(m_key));
  }
  // Workers only pay off when there are segments to decode ahead.
  if (m_plan.segments.count < 2) m_dwWorkers = 0;
}

CSegmentPipeline::~CSegmentPipeline() {
  // Workers write to the slot buffers without the lock, so they must be joined before anything is
  // freed.
  Stop();
  for (uint32_t i = 0; i < m_dwSlots; ++i) {
    std::free(m_pSlots[i].in);
    std::free(m_pSlots[i].out);
  }
  delete[] m_pSlots;
  std::free(m_inline.in);
  std::free(m_inline.out);
  delete m_pInline;
  WipeKeyMaterial(m_key, sizeof(m_key));
}

uint32_t CSegmentPipeline::AutomaticWorkers(ESegmentCodec codec, const SSegmentPlan& plan, uint32_t processors) {
  const uint64_t perSlot = uint64_t(plan.maxLogical) + plan.maxRaw;
  const uint64_t state = CSegmentDecoder::CodecMemory(codec);
  // Tries fewer workers until the buffers and decoder states fit. With 3 MiB per slot, 4 MiB per
  // decoder and 8 processors, 4 workers need 15 + 16 = 31 MiB, over the 28 MiB budget, and 3 need
  // 12 + 12 = 24 MiB, so the result is 3.
  uint32_t workers = processors;
  while (workers > 1 && (workers + 1) * perSlot + workers * state > kMemoryBudget) --workers;
  // One processor gives 0; several processors still give 1 worker when the budget cuts them down
  // that far.
  return workers > 1 || processors > 1 ? workers : 0;
}

uint32_t CSegmentPipeline::SlotCount(ESegmentCodec codec, const SSegmentPlan& plan, uint32_t workers) {
  uint32_t slots = workers + 1;
  if (codec != ESegmentCodec::Bzip2) return slots;
  const uint64_t perSlot = uint64_t(plan.maxLogical) + plan.maxRaw;
  // With 3 workers, 3 MiB per slot and 4 MiB per decoder, the states take 12 MiB. A fifth slot
  // makes 27 MiB and fits, a sixth would make 30, so the answer is 5 of at most 7.
  const uint64_t state = uint64_t(workers) * CSegmentDecoder::CodecMemory(codec);
  while (slots < 2 * workers + 1 && (slots + 1) * perSlot + state <= kMemoryBudget) ++slots;
  return slots;
}

int CSegmentPipeline::GetLiveWorkerCount() { return g_liveWorkers.load(); }

void CSegmentPipeline::Stop() {
  {
    // Set under the mutex so that a worker cannot test the flag, miss the notification and then
    // wait forever.
    std::lock_guard<std::mutex> hold(m_mutex);
    m_bStop = true;
  }
  m_work.notify_all();
  for (uint32_t i = 0; i < m_dwThreads; ++i)
    if (m_pThreads[i].joinable()) m_pThreads[i].join();
  delete[] m_pThreads;
  m_pThreads = nullptr;
  m_dwThreads = 0;
  m_hold = EHold::NotHeld;
  m_pHeld = nullptr;
}

void CSegmentPipeline::Enter(uint32_t start, uint32_t end) {
  std::unique_lock<std::mutex> hold(m_mutex);
  // The held slot may be freed below, so the pointer to it is dropped first.
  m_pHeld = nullptr;
  m_hold = EHold::Undecided;
  m_nCurrent = -1;
  int lo = 0, hi = m_plan.segments.count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const SSegmentPlan::SSegment& s = m_plan.segments.data[mid];
    if (s.logicalStart == start) {
      // A matching start with another end is not the planned segment; m_nCurrent then stays -1 and
      // reads are refused.
      if (s.logicalEnd == end) m_nCurrent = mid;
      break;
    }
    if (s.logicalStart < start) lo = mid + 1; else hi = mid - 1;
  }
  // Segments behind the reader are not wanted any more; one still being
  // decoded is left to its worker and dropped when it is done.
  for (uint32_t i = 0; i < m_dwSlots; ++i) {
    SSlot& slot = m_pSlots[i];
    // Without a current segment, everything queued or done is dropped, not just what lies behind.
    if (slot.segment < 0 || (m_nCurrent >= 0 && slot.segment >= m_nCurrent)) continue;
    if (slot.state == EState::Queued || slot.state == EState::Done) {
      slot.state = EState::Free;
      slot.segment = -1;
    }
  }
}

bool CSegmentPipeline::Read(uint32_t position, void* out, uint32_t want, uint32_t* got) {
  if (m_nCurrent < 0 || m_hold == EHold::NotHeld || m_bStop) return false;
  const SSegmentPlan::SSegment& segment = m_plan.segments.data[m_nCurrent];
  if (m_hold == EHold::Undecided) {
    // Only a segment read from its start has the filters' state of a fresh
    // segment behind it.
    if (position != segment.logicalStart) {
      // The refusal lasts until the next Enter, so one segment is never served partly from here
      // and partly through the filters.
      m_hold = EHold::NotHeld;
      return false;
    }
    Decide();
    if (m_hold != EHold::Held) return false;
    ++m_dwHeld;
  }
  if (position < segment.logicalStart || want > segment.logicalEnd - position) return false;
  std::memcpy(out, m_pHeld->out + (position - segment.logicalStart), want);
  *got = want;
  return true;
}

// Old contents are not kept, hence free and malloc instead of realloc. Size 0 still allocates one
// byte, so null means failure only.
bool CSegmentPipeline::Grow(uint8_t*& buffer, uint32_t& capacity, uint32_t size) {
  if (capacity >= size && buffer) return true;
  std::free(buffer);
  buffer = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  capacity = buffer ? size : 0;
  return buffer != nullptr;
}

// Called without the mutex, on a Filling slot or on m_inline, because the file read may be slow.
bool CSegmentPipeline::Load(SSlot& slot, int k) {
  slot.segment = k;
  slot.clean = false;
  // Sized for the largest segment once: fresh memory costs a page fault per
  // page, more than reading the segment.
  return Grow(slot.in, slot.inCapacity, m_plan.maxRaw) && Grow(slot.out, slot.outCapacity, m_plan.maxLogical) &&
         m_archive.ReadSegmentStored(m_plan, k, slot.in);
}

int CSegmentPipeline::SlotOf(int k) const {
  for (uint32_t i = 0; i < m_dwSlots; ++i)
    if (m_pSlots[i].segment == k && m_pSlots[i].state != EState::Free) return int(i);
  return -1;
}

bool CSegmentPipeline::DecodeInline(int k) {
  // The reader's decoder is made on first need and kept for later segments.
  if (!m_pInline) m_pInline = new (std::nothrow) CSegmentDecoder(m_codec, m_bKeyed ? m_key : nullptr);
  const SSegmentPlan::SSegment& s = m_plan.segments.data[k];
  m_pHeld = &m_inline;
  return m_pInline && Load(m_inline, k) &&
         m_pInline->Decode(m_inline.in, s.rawSize, m_inline.out, s.logicalEnd - s.logicalStart, nullptr);
}

void CSegmentPipeline::Decide() {
  // m_bStarted keeps a failed start from being tried again at every segment.
  if (m_dwWorkers > 0 && !m_bStarted) StartWorkers();
  if (m_dwThreads == 0) {
    m_hold = DecodeInline(m_nCurrent) ? EHold::Held : EHold::NotHeld;
    return;
  }
  std::unique_lock<std::mutex> hold(m_mutex);
  Dispatch(m_nCurrent, hold);
  const int at = SlotOf(m_nCurrent);
  if (at < 0) {
    // Every slot is busy with work the reader has left behind.
    hold.unlock();
    m_hold = DecodeInline(m_nCurrent) ? EHold::Held : EHold::NotHeld;
    return;
  }
  SSlot& slot = m_pSlots[at];
  m_done.wait(hold, [&slot] { return slot.state == EState::Done; });
  // The bytes can be copied later without the lock: workers take only Queued slots, and this one
  // stays Done until the reader enters another segment.
  m_pHeld = &slot;
  m_hold = slot.clean ? EHold::Held : EHold::NotHeld;
}

// Expects the lock held and returns with it held, but releases it around each file read. With 4
// slots and k = 5 it considers segments 5 to 8.
void CSegmentPipeline::Dispatch(int k, std::unique_lock<std::mutex>& hold) {
  for (int j = k; j < m_plan.segments.count && j < k + int(m_dwSlots); ++j) {
    if (SlotOf(j) >= 0) continue;
    SSlot* free = nullptr;
    for (uint32_t i = 0; i < m_dwSlots && !free; ++i)
      if (m_pSlots[i].state == EState::Free) free = &m_pSlots[i];
    if (!free) return;
    // Filling hides the slot from the workers while the lock is released.
    free->state = EState::Filling;
    hold.unlock();
    const bool loaded = Load(*free, j);
    hold.lock();
    // A failed load goes straight to Done with clean still false, so Decide does not wait for a
    // decode that will never come.
    free->state = loaded ? EState::Queued : EState::Done;
    if (loaded) m_work.notify_one();
  }
}

void CSegmentPipeline::StartWorkers() {
  m_bStarted = true;
  const uint32_t slots = SlotCount(m_codec, m_plan, m_dwWorkers);
  m_pSlots = new (std::nothrow) SSlot[slots];
  m_pThreads = new (std::nothrow) std::thread[m_dwWorkers];
  if (!m_pSlots || !m_pThreads) {
    delete[] m_pSlots;
    m_pSlots = nullptr;
    return;
  }
  // Set before the first thread starts, since workers scan that many slots.
  m_dwSlots = slots;
  for (uint32_t i = 0; i < m_dwWorkers; ++i) {
    try {
      m_pThreads[i] = std::thread(&CSegmentPipeline::WorkerMain, this);
    } catch (...) {
      break;  // fewer workers; with none the reader decodes
    }
    ++m_dwThreads;
  }
}

void CSegmentPipeline::WorkerMain() {
  ++g_liveWorkers;
  // A worker without a decoder still runs and marks its segments not clean, which sends the reader
  // to the filters.
  CSegmentDecoder* decoder = new (std::nothrow) CSegmentDecoder(m_codec, m_bKeyed ? m_key : nullptr);
  std::unique_lock<std::mutex> hold(m_mutex);
  while (!m_bStop) {
    SSlot* next = nullptr;
    for (uint32_t i = 0; i < m_dwSlots; ++i) {
      SSlot& slot = m_pSlots[i];
      // The lowest segment goes first because the reader needs it soonest.
      if (slot.state == EState::Queued && (!next || slot.segment < next->segment)) next = &slot;
    }
    if (!next) {
      // A wakeup promises nothing; the loop checks the stop flag and the slots again.
      m_work.wait(hold);
      continue;
    }
    next->state = EState::Running;
    const SSegmentPlan::SSegment s = m_plan.segments.data[next->segment];
    hold.unlock();
    const bool clean =
        decoder && decoder->Decode(next->in, s.rawSize, next->out, s.logicalEnd - s.logicalStart, &m_bStop);
    hold.lock();
    next->clean = clean;
    next->state = EState::Done;
    // A segment the reader left behind while it was decoded is dropped.
    if (m_nCurrent >= 0 && next->segment < m_nCurrent) {
      next->state = EState::Free;
      next->segment = -1;
    }
    m_done.notify_all();
  }
  hold.unlock();
  delete decoder;
  --g_liveWorkers;
}
