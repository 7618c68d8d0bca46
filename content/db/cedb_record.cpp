// Decoding of CEDB record objects into properties.

#include <cstring>
#include <new>

#include "content/db/cedb_codec.h"
#include "content/db/cedb_volume.h"
#include "foundation/endian.h"

namespace {

constexpr size_t kMinRecordData = 16;
constexpr size_t kIdsOffset = 12;
constexpr uint32_t kLastIdBit = 0x100;
constexpr size_t kValueSlack = 32;

enum ECoding { CODING_COMPRESSED = 0, CODING_SPLIT_TEXT = 1, CODING_STORED = 2 };

// Byte count of a fixed-size value type; 0 for counted and unknown types.
size_t FixedSize(uint32_t type) {
  switch (type) {
    case CDbCommon::CEVT_I2:
    case CDbCommon::CEVT_UI2:
      return 2;
    case CDbCommon::CEVT_I4:
    case CDbCommon::CEVT_UI4:
    case CDbCommon::CEVT_BOOL:
      return 4;
    case CDbCommon::CEVT_R8:
    case CDbCommon::CEVT_FILETIME:
      return 8;
    default:
      return 0;
  }
}

bool IsCounted(uint32_t type) { return type == CDbCommon::CEVT_LPWSTR || type == CDbCommon::CEVT_BLOB; }

// Produces exactly length decoded bytes from the coded ones into out.
bool DecodeValues(uint32_t coding, const uint8_t* coded, size_t coded_size, uint8_t* out, size_t length) {
  size_t produced = 0;
  switch (coding) {
    case CODING_COMPRESSED:
      return CeDbDecompressChunks(coded, coded_size, out, length, 1, &produced) && produced == length;
    case CODING_SPLIT_TEXT:
      return CeDbDecodeSplitText(coded, coded_size, out, length, &produced) && produced == length;
    case CODING_STORED:
      if (coded_size != length) return false;
      if (length > 0) std::memcpy(out, coded, length);
      return true;
    default:
      return false;
  }
}

// Marks a failure as memory running out; false.
bool OutOfMemory(bool* outOfMemory) {
  if (outOfMemory) *outOfMemory = true;
  return false;
}

// Reads one value at values[*cursor] by the type of id and appends it.
// The padding after a value is (n + k) AND 3 bytes (k 0 for fixed, 2 for
// counted types), exactly as volumes are written; it is cut at the end.
bool ParseValue(uint32_t id, const uint8_t* values, size_t* cursor, size_t* remaining,
                CDbCommon::CRecord& record, bool* outOfMemory) {
  const uint32_t type = id & 0xFFFF;
  const uint8_t* at = values + *cursor;
  size_t n = FixedSize(type);
  size_t step = 0;
  if (n > 0) {
    if (*remaining < n) return false;
    step = n + (n & 3);
  } else if (IsCounted(type)) {
    if (*remaining < 2) return false;
    n = ReadLe16(at);
    if (*remaining - 2 < n) return false;
    at += 2;
    step = 2 + n + ((n + 2) & 3);
  } else {
    return false;
  }
  CCeDbVol::CProperty* property = new (std::nothrow) CCeDbVol::CProperty();
  if (!property) return OutOfMemory(outOfMemory);
  if (!property->Set(id, at, n)) {
    delete property;
    return OutOfMemory(outOfMemory);
  }
  if (!record.Append(property)) return OutOfMemory(outOfMemory);
  if (step > *remaining) step = *remaining;
  *cursor += step;
  *remaining -= step;
  return true;
}

}  // namespace

bool CCeDbVol::CRecord::Decode(const uint8_t* data, size_t size, CDbCommon::CRecord& record,
                               bool* outOfMemory) {
  if (!data || size < kMinRecordData) return false;
  const uint32_t length_and_coding = ReadLe16(data + 8);
  const size_t length = length_and_coding & 0x3FFF;
  const uint32_t coding = length_and_coding >> 14;
  const size_t coded_size = ReadLe16(data + 10);
  size_t pos = kIdsOffset;
  size_t ids = 0;
  for (;;) {
    if (size - pos < 4) return false;
    const uint32_t id = ReadLe32(data + pos);
    pos += 4;
    ++ids;
    if (id & kLastIdBit) break;
  }
  if (coded_size > size - pos) return false;
  CJyxBinaryBuffer values;
  if (!values.SetSize(length + kValueSlack)) return OutOfMemory(outOfMemory);
  if (!DecodeValues(coding, data + pos, coded_size, values.data, length)) return false;
  WriteLe32(values.data + length, 0);
  size_t cursor = 0;
  size_t remaining = length;
  for (size_t k = 0; k < ids; ++k) {
    const uint32_t id = ReadLe32(data + kIdsOffset + 4 * k) & ~kLastIdBit;
    if (!ParseValue(id, values.data, &cursor, &remaining, record, outOfMemory)) return false;
  }
  return true;
}
