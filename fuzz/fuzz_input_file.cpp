/*
 * Gives a fuzz process its input file and scratch folders on disk, both below the folder
 * InputFolder picks. The input path is fixed on first use and each call overwrites the file;
 * scratch folders are made once per prefix and kept in a map that the exit handler walks to delete
 * them.
 */
#include "fuzz/fuzz_input_file.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

namespace fuzz {
namespace {

namespace fs = std::filesystem;

std::string InputFolder() {
  if (fs::is_directory("/dev/shm")) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

void RemoveStaleFolders(const fs::path& root, const std::string& prefix) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(root, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    // Signal 0 only probes: ESRCH means the process is gone, while EPERM means it runs under
    // another user, so its folder stays.
    if (pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
  }
}

std::map<std::string, std::string>& Folders() {
  static std::map<std::string, std::string> folders;
  return folders;
}

}  // namespace

std::u16string WriteInputFile(const uint8_t* data, size_t size) {
  static const std::string path = InputFolder() + "/qor_fuzz_" + std::to_string(getpid()) + ".bin";
  FILE* file = std::fopen(path.c_str(), "wb");
  // Buffered bytes may fail to reach the file only at fclose, so its result counts too.
  if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  // The path is plain ASCII, so widening byte by byte is exact.
  return std::u16string(path.begin(), path.end());
}

const std::string& ScratchFolder(const char* prefix) {
  auto found = Folders().find(prefix);
  if (found != Folders().end()) return found->second;
  const fs::path root = InputFolder();
  RemoveStaleFolders(root, prefix);
  const std::string path = (root / (prefix + std::to_string(getpid()))).string();
  std::error_code ec;
  // The sweep spares this live process's own id, so a leftover under a reused id goes here;
  // create_directories returns false for an existing folder.
  fs::remove_all(path, ec);
  if (!fs::create_directories(path, ec)) {
    std::fprintf(stderr, "fuzz: cannot make %s\n", path.c_str());
    std::abort();
  }
  // Registered once, after the map is built, so the handler runs before the map is destroyed.
  if (Folders().empty()) {
    std::atexit([] {
      std::error_code ignored;
      for (const auto& [name, folder] : Folders()) fs::remove_all(folder, ignored);
    });
  }
  return Folders().emplace(prefix, path).first->second;
}

}  // namespace fuzz
