#pragma once
// CAllocationProbe: watches the requests made through the global operator
// new (every form but the aligned ones) while it lives, so that tests can
// assert that no input makes the code ask for more memory than it holds.
// Linking this library into a test program replaces operator new and
// delete there with forwarders to malloc and free that report to the probe.
//
// One probe at a time. Requests from every thread are seen; the hook runs
// on the requesting thread, and requests the hook itself makes are not
// reported again.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace testkit {

class CAllocationProbe {
 public:
  // Called with each request's size before it is served.
  using Hook = void (*)(void* context, size_t size);

  // limit: requests above it are refused (the nothrow forms give null, the
  // others throw std::bad_alloc) and counted.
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

  // Reports a request to the live probe; false when it is to be refused.
  static bool Admit(size_t size);

 private:
  size_t m_limit;
  std::atomic<size_t> m_largest{0};
  std::atomic<size_t> m_refused{0};
  std::atomic<size_t> m_count{0};
  std::atomic<Hook> m_hook{nullptr};
  void* m_hookContext = nullptr;
};

}  // namespace testkit
