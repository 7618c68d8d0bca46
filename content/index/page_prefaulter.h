#pragma once
// CPagePrefaulter: a thread that makes large-page blocks ahead of their use
// and touches every page of them, so that the thread that fills them does
// not stop for the page faults of fresh memory itself. On a machine where a
// fresh page costs more than filling it (virtual machines above all), a
// large load of the item index then runs at the speed of its own work while
// the other processor pays for the pages.
//
// The thread starts with the first Take and prepares at most kAhead blocks
// beyond those taken; it stops in Stop or the destructor, which wait for it.
// With one usable processor no thread starts and Take gives null. A block
// belongs to the thread until Take hands it over. Nothing here throws.
// Take and Stop are called from one thread.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "foundation/sys/memory.h"

class CPagePrefaulter {
 public:
  static constexpr int kAhead = 4;
  static constexpr size_t kBlockBytes = kJyxLargePageBytes;

  CPagePrefaulter() = default;
  CPagePrefaulter(const CPagePrefaulter&) = delete;
  CPagePrefaulter& operator=(const CPagePrefaulter&) = delete;
  // Stop, freeing the blocks not taken.
  ~CPagePrefaulter();

  // A prepared block of kBlockBytes from JyxAllocatePages (free it with
  // JyxFreePages), or null when none is ready yet: the caller then makes
  // its own. Starts the thread on the first call.
  void* Take();
  // Stops the thread and waits for it. The blocks it prepared and nobody
  // took go to blocks (room for kAhead); their count.
  int Stop(void** blocks);

  // Threads of all prefaulters running now, and started so far; for tests.
  static int GetLiveThreadCount();
  static int GetStartedThreadCount();

 private:
  void Start();
  void ThreadMain();

  std::mutex m_mutex;
  std::condition_variable m_wake;  // the thread waits for room or Stop
  std::thread m_thread;
  bool m_bStarted = false;
  bool m_bStop = false;
  int m_readyCount = 0;
  void* m_ready[kAhead] = {};
};
