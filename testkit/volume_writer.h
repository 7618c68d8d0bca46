#pragma once
// Writes volume streams (tagged records, tags 1 to 19) for tests, byte by
// byte in the device's layout. The record methods return the record position
// that the item index gives for the record: the offset of the first payload
// byte of its tag 16, 7 or 10 record.

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// The 36 bytes of find data of a file entry.
struct SFindData {
  uint32_t attributes = 0x20;
  uint64_t creation = 0x01D1000000000000ull;
  uint64_t lastAccess = 0x01D1000000000001ull;
  uint64_t lastWrite = 0x01D1000000000002ull;
  uint64_t size = 0;  // stored as high and low parts
};
std::vector<uint8_t> FindDataBytes(const SFindData& find);

// One registry value of a key record.
struct SRegValue {
  std::u16string name;
  uint32_t type = 1;
  std::vector<uint8_t> data;
};

class CVolumeWriter {
 public:
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  uint32_t Size() const { return uint32_t(m_bytes.size()); }

  // Primitives, for hand-made and damaged streams.
  void U16(uint16_t value);
  void U32(uint32_t value);
  void Raw(const std::vector<uint8_t>& bytes);
  void Zeros(uint32_t count);
  // u32 count n, n UTF-16LE units, a zero unit.
  void String(const std::u16string& text);

  // Tag 1.
  void End();
  // Tag 14 with its folder path and opaque u32; entries follow until
  // EndDirectory.
  void BeginDirectory(const std::u16string& folder, uint32_t opaque = 0);
  // Tag 15 (an opaque string inside a directory).
  void DirectoryNote(const std::u16string& text);
  // Tag 16: find data, name, present; for a present file (not a directory)
  // its size and data. find.size is replaced by data.size() for files.
  // Returns the position of the payload.
  uint32_t FileEntry(SFindData find, const std::u16string& name, const std::vector<uint8_t>& data,
                     bool present = true);
  // The same with a data size that need not match the bytes given (damage).
  uint32_t FileEntryWithSize(const SFindData& find, const std::u16string& name, uint32_t size,
                             const std::vector<uint8_t>& data);
  // Tag 17.
  void EndDirectory();
  // Tag 18 with the folder, the marker u32 (16 when sound) and a tag 16
  // payload. Returns the position of that payload.
  uint32_t SingleFile(const std::u16string& folder, SFindData find, const std::u16string& name,
                      const std::vector<uint8_t>& data, bool present = true, uint32_t marker = 16);
  // Tag 7. Returns the position of its payload.
  uint32_t VolumeFile(const std::u16string& path, const std::vector<uint8_t>& data, uint32_t complete = 1);
  // The same with a data size that need not match the bytes given (damage).
  uint32_t VolumeFileWithSize(const std::u16string& path, uint32_t size, const std::vector<uint8_t>& data,
                              uint32_t complete = 1);
  // Tag 8 with present set, its class name, one tag 9, 11 and 12 each when
  // opaque is true, the values (tag 10) and tag 13. Returns the positions of
  // the values' payloads.
  std::vector<uint32_t> RegKey(uint32_t root, const std::u16string& subkey, const std::u16string& className,
                               const std::vector<SRegValue>& values, bool opaque = false);
  // Tag 8 with present false.
  void AbsentRegKey(uint32_t root, const std::u16string& subkey);
  // Tag 2 holding one database (tag 3) per name, each with recordCount
  // records (tag 4) of recordSize bytes.
  void DbVolume(const std::u16string& name, const std::vector<std::u16string>& databases, uint32_t recordCount,
                uint32_t recordSize);
  // Tag 3 at top level.
  void Database(const std::u16string& name, uint32_t recordCount, uint32_t recordSize);
  // Tag 19 with size bytes.
  void Blob(uint32_t size);

 private:
  void DatabaseBody(const std::u16string& name, uint32_t recordCount, uint32_t recordSize);

  std::vector<uint8_t> m_bytes;
};

}  // namespace testkit
