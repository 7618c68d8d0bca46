#pragma once
// The component tables of a build with optional components (all
// little-endian, read from the program's own resources and still checked
// against their sizes, so that a damaged build fails cleanly):
//   FILE 126  uint32 record size R, uint32 count N, N records of R bytes
//   FILE 127  uint32 count T, T screen-type names of 32 UTF-16 units
//   FILE 128  uint32 count, that many uint32: component i needs the T
//             values from i x T on (bytes on screen type 0 ... T-1)
//   FILE 132  uint32 count, that many {uint32 width, uint32 height}

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The record layout of FILE 126.
inline constexpr size_t kComponentDependenciesOffset = 11584;
// The smallest record: room for the end mark of the dependency list.
inline constexpr size_t kComponentMinRecordSize = kComponentDependenciesOffset + 1;
inline constexpr uint8_t kComponentDependenciesEnd = 255;
inline constexpr size_t kComponentNameUnits = 64;
inline constexpr size_t kComponentDescriptionUnits = 512;
inline constexpr size_t kScreenTypeNameUnits = 32;

struct SComponentRecord {
  std::u16string Name;
  std::u16string Description;
  bool MayChange = false;
  bool CheckedByDefault = false;
  int32_t Level = 0;  // 0: top of the tree
  std::u16string PackageFile;
  std::u16string IniFile;
  std::u16string RegistryPath;   // "HKLM\key" and so on
  std::u16string RegistryValue;
  std::u16string Address1;       // download of the package
  std::u16string Address2;       // download of its ini file
  // Indices of the components this one needs, in table order, up to the
  // end mark 255 or the end of the record.
  std::vector<uint8_t> Dependencies;
};

// Decodes FILE 126 into records (replaced). False, with records empty,
// when the header is cut, the record size is below
// kComponentMinRecordSize, or the count names more records than the bytes
// hold (trailing bytes are allowed).
bool ParseComponentTable(const uint8_t* data, size_t size, std::vector<SComponentRecord>& records);

// Decodes FILE 127 into names (replaced); false, with names empty, when
// the count names more names than the bytes hold.
bool ParseScreenTypeNames(const uint8_t* data, size_t size, std::vector<std::u16string>& names);

struct SScreenSize {
  uint32_t Width = 0;
  uint32_t Height = 0;
};

// Decodes FILE 132 into sizes (replaced); false, with sizes empty, when
// the count names more pairs than the bytes hold.
bool ParseScreenSizes(const uint8_t* data, size_t size, std::vector<SScreenSize>& sizes);

// Decodes FILE 128 into values (replaced); false, with values empty, when
// the count names more values than the bytes hold.
bool ParseSpaceTable(const uint8_t* data, size_t size, std::vector<uint32_t>& values);

// The first screen type whose size equals width x height in either
// orientation; -1 when none does or the size is not positive.
int FindScreenType(const std::vector<SScreenSize>& sizes, int32_t width, int32_t height);

// The size line's text for total bytes: up to 1024 "%u B", up to 1048576
// "%u KB" (whole kilobytes, rounded down), above that "%.2f MB".
std::u16string FormatSpaceText(uint64_t total);
