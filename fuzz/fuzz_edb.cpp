// EDB volume open and every record of every table. Page checksums are
// recomputed first so that mutations reach the page and record parsers.
#include <cstddef>
#include <cstdint>

#include "content/db/edb_volume.h"
#include "fuzz/fuzz_edb_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CEdbVol volume;
  if (!fuzz::LoadEdbImage(volume, data, size) || !volume.Open()) return 0;
  for (int t = 0; t < volume.GetDatabaseCount(); ++t) {
    int count = volume.GetRecordCount(t);
    for (int r = 0; r < count; ++r) {
      CDbCommon::CRecord record;
      volume.ReadRecord(t, r, record);
    }
  }
  return 0;
}
