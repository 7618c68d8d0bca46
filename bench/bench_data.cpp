// The content list is plain text, one entry a line: "D <path>" or "F <size> <path>".
#include "bench/bench_data.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace bench {

std::string DataFolder() {
  // A variable set to an empty string counts as unset.
  const char* env = std::getenv("QOR_BENCH_DATA");
  return env && *env ? env : "bench-data";
}

std::string ScratchFolder() {
  const char* env = std::getenv("QOR_BENCH_SCRATCH");
  // The fallback follows DataFolder, so moving the data moves the scratch folder too.
  return env && *env ? env : DataFolder() + "/scratch";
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
      // One bad line, even a blank one, drops the whole list, so a caller never works with part of
      // the content.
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
  // Closing flushes the buffer, so a write that fails only then still shows in the stream state
  // returned below.
  out.close();
  return bool(out);
}

namespace {

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(1 << 16), q(1 << 16);
  while (x && y) {
    x.read(p.data(), std::streamsize(p.size()));
    y.read(q.data(), std::streamsize(q.size()));
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
  }
  // The last read comes up short and sets eof along with fail. A file that did not open has fail
  // without eof, so it compares as different, even against another missing file.
  return x.eof() && y.eof();
}

}  // namespace

// An empty list gives true, so callers must rule it out first.
bool SameFiles(const std::string& a, const std::string& b, const std::vector<SEntry>& entries) {
  for (const SEntry& e : entries) {
    const std::string x = a + "/" + e.path, y = b + "/" + e.path;
    if (e.folder ? !std::filesystem::is_directory(x) || !std::filesystem::is_directory(y) : !SameBytes(x, y))
      return false;
  }
  return true;
}

}  // namespace bench
