#include "content/index/page_prefaulter.h"

#include <atomic>

#include "foundation/sys/cpu.h"

namespace {

std::atomic<int> g_liveThreads{0};
std::atomic<int> g_startedThreads{0};

// One write per small page faults the block in (the whole large page at the
// first write where large pages back it).
void Touch(void* block, size_t bytes) {
  auto* p = static_cast<volatile unsigned char*>(block);
  for (size_t at = 0; at < bytes; at += 4096) p[at] = 0;
}

}  // namespace

CPagePrefaulter::~CPagePrefaulter() {
  void* left[kAhead];
  const int count = Stop(left);
  for (int i = 0; i < count; ++i) JyxFreePages(left[i], kBlockBytes);
}

int CPagePrefaulter::GetLiveThreadCount() { return g_liveThreads.load(); }
int CPagePrefaulter::GetStartedThreadCount() { return g_startedThreads.load(); }

void CPagePrefaulter::Start() {
  m_bStarted = true;
  if (JyxGetUsableProcessorCount() < 2) return;
  try {
    m_thread = std::thread(&CPagePrefaulter::ThreadMain, this);
    ++g_startedThreads;
  } catch (...) {
    // No thread: Take gives null and the caller makes its own blocks.
  }
}

void* CPagePrefaulter::Take() {
  if (!m_bStarted) Start();
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_readyCount == 0) return nullptr;
  void* block = m_ready[--m_readyCount];
  m_wake.notify_one();
  return block;
}

int CPagePrefaulter::Stop(void** blocks) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_bStop = true;
  }
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> hold(m_mutex);
  const int count = m_readyCount;
  for (int i = 0; i < count; ++i) blocks[i] = m_ready[i];
  m_readyCount = 0;
  m_bStarted = false;
  m_bStop = false;
  return count;
}

void CPagePrefaulter::ThreadMain() {
  ++g_liveThreads;
  std::unique_lock<std::mutex> hold(m_mutex);
  while (!m_bStop) {
    if (m_readyCount == kAhead) {
      m_wake.wait(hold);
      continue;
    }
    hold.unlock();
    void* block = JyxAllocatePages(kBlockBytes);
    if (block) Touch(block, kBlockBytes);
    hold.lock();
    if (!block) break;  // out of memory: the filling thread finds out itself
    m_ready[m_readyCount++] = block;
  }
  hold.unlock();
  --g_liveThreads;
}
