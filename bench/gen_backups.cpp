// Writes the benchmark inputs into a folder: the same mixed content (many
// small files, a few large ones) as a backup in each variant of
// bench/bench_data.h, the content list, and the plain files in "files/"
// for tools that zip them. Deterministic: the same size gives the same bytes.
//
//   qor_bench_gen <folder> [logical MiB]     (default 256; also $QOR_BENCH_MIB)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "testkit/archive_writer.h"
#include "testkit/backup_builder.h"

namespace {

class CRandom {
 public:
  explicit CRandom(uint32_t seed) : m_x(seed) {}
  uint32_t Next() {
    m_x = m_x * 1664525u + 1013904223u;
    return m_x >> 8;
  }

 private:
  uint32_t m_x;
};

const char* const kWords[] = {"backup", "device", "folder ", "the ", "of ", "and ", "mail\r\n",
                              "contact", "12:30 ", "Calendar", "note ", "Storage", "\t", "data "};

// Kind 0 text, 1 random bytes, 2 structured records (zeros and counters).
std::vector<uint8_t> MakeData(uint32_t size, int kind, CRandom& rng) {
  std::vector<uint8_t> out;
  out.reserve(size);
  while (out.size() < size) {
    if (kind == 0) {
      const char* w = kWords[rng.Next() % (sizeof(kWords) / sizeof(kWords[0]))];
      while (*w && out.size() < size) out.push_back(uint8_t(*w++));
    } else if (kind == 1) {
      out.push_back(uint8_t(rng.Next()));
    } else {
      const uint32_t v = rng.Next() % 64;
      for (int i = 0; i < 16 && out.size() < size; ++i) out.push_back(i < 4 ? uint8_t(v + i) : 0);
    }
  }
  return out;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string Backslashed(std::string s) {
  for (char& c : s) if (c == '/') c = '\\';
  return "\\" + s;
}

// The content plan: half the bytes in four large files, half in small files
// of 512 B to 16 KiB, 200 to a folder.
std::vector<bench::SEntry> Plan(uint64_t total) {
  std::vector<bench::SEntry> out;
  CRandom rng(7);
  out.push_back({true, "Large", 0});
  for (int i = 0; i < 4; ++i) out.push_back({false, "Large/big" + std::to_string(i) + ".bin", uint32_t(total / 8)});
  uint64_t small = 0;
  for (int folder = 0; small < total / 2; ++folder) {
    const std::string dir = "Data/d" + std::to_string(folder);
    out.push_back({true, dir, 0});
    for (int i = 0; i < 200 && small < total / 2; ++i) {
      const uint32_t size = 512 + rng.Next() % (16 * 1024 - 512);
      out.push_back({false, dir + "/f" + std::to_string(i) + ".dat", size});
      small += size;
    }
  }
  return out;
}

std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Fills builder (and, when files is not empty, that folder) with the plan.
void Fill(const std::vector<bench::SEntry>& plan, testkit::CBackupBuilder& b, const std::string& files) {
  CRandom rng(11);
  int index = 0;
  bool open = false;
  for (const bench::SEntry& e : plan) {
    if (e.folder) {
      if (open) b.EndDirectory(bench::kVolumeStream);
      b.BeginDirectory(bench::kVolumeStream, Wide(Backslashed(e.path)));
      open = true;
      if (!files.empty()) std::filesystem::create_directories(files + "/" + e.path);
      continue;
    }
    const std::vector<uint8_t> data = MakeData(e.size, index++ % 3, rng);
    b.AddFile(bench::kVolumeStream, Wide(Name(e.path)), data);
    if (!files.empty()) {
      std::ofstream(files + "/" + e.path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                                 std::streamsize(data.size()));
    }
  }
  if (open) b.EndDirectory(bench::kVolumeStream);
}

bool WriteVariant(const std::string& folder, const bench::SVariant& v, const std::vector<bench::SEntry>& plan,
                  bool withFiles) {
  testkit::CBackupBuilder builder;
  testkit::SStreamOptions options;
  options.compression = testkit::ECompression(v.compression);
  options.encrypt = v.encrypt;
  builder.SetStreamOptions(bench::kVolumeStream, options);
  Fill(plan, builder, withFiles ? folder + "/files" : std::string());
  testkit::CArchiveWriter writer;
  writer.SetPassword(bench::kPassword);
  testkit::SMetainformation meta;
  meta.method = v.compression == 2 ? 1 : v.compression == 1 ? 2 : 0;
  meta.encrypted = v.encrypt;
  builder.AddTo(writer, meta);
  return writer.WriteToFile(folder + "/" + v.name + ".qbk");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: qor_bench_gen <folder> [logical MiB]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const char* env = getenv("QOR_BENCH_MIB");
  const double mib = argc > 2 ? atof(argv[2]) : env ? atof(env) : 256.0;
  if (!(mib > 0 && mib <= 1024)) {
    fprintf(stderr, "qor_bench_gen: size must be above 0 and at most 1024 MiB\n");
    return 2;
  }
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::vector<bench::SEntry> plan = Plan(uint64_t(mib * 1024 * 1024));
  if (!bench::WriteContent(folder, plan)) return 1;
  bool first = true;
  for (const bench::SVariant& v : bench::kVariants) {
    if (!WriteVariant(folder, v, plan, first)) {
      fprintf(stderr, "qor_bench_gen: cannot write %s\n", v.name);
      return 1;
    }
    first = false;
  }
  printf("qor_bench_gen: %zu entries, %.1f MiB logical, in %s\n", plan.size(), mib, folder.c_str());
  return 0;
}
