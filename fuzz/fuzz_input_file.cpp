#include "fuzz/fuzz_input_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzz {
namespace {

std::string InputFolder() {
  if (std::filesystem::is_directory("/dev/shm")) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

}  // namespace

std::u16string WriteInputFile(const uint8_t* data, size_t size) {
  static const std::string path = InputFolder() + "/qor_fuzz_" + std::to_string(getpid()) + ".bin";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  // The path is plain ASCII, so widening byte by byte is exact.
  return std::u16string(path.begin(), path.end());
}

}  // namespace fuzz
