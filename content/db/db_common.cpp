/*
 * Holds property values as private copies of their bytes and interprets them only when asked, as
 * text or as a file time. A record owns the properties appended to it and deletes them when
 * cleared or destroyed, so pointers handed out by a lookup end there.
 */
#include "content/db/db_common.h"

#include <cstring>

#include "foundation/endian.h"

bool CDbCommon::CProperty::Set(uint32_t property_id, const uint8_t* bytes, size_t n) {
  id = property_id;
  if (!value.SetSize(n)) {
    value.Free();
    return false;
  }
  if (n > 0) std::memcpy(value.data, bytes, n);
  return true;
}

bool CDbCommon::CProperty::GetString(CString& text) const {
  text.Empty();
  const uint32_t n = value.size;
  if (n == 0 || !value.data) return true;
  // Rounds up so that an odd last byte still counts: 5 bytes make 3 units, the third from byte 4
  // alone. The first loop only measures, so the buffer is requested once at its final length.
  const int units = int((uint64_t(n) + 1) / 2);
  int length = 0;
  while (length < units) {
    const size_t at = size_t(length) * 2;
    const uint16_t unit = (at + 1 < n) ? ReadLe16(value.data + at) : value.data[at];
    if (unit == 0) break;
    ++length;
  }
  if (length == 0) return true;
  char16_t* out = text.GetBuffer(length);
  if (!out) return false;
  for (int i = 0; i < length; ++i) {
    const size_t at = size_t(i) * 2;
    out[i] = char16_t((at + 1 < n) ? ReadLe16(value.data + at) : value.data[at]);
  }
  text.ReleaseBuffer(length);
  return true;
}

CString CDbCommon::CProperty::GetString() const {
  CString text;
  return GetString(text) ? text : CString();
}

uint64_t CDbCommon::CProperty::GetFileTime() const {
  if (value.size != 8 || !value.data) return 0;
  return ReadLe64(value.data);
}

CDbCommon::CRecord::~CRecord() { Clear(); }

void CDbCommon::CRecord::Clear() {
  for (int i = 0; i < properties.count; ++i) delete properties.data[i];
  properties.RemoveAll();
}

CDbCommon::CProperty* CDbCommon::CRecord::FindProperty(uint32_t property_id) const {
  for (int i = 0; i < properties.count; ++i)
    if (properties.data[i]->id == property_id) return properties.data[i];
  return nullptr;
}

bool CDbCommon::CRecord::Append(CProperty* property) {
  if (!property) return false;
  // Callers give up the pointer either way, so they must not delete it after a failure.
  if (properties.Add(property) < 0) {
    delete property;
    return false;
  }
  return true;
}
