// Decoding the component tables.

#include "setup/component_tables.h"

#include "foundation/endian.h"
#include "setup/setup_config.h"
#include "setup/setup_text.h"

namespace {

// Field offsets of a component record.
constexpr size_t kName = 4;
// The fields follow each other: the name's 64 units take 128 bytes from offset 4, which gives 132,
// and the description's 1024 bytes then end at 1156.
constexpr size_t kDescription = 132;
constexpr size_t kMayChange = 1156;
constexpr size_t kCheckedByDefault = 1157;
// The two flags end at 1158, and the two bytes before this offset are not read.
constexpr size_t kLevel = 1160;
constexpr size_t kPackageFile = 1164;
constexpr size_t kIniFile = 1688;
constexpr size_t kRegistryPath = 2208;
constexpr size_t kRegistryValue = 2728;
constexpr size_t kAddress1 = 3248;
// Each address takes 2084 x 2 = 4168 bytes, so this one ends at 11584, exactly where the
// dependency list begins.
constexpr size_t kAddress2 = 7416;
constexpr size_t kPathUnits = 260;
constexpr size_t kAddressUnits = 2084;

// The count at data and whether count records of recordSize bytes follow
// the header of headerSize bytes within size.
bool ReadCount(const uint8_t* data, size_t size, size_t headerSize, size_t recordSize, uint64_t* count) {
  // The header check must come before the subtraction below, which would wrap around for a shorter
  // size. The count itself is the last four bytes of the header.
  if (!data || size < headerSize || recordSize == 0) return false;
  *count = ReadLe32(data + headerSize - 4);
  // Dividing avoids a product that could overflow. With 20 bytes, a 4-byte header and 8-byte
  // records, 16 / 8 allows a count of 2 and refuses 3.
  return *count <= (size - headerSize) / recordSize;
}

std::u16string Text(const uint8_t* record, size_t offset, size_t units) {
  return ReadFixedText(record + offset, units * 2, units);
}

// Does no bounds checks of its own: the caller must have made sure that recordSize bytes are there
// and that they reach past the dependency offset.
SComponentRecord DecodeComponent(const uint8_t* record, size_t recordSize) {
  SComponentRecord component;
  component.Name = Text(record, kName, kComponentNameUnits);
  component.Description = Text(record, kDescription, kComponentDescriptionUnits);
  component.MayChange = record[kMayChange] != 0;
  component.CheckedByDefault = record[kCheckedByDefault] != 0;
  component.Level = int32_t(ReadLe32(record + kLevel));
  component.PackageFile = Text(record, kPackageFile, kPathUnits);
  component.IniFile = Text(record, kIniFile, kPathUnits);
  component.RegistryPath = Text(record, kRegistryPath, kPathUnits);
  component.RegistryValue = Text(record, kRegistryValue, kPathUnits);
  component.Address1 = Text(record, kAddress1, kAddressUnits);
  component.Address2 = Text(record, kAddress2, kAddressUnits);
  // The list ends at its mark or with the record, whichever comes first.
  for (size_t at = kComponentDependenciesOffset; at < recordSize; ++at) {
    // The bytes 3, 7, 255 give the dependencies 3 and 7; whatever follows the mark is ignored.
    if (record[at] == kComponentDependenciesEnd) break;
    component.Dependencies.push_back(record[at]);
  }
  return component;
}

}  // namespace

bool ParseComponentTable(const uint8_t* data, size_t size, std::vector<SComponentRecord>& records) {
  records.clear();
  if (!data || size < 8) return false;
  const uint64_t recordSize = ReadLe32(data);
  // Keeps every fixed offset read by DecodeComponent inside the record, and rules out a zero
  // divisor in ReadCount.
  if (recordSize < kComponentMinRecordSize) return false;
  uint64_t count = 0;
  if (!ReadCount(data, size, 8, size_t(recordSize), &count)) return false;
  // Reserved only after the count was checked against the size, so a damaged count cannot ask for
  // a huge allocation.
  records.reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i)
    records.push_back(DecodeComponent(data + 8 + size_t(i * recordSize), size_t(recordSize)));
  return true;
}

bool ParseScreenTypeNames(const uint8_t* data, size_t size, std::vector<std::u16string>& names) {
  names.clear();
  uint64_t count = 0;
  const size_t nameSize = kScreenTypeNameUnits * 2;
  if (!ReadCount(data, size, 4, nameSize, &count)) return false;
  for (uint64_t i = 0; i < count; ++i)
    names.push_back(ReadFixedText(data + 4 + size_t(i) * nameSize, nameSize, kScreenTypeNameUnits));
  return true;
}

bool ParseScreenSizes(const uint8_t* data, size_t size, std::vector<SScreenSize>& sizes) {
  sizes.clear();
  uint64_t count = 0;
  if (!ReadCount(data, size, 4, 8, &count)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* pair = data + 4 + size_t(i) * 8;
    sizes.push_back(SScreenSize{ReadLe32(pair), ReadLe32(pair + 4)});
  }
  return true;
}

bool ParseSpaceTable(const uint8_t* data, size_t size, std::vector<uint32_t>& values) {
  values.clear();
  uint64_t count = 0;
  if (!ReadCount(data, size, 4, 4, &count)) return false;
  values.reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i) values.push_back(ReadLe32(data + 4 + size_t(i) * 4));
  return true;
}

int FindScreenType(const std::vector<SScreenSize>& sizes, int32_t width, int32_t height) {
  // Must precede the casts: -1 would turn into 4294967295 and could equal a stored size.
  if (width <= 0 || height <= 0) return -1;
  const uint32_t w = uint32_t(width);
  const uint32_t h = uint32_t(height);
  for (size_t i = 0; i < sizes.size(); ++i) {
    const SScreenSize& size = sizes[i];
    // A 320 x 240 screen also matches an entry of 240 x 320.
    if ((size.Width == w && size.Height == h) || (size.Width == h && size.Height == w)) return int(i);
  }
  return -1;
}

// Both limits belong to the smaller unit: 1024 is shown in bytes, 1025 as 1 KB, 1048576 as 1024
// KB, and 1572864 as 1.50 MB.
std::u16string FormatSpaceText(uint64_t total) {
  if (total <= 1024) return FormatText(u"%I64u B", total);
  if (total <= 1048576) return FormatText(u"%I64u KB", total / 1024);
  return FormatText(u"%.2f MB", double(total) / 1048576.0);
}
