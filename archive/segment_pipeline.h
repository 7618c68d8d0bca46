#pragma once
// CSegmentPipeline: decodes the segments of one archive stream as wholes,
// ahead of its reader, on a few worker threads (or on the reader's own
// thread), for CStorageStream.
//
// The reader tells the pipeline which segment it entered (Enter, at every
// checkpoint) and asks it for the segment's bytes (Read). The first read of
// a segment decides for the whole segment: when the segment decoded cleanly
// (CSegmentDecoder) its bytes come from the pipeline, otherwise Read says
// no and the stream reads the segment through its filters, which then do
// exactly what they always do, failures included, in the same place. So a
// damaged segment k is reported when the reader reaches it, never earlier,
// and its partial bytes are what they always were.
//
// Threads: the reader's thread calls every public function and does every
// file read (the archive is used by one thread at a time); workers see
// only memory: a segment's stored bytes in, its decoded bytes out. They
// start on the first read that has segments after it and are joined by
// Stop, which the destructor calls, so none outlives the stream. A failed
// start of a thread or allocation only means less is decoded ahead.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "archive/segment_decoder.h"
#include "archive/storage_file.h"

class CSegmentPipeline {
 public:
  // codec and key (16 bytes, null when not encrypted) as for
  // CSegmentDecoder; workers 0 decodes each segment on the reader's thread
  // when it is first read.
  struct SSetup {
    ESegmentCodec codec = ESegmentCodec::None;
    const uint8_t* key = nullptr;
    uint32_t workers = 0;
  };

  // Takes over plan's content (plan is left empty). archive must outlive
  // the pipeline.
  CSegmentPipeline(CStorageFile& archive, SSegmentPlan& plan, const SSetup& setup);
  // Stop, then frees the buffers and wipes the key.
  ~CSegmentPipeline();
  CSegmentPipeline(const CSegmentPipeline&) = delete;
  CSegmentPipeline& operator=(const CSegmentPipeline&) = delete;

  // The reader's segment is now [start, end): a planned segment when both
  // match one, else none (reads then say no). Work for segments before it
  // is dropped.
  void Enter(uint32_t start, uint32_t end);
  // Copies want bytes of the current segment at logical position into out
  // and sets *got; false when the pipeline does not hold the segment (not
  // planned, not read from its start, or not decoded cleanly).
  bool Read(uint32_t position, void* out, uint32_t want, uint32_t* got);
  // Segments served whole so far.
  uint32_t GetHeldCount() const { return m_dwHeld; }
  // Drops queued work and joins the workers (a running bzip2 decode stops
  // within a step). Safe to call again.
  void Stop();

  // Workers for automatic sizing: the processors, at most as many as the
  // memory budget allows for this plan's segment sizes and codec; 0 (decode
  // on the reader) when that leaves one processor.
  static uint32_t AutomaticWorkers(ESegmentCodec codec, const SSegmentPlan& plan, uint32_t processors);
  // Segments held at once by a pipeline with workers (at least 1): one for
  // the reader and one per worker, and for bzip2, whose decoding is slower
  // than writing what it gives, up to one more per worker as far as the
  // memory budget allows, so that a worker done early finds the next
  // segment waiting. The fast codecs keep the reader busy without them.
  static uint32_t SlotCount(ESegmentCodec codec, const SSegmentPlan& plan, uint32_t workers);
  // Worker threads running in the process (for tests).
  static int GetLiveWorkerCount();
  // Memory the buffers and codec states of all workers stay within.
  static constexpr uint64_t kMemoryBudget = 28u << 20;

 private:
  enum class EState { Free, Filling, Queued, Running, Done };
  enum class EHold { Undecided, Held, NotHeld };
  struct SSlot {
    int segment = -1;
    EState state = EState::Free;
    bool clean = false;
    uint8_t* in = nullptr;
    uint32_t inCapacity = 0;
    uint8_t* out = nullptr;
    uint32_t outCapacity = 0;
  };

  void Decide();
  bool DecodeInline(int k);
  // Fills free slots with the segments from k on, the current one first.
  void Dispatch(int k, std::unique_lock<std::mutex>& hold);
  // Reads segment k's stored bytes into slot (buffers grown as needed).
  bool Load(SSlot& slot, int k);
  int SlotOf(int k) const;
  void StartWorkers();
  void WorkerMain();
  static bool Grow(uint8_t*& buffer, uint32_t& capacity, uint32_t size);

  CStorageFile& m_archive;
  SSegmentPlan m_plan;
  ESegmentCodec m_codec;
  bool m_bKeyed = false;
  uint8_t m_key[16] = {};
  uint32_t m_dwWorkers;
  bool m_bStarted = false;

  std::mutex m_mutex;
  std::condition_variable m_work;  // workers wait for queued slots
  std::condition_variable m_done;  // the reader waits for its segment
  std::atomic<bool> m_bStop{false};
  std::thread* m_pThreads = nullptr;
  uint32_t m_dwThreads = 0;
  SSlot* m_pSlots = nullptr;  // SlotCount: one read while the others decode
  uint32_t m_dwSlots = 0;
  SSlot m_inline;              // the reader's own, when no worker has it
  CSegmentDecoder* m_pInline = nullptr;

  int m_nCurrent = -1;
  EHold m_hold = EHold::Undecided;
  SSlot* m_pHeld = nullptr;
  uint32_t m_dwHeld = 0;
};
