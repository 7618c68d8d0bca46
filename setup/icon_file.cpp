// The image directory of an icon file.

#include "setup/icon_file.h"

#include "foundation/endian.h"

namespace {

// Picks one image out of an icon file held in memory by walking its directory, and reports where
// that image's bytes lie without reading them.
constexpr size_t kHeaderSize = 6;
constexpr size_t kEntrySize = 16;

}  // namespace

bool FindIconImage(const uint8_t* data, size_t size, uint32_t width, SIconImage& image) {
  image = SIconImage();
  if (!data || size < kHeaderSize) return false;
  if (ReadLe16(data) != 0 || ReadLe16(data + 2) != 1) return false;
  const size_t count = ReadLe16(data + 4);
  // Dividing keeps every entry read below inside the data: 38 bytes leave room for (38 - 6) / 16 =
  // 2 entries.
  if (count == 0 || count > (size - kHeaderSize) / kEntrySize) return false;
  size_t chosen = 0;
  // Starts below 0 so that an entry stating 0 bits can still be chosen.
  int chosenBits = -1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + kHeaderSize + i * kEntrySize;
    const uint32_t entryWidth = entry[0] ? entry[0] : 256;
    const int bits = ReadLe16(entry + 6);
    if (entryWidth == width && bits > chosenBits) {
      chosen = i;
      chosenBits = bits;
    }
  }
  const uint8_t* entry = data + kHeaderSize + chosen * kEntrySize;
  const uint64_t length = ReadLe32(entry + 8);
  const uint64_t offset = ReadLe32(entry + 12);
  // offset is tested first, so size - offset cannot wrap.
  if (length == 0 || offset > size || length > size - offset) return false;
  image.offset = size_t(offset);
  image.length = size_t(length);
  image.width = entry[0] ? entry[0] : 256;
  image.height = entry[1] ? entry[1] : 256;
  return true;
}
