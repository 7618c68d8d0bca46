// Item index load over a stream of the input. The first byte picks the
// volume stream the items are marked with; a second load into the same list
// checks that a failed load leaves nothing behind to trip over.
#include <cstddef>
#include <cstdint>

#include "content/index/items_list.h"
#include "content/stream_ids.h"
#include "testkit/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint32_t volume = kMainVolumeStreamIds[data[0] % kMainVolumeStreamCount];
  CItemsList list;
  testkit::CMemoryStream first(data + 1, uint32_t(size - 1));
  list.Load(nullptr, &first, volume);
  testkit::CMemoryStream second(data + 1, uint32_t(size - 1));
  list.Load(nullptr, &second, STREAM_ID_VOLUME_10);
  return 0;
}
