#pragma once
// Watching the blocks a target's code allocates, so that a target can state
// that no size taken from its input, or told by a device, is trusted for an
// allocation: while a watch lives, every block of the process (malloc and
// operator new, through the sanitizer's allocation hooks) must stay within
// its limit, a bound the input itself or the code's own fixed bounds give.
#include <cstddef>

namespace fuzz {

class CAllocationWatch {
 public:
  // Watches from now on; promise names what the limit stands for. Watches
  // do not nest.
  CAllocationWatch(size_t limit, const char* promise);
  // Ends the watch and aborts the run (Require) when a larger block was
  // allocated meanwhile.
  ~CAllocationWatch();
  CAllocationWatch(const CAllocationWatch&) = delete;
  CAllocationWatch& operator=(const CAllocationWatch&) = delete;

 private:
  size_t m_limit;
  const char* m_promise;
};

}  // namespace fuzz
