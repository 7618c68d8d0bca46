/*
 * Writes a byte stream of tagged entries, in which a 32-bit number opens each entry and its fields
 * follow in little-endian order. The methods append to one shared buffer, so the order of calls is
 * the order of the stream, and the caller has to pair BeginDirectory with EndDirectory and finish
 * with End. Methods that return a position give the place of an entry's first field after its tag
 * or header, so that a test can find the entry again. Some variants take a size apart from the
 * data, to write entries whose length is untrue.
 */
#include "testkit/volume_writer.h"

#include "foundation/endian.h"

namespace testkit {
namespace {

constexpr uint32_t kDirectoryBit = 0x10;

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t b[4];
  WriteLe32(b, value);
  out.insert(out.end(), b, b + 4);
}

void Put64(std::vector<uint8_t>& out, uint64_t value) {
  Put32(out, uint32_t(value));
  Put32(out, uint32_t(value >> 32));
}

}  // namespace

// Gives 36 bytes. The times are written low half first, but the size has its high half first, as
// in the Windows find data structure.
std::vector<uint8_t> FindDataBytes(const SFindData& find) {
  std::vector<uint8_t> out;
  Put32(out, find.attributes);
  Put64(out, find.creation);
  Put64(out, find.lastAccess);
  Put64(out, find.lastWrite);
  Put32(out, uint32_t(find.size >> 32));
  Put32(out, uint32_t(find.size));
  return out;
}

void CVolumeWriter::U16(uint16_t value) {
  m_bytes.push_back(uint8_t(value));
  m_bytes.push_back(uint8_t(value >> 8));
}

void CVolumeWriter::U32(uint32_t value) { Put32(m_bytes, value); }

