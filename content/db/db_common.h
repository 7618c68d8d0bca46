#pragma once
// The record model shared by the two database volume readers (CEDB and
// EDB): a record is an ordered list of properties, each a 32-bit property
// identifier in the Windows CE layout (high 16 bits the property number,
// low 16 bits the value type) with its value bytes exactly as stored
// (little-endian numbers, UTF-16LE text, raw blobs).

#include <cstddef>
#include <cstdint>

#include "foundation/array.h"
#include "foundation/binary_buffer.h"
#include "foundation/string.h"

class CDbCommon {
 public:
  // Value types of the low 16 bits of a property identifier.
  static constexpr uint16_t CEVT_I2 = 2;
  static constexpr uint16_t CEVT_I4 = 3;
  static constexpr uint16_t CEVT_R8 = 5;
  static constexpr uint16_t CEVT_BOOL = 11;
  static constexpr uint16_t CEVT_UI2 = 18;
  static constexpr uint16_t CEVT_UI4 = 19;
  static constexpr uint16_t CEVT_LPWSTR = 31;
  static constexpr uint16_t CEVT_FILETIME = 64;
  static constexpr uint16_t CEVT_BLOB = 65;

  class CProperty {
   public:
    CProperty() = default;
    CProperty(const CProperty&) = delete;
    CProperty& operator=(const CProperty&) = delete;
    virtual ~CProperty() = default;

    // Sets the identifier and copies n bytes of value (bytes may be null
    // when n is 0). false when the value cannot be allocated; the property
    // then holds the identifier and an empty value.
    bool Set(uint32_t property_id, const uint8_t* bytes, size_t n);

    // The value read as UTF-16 units up to the first zero unit; an odd last
    // byte becomes the low byte of a final unit. Empty text when the value
    // is empty or memory runs out.
    CString GetString() const;
    // The same into text; false (text empty) when memory runs out.
    bool GetString(CString& text) const;

    // The value as a little-endian FILETIME when it is exactly 8 bytes long,
    // else 0.
    uint64_t GetFileTime() const;

    uint32_t id = 0;
    CJyxBinaryBuffer value;
  };

  class CRecord {
   public:
    CRecord() = default;
    CRecord(const CRecord&) = delete;
    CRecord& operator=(const CRecord&) = delete;
    // Deletes the properties.
    virtual ~CRecord();

    // Deletes every property and empties the array.
    void Clear();

    // The first property whose whole 32-bit identifier equals property_id;
    // null when none. The pointer lives until the record is cleared.
    CProperty* FindProperty(uint32_t property_id) const;

    // Appends property and takes ownership of it (also on failure, when it
    // is deleted). false when property is null or the array cannot grow.
    bool Append(CProperty* property);

    // Number of properties.
    int GetCount() const { return properties.count; }

    // Owned, in the order the record stores them.
    CJyxArray<CProperty*> properties;
  };
};
