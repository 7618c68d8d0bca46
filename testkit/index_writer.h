#pragma once
// Writes item index streams and storage-card lists for tests, in the
// device's layout. Tags are four ASCII characters in file order.

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

class CIndexWriter {
 public:
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

  // Primitives, for hand-made and damaged streams.
  void U32(uint32_t value);
  void Tag(const char (&text)[5]);
  void String(const std::u16string& text);
  void Raw(const std::vector<uint8_t>& bytes);

  // "LiBG": item records carry no position.
  void BeginLiBG();
  // "LiB2", then "LhdI" 1 <positions> when headerRecord, then "LhdE". Item
  // records carry positions when positions is true (and the record written).
  void BeginLiB2(bool positions, bool headerRecord = true);
  // One "LhdI" id value record (for unknown ids).
  void HeaderRecord(uint32_t id, uint32_t value);
  // Whether the following item records are written with a position.
  void SetPositions(bool positions) { m_positions = positions; }
  bool HasPositions() const { return m_positions; }

  // "LiIT", the type and (when positions are on) the position; the payload
  // follows from the caller.
  void ItemHead(uint32_t type, uint32_t position);

  void Folder(const std::u16string& path, uint32_t position = 0);                             // 258
  void File(const std::u16string& name, const std::vector<uint8_t>& findData, uint32_t position = 0);  // 259
  void ParentPath(const std::u16string& path);                                                // 260
  void RegFolder(uint32_t root, const std::u16string& subkey, uint32_t position = 0);         // 261
  void RegKey(const std::u16string& name, uint32_t position = 0);                             // 262
  void RegValue(const std::u16string& name, uint32_t position = 0);                           // 263
  void Volume(const std::u16string& path, uint32_t size, uint32_t position = 0);              // 264
  // 265, 266 (or any type) with one string.
  void StringItem(uint32_t type, const std::u16string& text);
  // A type without payload.
  void EmptyItem(uint32_t type);
  // "LiEN".
  void End();

 private:
  std::vector<uint8_t> m_bytes;
  bool m_positions = false;
};

// The storage-card list: "FLCR" records.
class CCardListWriter {
 public:
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  void Begin();  // kind 1
  void Card(const std::u16string& name, uint32_t volumeStreamId, uint32_t indexStreamId);  // kind 2
  void End();    // kind 3
  // A record of any kind without body, or any tag.
  void Record(uint32_t kind);
  void RawTag(const char (&text)[5]);

 private:
  std::vector<uint8_t> m_bytes;
};

}  // namespace testkit