void CVolumeWriter::Raw(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

void CVolumeWriter::Zeros(uint32_t count) { m_bytes.insert(m_bytes.end(), count, 0); }

// The count in front is in UTF-16 units and leaves out the closing zero: "ab" takes 4 + 4 + 2 = 10
// bytes.
void CVolumeWriter::String(const std::u16string& text) {
  U32(uint32_t(text.size()));
  for (char16_t c : text) U16(uint16_t(c));
  U16(0);
}

void CVolumeWriter::End() { U32(1); }

void CVolumeWriter::BeginDirectory(const std::u16string& folder, uint32_t opaque) {
  U32(14);
  String(folder);
  U32(opaque);
}

void CVolumeWriter::DirectoryNote(const std::u16string& text) {
  U32(15);
  String(text);
}

uint32_t CVolumeWriter::FileEntry(SFindData find, const std::u16string& name, const std::vector<uint8_t>& data,
                                  bool present) {
  U32(16);
  const uint32_t position = Size();
  const bool directory = (find.attributes & kDirectoryBit) != 0;
  // For a file the size follows the data, whatever the caller put in find. A directory keeps its
  // size field.
  if (!directory) find.size = data.size();
  Raw(FindDataBytes(find));
  String(name);
  U32(present ? 1 : 0);
  // Data follows for a file that is present. An absent file still shows its size in the find data,
  // and a directory has neither length nor bytes.
  if (present && !directory) {
    U32(uint32_t(data.size()));
    Raw(data);
  }
  return position;
}

// Writes find and size as given, so both may differ from the data; FileEntry keeps them equal.
uint32_t CVolumeWriter::FileEntryWithSize(const SFindData& find, const std::u16string& name, uint32_t size,
                                          const std::vector<uint8_t>& data) {
  U32(16);
  const uint32_t position = Size();
  Raw(FindDataBytes(find));
  String(name);
  U32(1);
  U32(size);
  Raw(data);
  return position;
}

void CVolumeWriter::EndDirectory() { U32(17); }

// Like FileEntry, but the entry brings its own folder and a marker and needs no surrounding
// directory. The position is that of the find data, after both.
uint32_t CVolumeWriter::SingleFile(const std::u16string& folder, SFindData find, const std::u16string& name,
                                   const std::vector<uint8_t>& data, bool present, uint32_t marker) {
  U32(18);
  String(folder);
  U32(marker);
  const uint32_t position = Size();
  const bool directory = (find.attributes & kDirectoryBit) != 0;
  if (!directory) find.size = data.size();
  Raw(FindDataBytes(find));
  String(name);
  U32(present ? 1 : 0);
  if (present && !directory) {
    U32(uint32_t(data.size()));
    Raw(data);
  }
  return position;
}

uint32_t CVolumeWriter::VolumeFile(const std::u16string& path, const std::vector<uint8_t>& data, uint32_t complete) {
  return VolumeFileWithSize(path, uint32_t(data.size()), data, complete);
}

uint32_t CVolumeWriter::VolumeFileWithSize(const std::u16string& path, uint32_t size,
                                           const std::vector<uint8_t>& data, uint32_t complete) {
  U32(7);
  // Points at the path, right after the tag.
  const uint32_t position = Size();
  String(path);
  U32(size);
  Raw(data);
  U32(complete);
  return position;
}

// Returns one position for each value, in the order given, pointing at the length of its name. A
// key without values gives an empty list but still gets its end tag 13.
std::vector<uint32_t> CVolumeWriter::RegKey(uint32_t root, const std::u16string& subkey,
                                            const std::u16string& className, const std::vector<SRegValue>& values,
                                            bool opaque) {
  std::vector<uint32_t> positions;
  U32(8);
  U32(root);
  String(subkey);
  U32(1);
  String(className);
  // Adds entries with tags 9, 11 and 12 ahead of the values; the last has two strings. They get no
  // position in the result.
  if (opaque) {
    U32(9);
    String(u"nine");
    U32(11);
    String(u"eleven");
    U32(12);
    String(u"twelve-a");
    String(u"twelve-b");
  }
  for (const SRegValue& value : values) {
    U32(10);
    positions.push_back(Size());
    String(value.name);
    U32(value.type);
    U32(uint32_t(value.data.size()));
    Raw(value.data);
  }
  U32(13);
  return positions;
}

// The 0 stands where RegKey writes 1, and the entry ends there: no class name, no values and no
// end tag 13.
void CVolumeWriter::AbsentRegKey(uint32_t root, const std::u16string& subkey) {
  U32(8);
  U32(root);
  String(subkey);
  U32(0);
}

// Shared by DbVolume and Database, which write the tag 3 before it.
void CVolumeWriter::DatabaseBody(const std::u16string& name, uint32_t recordCount, uint32_t recordSize) {
  U32(0x33333333);
  String(name);
  U32(0x44444444);
  Zeros(120);
  for (uint32_t i = 0; i < recordCount; ++i) {
    U32(4);
    U32(i);
    U16(uint16_t(i));
    U32(recordSize);
    // Each record is filled with the low byte of its index, so mixed-up records show; the pattern
    // repeats after 256 records.
    m_bytes.insert(m_bytes.end(), recordSize, uint8_t(i));
  }
  U32(5);
}

// Wraps the databases between tags 2 and 6, each with the same number and size of records.
// Database writes one without this frame.
void CVolumeWriter::DbVolume(const std::u16string& name, const std::vector<std::u16string>& databases,
                             uint32_t recordCount, uint32_t recordSize) {
  U32(2);
  Zeros(16);
  String(name);
  for (const std::u16string& database : databases) {
    U32(3);
    DatabaseBody(database, recordCount, recordSize);
  }
  U32(6);
}

void CVolumeWriter::Database(const std::u16string& name, uint32_t recordCount, uint32_t recordSize) {
  U32(3);
  DatabaseBody(name, recordCount, recordSize);
}

void CVolumeWriter::Blob(uint32_t size) {
  U32(19);
  U32(size);
  // A fixed filler byte, so that the content is the same on each run.
  m_bytes.insert(m_bytes.end(), size, 0xB7);
}

}  // namespace testkit
