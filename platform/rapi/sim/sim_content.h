#pragma once
// The bytes of a simulated file: given bytes, a generated pattern, or a copy
// of a host file, optionally ending with the completion marker. Fixtures
// write files from it, and the device's backup program writes its backup
// block by block from it.

#include <cstdint>
#include <string>

struct SSimContent {
  enum class EKind { Bytes, Pattern, HostFile };
  EKind kind = EKind::Pattern;
  std::string bytes;          // Bytes: the content
  uint64_t size = 0;          // Pattern: the length
  uint32_t seed = 0;          // Pattern: another seed gives other bytes at every offset
  std::u16string hostSource;  // HostFile: the file copied
  bool marker = false;        // the last 36 bytes are the completion marker (Pattern only)
};

// The largest file a fixture or a device program may make: the simulator
// writes real host files, and no test needs more.
inline constexpr uint64_t kSimMaxContentSize = 256ull * 1024 * 1024;

// Checks the content and gives its length: false (with a message) for a
// pattern too large, a marker on a pattern shorter than the marker, or a host
// file that cannot be read.
bool SimContentSize(const SSimContent& content, uint64_t* size, std::string* error);

// Fills out with count bytes of the content from offset; the caller keeps
// offset + count within SimContentSize. False when a host file cannot be read.
bool SimContentBytes(const SSimContent& content, uint64_t offset, uint8_t* out, uint32_t count);
