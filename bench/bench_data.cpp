// The content list is plain text, one entry a line: "D <path>" or "F <size> <path>".
#include "bench/bench_data.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bench {

std::string DataFolder() {
  const char* env = std::getenv("QOR_BENCH_DATA");
  return env && *env ? env : "bench-data";
}

std::vector<SEntry> ReadContent(const std::string& folder) {
  std::ifstream in(folder + "/content.txt");
  std::vector<SEntry> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    SEntry e;
    fields >> kind;
    if (kind == "D") {
      e.folder = true;
    } else if (kind != "F" || !(fields >> e.size)) {
      return {};
    }
    fields >> e.path;
    if (e.path.empty()) return {};
    out.push_back(e);
  }
  return out;
}

bool WriteContent(const std::string& folder, const std::vector<SEntry>& entries) {
  std::ofstream out(folder + "/content.txt", std::ios::trunc);
  for (const SEntry& e : entries) {
    if (e.folder) out << "D " << e.path << '\n';
    else out << "F " << e.size << ' ' << e.path << '\n';
  }
  out.close();
  return bool(out);
}

}  // namespace bench
