#pragma once
// What the backup generator and the benchmarks agree on: the variants of
// the benchmark backup, where they lie and the list of what they hold.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct SVariant {
  const char* name;         // file stem: "<name>.qbk"
  int compression;          // 0 none, 1 zlib, 2 bzip2 (testkit::ECompression order)
  bool encrypt;
};

inline constexpr SVariant kVariants[] = {
    {"none", 0, false}, {"zlib", 1, false}, {"bzip2", 2, false}, {"zlib-aes", 1, true}};
inline constexpr const char16_t* kPassword = u"bench";
inline constexpr uint32_t kVolumeStream = 2;

// One entry of the content, in record order: a folder (size unused) or a file.
struct SEntry {
  bool folder = false;
  std::string path;  // below the backup root, '/' separated
  uint32_t size = 0;
};

// Folder of the inputs: $QOR_BENCH_DATA, else "bench-data" in the working folder.
std::string DataFolder();
// Folder the extractions write to (emptied before each): $QOR_BENCH_SCRATCH,
// else "scratch" in the data folder.
std::string ScratchFolder();
// Reads "<folder>/content.txt"; empty when it is missing or damaged.
std::vector<SEntry> ReadContent(const std::string& folder);
// Writes the list; false when it cannot be written whole.
bool WriteContent(const std::string& folder, const std::vector<SEntry>& entries);
// True when every entry exists below both folders and each file has the
// same bytes in both: proof that an extraction wrote what it should.
bool SameFiles(const std::string& a, const std::string& b, const std::vector<SEntry>& entries);

}  // namespace bench
