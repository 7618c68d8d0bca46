// EDB volume open and every record of every table. Page checksums are
// recomputed first so that mutations reach the page and record parsers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "content/edb_pages.h"
#include "content/edb_volume.h"
#include "foundation/endian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CEdbVol volume;
  if (!volume.m_image.SetSize(size)) return 0;
  if (size != 0) std::memcpy(volume.m_image.data, data, size);
  uint8_t* image = volume.m_image.data;
  for (size_t page = 0; page + kEdbPageSize <= size; page += kEdbPageSize) {
    WriteLe32(image + page, ComputeStoredPageChecksum(image + page));
  }
  if (!volume.Open()) return 0;
  for (int t = 0; t < volume.GetDatabaseCount(); ++t) {
    int count = volume.GetRecordCount(t);
    for (int r = 0; r < count; ++r) {
      CDbCommon::CRecord record;
      volume.ReadRecord(t, r, record);
    }
  }
  return 0;
}
