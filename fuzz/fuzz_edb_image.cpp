/*
 * Turns raw bytes into a volume image, copying first and then stamping each whole page's checksum
 * into that page's first four bytes.
 */
#include "fuzz/fuzz_edb_image.h"

#include <cstring>

#include "content/db/edb_pages.h"
#include "foundation/endian.h"

namespace fuzz {

bool LoadEdbImage(CEdbVol& volume, const uint8_t* data, size_t size) {
  if (!volume.m_image.SetSize(size)) return false;
  if (size != 0) std::memcpy(volume.m_image.data, data, size);
  uint8_t* image = volume.m_image.data;
  // A partial last page stays as copied.
  for (size_t page = 0; page + kEdbPageSize <= size; page += kEdbPageSize) {
    WriteLe32(image + page, ComputeStoredPageChecksum(image + page));
  }
  return true;
}

}  // namespace fuzz
