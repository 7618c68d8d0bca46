// CEDB volume open and every record of every database, which drives the
// stored, chunked and split-text decoders.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "content/db/cedb_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CCeDbVol volume;
  if (!volume.m_image.SetSize(size)) return 0;
  if (size != 0) std::memcpy(volume.m_image.data, data, size);
  if (!volume.Open()) return 0;
  for (int d = 0; d < volume.GetDatabaseCount(); ++d) {
    const CCeDbVol::CDbInfo* db = volume.GetDatabase(d);
    if (db == nullptr) continue;
    db->GetName();
    for (int r = 0; r < db->m_records.count; ++r) {
      CDbCommon::CRecord record;
      volume.ReadRecord(db->m_records.data[r], record);
    }
  }
  // Record decoding on its own, over the whole input as record data.
  CDbCommon::CRecord record;
  CCeDbVol::CRecord::Decode(data, size, record);
  return 0;
}
