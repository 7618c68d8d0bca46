// Writes the sample backup that tools/viewer opens: what a handheld's owner
// would find in a real one (testkit/showcase_backup.h).
// Usage: viewer_sample_backup OUTPUT_FILE

#include <cstdio>
#include <fstream>

#include "testkit/showcase_backup.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: viewer_sample_backup OUTPUT_FILE\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = testkit::BuildShowcaseBackup();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "viewer_sample_backup: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
