#pragma once
// CAllocationProbe: watches the requests made through the global operator
// new (every form but the aligned ones) while it lives, so that tests can
// assert that no input makes the code ask for more memory than it holds.
// Linking this library into a test program replaces operator new and
// delete there with forwarders to malloc and free that report to the probe.
// A live probe also sees the raw blocks of foundation's containers and text
// formatter (foundation/block_alloc.h), as requests of their block size.
//
// One probe at a time. Requests from every thread are seen; the hook runs
// on the requesting thread, and requests the hook itself makes are not
// reported again.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace testkit {

class CAllocationProbe {
 public:
  // Called with each request's size before it is served.
  using Hook = void (*)(void* context, size_t size);

  // limit: requests above it are refused (the nothrow forms give null, the
  // others throw std::bad_alloc, container blocks give null) and counted.
  explicit CAllocationProbe(size_t limit = SIZE_MAX);
  ~CAllocationProbe();
  CAllocationProbe(const CAllocationProbe&) = delete;
  CAllocationProbe& operator=(const CAllocationProbe&) = delete;

  // The largest request seen so far (0: none).
  size_t GetLargestRequest() const { return m_largest.load(); }
  // Requests refused for being above the limit.
  size_t GetRefusedCount() const { return m_refused.load(); }
  // Requests seen.
  size_t GetRequestCount() const { return m_count.load(); }
  // hook (null: none) is called for every later request.
  void SetHook(Hook hook, void* context);
  // The nth request from now on (1: the next one; 0: none) that fails by a
  // null result is refused and counted, whatever its size: a test runs a
  // step once per n until a run has no nth request, so that each of the
  // step's own requests fails once. Only the nothrow forms and container
  // blocks are numbered (our code's requests); the throwing forms of the
  // standard library's containers are left to the limit.
  void RefuseNth(size_t n);
  // From now on only the calling thread's requests are refused (by the
  // limit or RefuseNth); other threads' are still seen and counted. For a
  // step that runs on this thread after a worker has done its part.
  void RefuseOnlyOnThisThread();

  // Reports a request to the live probe; false when it is to be refused.
  // nullOnRefusal: the request fails by a null result (not by an exception).
  static bool Admit(size_t size, bool nullOnRefusal = true);

 private:
  size_t m_limit;
  std::atomic<size_t> m_largest{0};
  std::atomic<size_t> m_refused{0};
  std::atomic<size_t> m_count{0};
  std::atomic<size_t> m_nullable{0};  // requests numbered for RefuseNth
  std::atomic<size_t> m_refuseAt{0};
  std::atomic<Hook> m_hook{nullptr};
  std::atomic<bool> m_oneThread{false};
  std::thread::id m_thread;
  void* m_hookContext = nullptr;
};

// Refuses each of a step's own requests once, in turn (see RefuseNth): for n = 1, 2, ...
// prepare() runs unwatched, run() under a probe refusing its nth request,
// and check(n, refused) after the probe is gone (assertions allocate),
// until a run makes fewer than n requests (that run is checked too, with
// refused false). Returns the number of runs that had a request refused; stops
// after max_runs.
template <class Prepare, class Run, class Check>
size_t RefuseEachRequestInTurn(Prepare prepare, Run run, Check check, size_t max_runs = 100000) {
  size_t n = 1;
  for (; n <= max_runs; ++n) {
    prepare();
    size_t refused = 0;
    {
      CAllocationProbe probe;
      probe.RefuseNth(n);
      run();
      refused = probe.GetRefusedCount();
    }
    check(n, refused != 0);
    if (refused == 0) break;
  }
  return n - 1;
}

}  // namespace testkit
