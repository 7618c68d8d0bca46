#pragma once
// Writes CEDB volume images for tests, from the layout of the format:
// u16 0x0400 at 0, "EKIM" at 8, the directory slot table at 0x1000, and
// objects {u32 size | type << 24, u32, u32 stored id, data} at 0x5000 + the
// relative offsets that directory block entries name.
//
// Records are written in stored, chunk-compressed or split-text coding.
// After Build the layout accessors give the offset of every object and
// directory block, so that tests can damage any field of the image.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// One property: the id in the Windows CE layout (value type in the low 16
// bits) and its value bytes (the count of counted types is written by the
// builder).
struct SCeDbValue {
  uint32_t id = 0;
  std::vector<uint8_t> bytes;
};

enum class ECeDbCoding { kCompressed = 0, kSplitText = 1, kStored = 2 };
enum class ECeDbPart { kRaw, kCompressed, kEmpty };

// How the values of a record are coded.
struct SCeDbCoding {
  ECeDbCoding coding = ECeDbCoding::kStored;
  ECeDbPart low = ECeDbPart::kRaw;   // split text: the part of low bytes
  ECeDbPart high = ECeDbPart::kRaw;  // split text: the part of high bytes
};

class CCeDbBuilder {
 public:
  static constexpr uint32_t kBase = 0x5000;
  static constexpr uint32_t kSlotTable = 0x1000;

  // Adds a database object (356 bytes of data, the name at data offset 8).
  // Returns the object index.
  int AddDatabase(const std::u16string& name, uint32_t stored_id);
  // Adds a record of the database object db. Returns the object index.
  int AddRecord(int db, const std::vector<SCeDbValue>& values, const SCeDbCoding& coding, uint32_t stored_id);
  // Adds an object of any type word and data. Returns the object index.
  int AddObject(uint32_t type_word, const std::vector<uint8_t>& data, uint32_t stored_id);
  // Bits 28-31 of the object's directory entry (they become bits 24-27 of
  // its identifier).
  void SetEntryTopBits(int object, uint32_t nibble);
  // Directory entries per directory block (several blocks when exceeded).
  void SetEntriesPerBlock(size_t n) { m_entriesPerBlock = n; }

  // The image; the layout accessors below describe the last one built.
  std::vector<uint8_t> Build();
  uint32_t ObjectOffset(int object) const { return m_objectOffsets[size_t(object)]; }
  uint32_t Identifier(int object) const;
  size_t DirectoryBlockCount() const { return m_blockOffsets.size(); }
  uint32_t DirectoryBlockOffset(size_t block) const { return m_blockOffsets[block]; }
  // Offset of the first entry of object's directory entry in the image.
  uint32_t EntryOffset(int object) const { return m_entryOffsets[size_t(object)]; }

  // The decoded value stream of values: each value laid out by its type,
  // padded by (n + k) AND 3 bytes (k 0 for fixed, 2 for counted types).
  static std::vector<uint8_t> EncodeValues(const std::vector<SCeDbValue>& values);
  // Chunked coding of elements (at most chunk_elements per chunk, which must
  // not exceed 4096); low_bits fills the unused bits 0-9 of the header.
  static std::vector<uint8_t> EncodeChunks(const std::vector<uint8_t>& elements, size_t chunk_elements = 4096,
                                           uint32_t low_bits = 0);
  // Split-text coding of a value stream.
  static std::vector<uint8_t> EncodeSplitText(const std::vector<uint8_t>& stream, ECeDbPart low, ECeDbPart high);
  // Record object data: database stored id, L | coding << 14, S, the ids
  // (bit 8 on the last), the coded bytes.
  static std::vector<uint8_t> RecordData(uint32_t database_stored_id, const std::vector<uint32_t>& ids,
                                         size_t decoded_length, ECeDbCoding coding,
                                         const std::vector<uint8_t>& coded);

 private:
  struct SObject {
    uint32_t type_word;
    std::vector<uint8_t> data;
    uint32_t stored_id;
    uint32_t top_bits;
  };
  std::vector<SObject> m_objects;
  size_t m_entriesPerBlock = 64;
  std::vector<uint32_t> m_objectOffsets;
  std::vector<uint32_t> m_entryOffsets;
  std::vector<uint32_t> m_blockOffsets;
};

}  // namespace testkit
