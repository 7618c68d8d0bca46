// Storage-card list load over a stream of the input, and the per-card
// accessors over whatever was read.
#include <cstddef>
#include <cstdint>

#include "content/index/flash_cards.h"
#include "testkit/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFlashCardsStore store;
  testkit::CMemoryStream stream(data, uint32_t(size));
  store.Load(&stream);
  for (int i = -1; i <= store.GetCardCount(); ++i) {
    store.GetCardVolumeStreamId(i);
    store.GetCardIndexStreamId(i);
  }
  return 0;
}
