/*
 * Moves test data between byte vectors and the reader's own buffer, property and string types, so
 * that expectations can be compared by value. The number helpers write low byte first, the order
 * in which the tests lay out their images.
 */
#pragma once
// Helpers of the database volume tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "content/db/db_common.h"
#include "foundation/binary_buffer.h"
#include "foundation/string.h"

namespace db_test {

// Copies bytes into a reader's image buffer; false when it cannot grow.
inline bool LoadImage(CJyxBinaryBuffer& image, const std::vector<uint8_t>& bytes) {
  if (!image.SetSize(bytes.size())) return false;
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(image.data, bytes.data(), bytes.size());
  return true;
}

inline std::vector<uint8_t> ValueOf(const CDbCommon::CProperty& property) {
  return std::vector<uint8_t>(property.value.data, property.value.data + property.value.size);
}

inline std::u16string Text(const CString& text) { return std::u16string(text.GetString(), size_t(text.GetLength())); }

inline std::vector<uint8_t> Utf16Bytes(const std::u16string& text) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

inline std::vector<uint8_t> Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Overwrites in place, so at + 2 must lie within v. Bits above the low 16 are dropped, which Put32
// relies on for its lower half.
inline void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}

inline void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  Put16(v, at, x);
  Put16(v, at + 2, x >> 16);
}

// Grows v with zeros when the bytes end beyond it.
inline void PutBytes(std::vector<uint8_t>& v, size_t at, const std::vector<uint8_t>& bytes) {
  if (v.size() < at + bytes.size()) v.resize(at + bytes.size(), 0);
  std::memcpy(v.data() + at, bytes.data(), bytes.size());
}

}  // namespace db_test
