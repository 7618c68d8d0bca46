// Extraction and CRC verification of the benchmark backups, each beside
// its limit measured in the same run: the codec alone (zlib/libbz2/libgcrypt
// over the same stored bytes, writing the same files with plain writes) and
// reading the archive file once.

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <gcrypt.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "archive/verifier.h"
#include "bench/bench_data.h"
#include "content/unpacker.h"
#include "foundation/sys/file.h"

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct SOpened {
  CJyxFile file;
  CStorageFile archive;
  CStorageFileMetainformation meta;
  bool Open(const std::string& path) {
    uint32_t base = 0;
    if (!file.OpenRead(Wide(path).c_str()) || !FindStorageTrailer(&file, &base) || !archive.Open(&file, base) ||
        !meta.Read(archive))
      return false;
    archive.SetDefaultMethod(meta.GetMethod());
    archive.SetEncryptSwitch(meta.IsEncrypted());
    return !meta.IsEncrypted() || archive.SetPassword(bench::kPassword);
  }
};

std::string ArchivePath(const bench::SVariant& v) { return bench::DataFolder() + "/" + v.name + ".qbk"; }
std::string Scratch() { return bench::DataFolder() + "/scratch"; }

void Ours(benchmark::State& state, const bench::SVariant* v) {
  SOpened opened;
  if (!opened.Open(ArchivePath(*v))) return state.SkipWithError("cannot open the backup");
  CUnpacker::CExtractOrders orders;
  CUnpacker::SExtractFileInfo order;
  order.source = u"\\";
  order.target = Wide(Scratch()).c_str();
  orders.Add(order);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(Scratch());
    std::filesystem::create_directories(Scratch());
    state.ResumeTiming();
    CUnpacker unpacker;
    if (!unpacker.ExtractAllVolumes(opened.archive, opened.meta, orders)) return state.SkipWithError("extraction failed");
  }
  std::filesystem::remove_all(Scratch());
}

// The stored segments of the volume stream, read before timing.
bool StoredSegments(const bench::SVariant& v, std::vector<std::vector<uint8_t>>& out, uint32_t* logical) {
  SOpened opened;
  if (!opened.Open(ArchivePath(v))) return false;
  const int index = opened.archive.FindStreamIndex(bench::kVolumeStream);
  if (index < 0) return false;
  const CStorageFile::SFullStreamInfo row = opened.archive.GetStreamInfo(index);
  std::vector<uint8_t> stored(row.storedSize);
  uint32_t done = 0, startLogical = 0, startRaw = 0;
  // Puts the cursor at the stream start: no checkpoint was handed out yet.
  if (!opened.archive.SeekToCheckpoint(index, &startLogical, &startRaw)) return false;
  if (!opened.archive.ReadStreamData(index, stored.data(), row.storedSize, &done) || done != row.storedSize) return false;
  std::vector<uint32_t> starts{0};
  for (uint32_t i = 0; i < row.checkpointCount; ++i)
    starts.push_back(opened.archive.GetCheckpointInfo(int(row.firstCheckpoint + i)).raw);
  starts.push_back(row.storedSize);
  for (size_t i = 0; i + 1 < starts.size(); ++i)
    if (starts[i + 1] > starts[i]) out.emplace_back(stored.begin() + starts[i], stored.begin() + starts[i + 1]);
  *logical = row.logicalSize;
  return true;
}

bool Decode(const bench::SVariant& v, gcry_cipher_hd_t cipher, std::vector<uint8_t> segment, uint8_t* out,
            size_t room, size_t* produced) {
  if (v.encrypt && gcry_cipher_decrypt(cipher, segment.data(), segment.size(), nullptr, 0) != 0) return false;
  if (v.compression == 0) {
    if (segment.size() > room) return false;
    std::copy(segment.begin(), segment.end(), out);
    *produced = segment.size();
    return true;
  }
  if (v.compression == 1) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = segment.data();
    z.avail_in = uInt(segment.size());
    z.next_out = out;
    z.avail_out = uInt(room);
    const int rc = inflate(&z, Z_FINISH);
    *produced = z.total_out;
    inflateEnd(&z);
    return rc == Z_STREAM_END;
  }
  unsigned int size = unsigned(room);
  const int rc = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out), &size,
                                            reinterpret_cast<char*>(segment.data()), unsigned(segment.size()), 0, 0);
  *produced = size;
  return rc == BZ_OK;
}

bool WriteFiles(const std::vector<bench::SEntry>& content, const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  for (const bench::SEntry& e : content) {
    const std::string path = Scratch() + "/" + e.path;
    if (e.folder) {
      std::filesystem::create_directories(path);
      continue;
    }
    if (at + e.size > bytes.size()) at = 0;
    CJyxFile file;
    if (!file.Create(Wide(path).c_str()) || !file.Write(bytes.data() + at, e.size) || !file.Close()) return false;
    at += e.size;
  }
  return true;
}

void CodecAlone(benchmark::State& state, const bench::SVariant* v) {
  gcry_check_version(nullptr);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  std::vector<std::vector<uint8_t>> segments;
  uint32_t logical = 0;
  const std::vector<bench::SEntry> content = bench::ReadContent(bench::DataFolder());
  if (content.empty() || !StoredSegments(*v, segments, &logical)) return state.SkipWithError("cannot read the backup");
  std::u16string key16 = bench::kPassword;
  key16.push_back(u'\0');
  std::vector<uint8_t> keySource;
  for (char16_t c : key16) keySource.insert(keySource.end(), {uint8_t(c), uint8_t(c >> 8)});
  uint8_t sha[20];
  gcry_md_hash_buffer(GCRY_MD_SHA1, sha, keySource.data(), keySource.size());
  gcry_cipher_hd_t cipher = nullptr;
  gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_ECB, 0);
  gcry_cipher_setkey(cipher, sha, 16);
  std::vector<uint8_t> decoded(size_t(logical) + 16);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(Scratch());
    std::filesystem::create_directories(Scratch());
    state.ResumeTiming();
    size_t at = 0;
    for (const std::vector<uint8_t>& segment : segments) {
      size_t produced = 0;
      if (!Decode(*v, cipher, segment, decoded.data() + at, decoded.size() - at, &produced)) {
        gcry_cipher_close(cipher);
        return state.SkipWithError("decoding failed");
      }
      at += produced;
    }
    if (!WriteFiles(content, decoded)) break;
  }
  gcry_cipher_close(cipher);
  std::filesystem::remove_all(Scratch());
}

void Verify(benchmark::State& state) {
  SOpened opened;
  if (!opened.Open(ArchivePath(bench::kVariants[1]))) return state.SkipWithError("cannot open the backup");
  for (auto _ : state)
    if (!CStorageFileVerifier::Verify(opened.archive)) return state.SkipWithError("verification failed");
}

void ReadOnce(benchmark::State& state) {
  std::vector<uint8_t> buffer(1 << 20);
  for (auto _ : state) {
    CJyxFile file;
    if (!file.OpenRead(Wide(ArchivePath(bench::kVariants[1])).c_str())) return state.SkipWithError("cannot open");
    uint32_t done = 0;
    uint64_t total = 0;
    while (file.Read(buffer.data(), uint32_t(buffer.size()), &done) && done > 0) total += done;
    benchmark::DoNotOptimize(total);
  }
}

const int kRegistered = [] {
  for (const bench::SVariant& v : bench::kVariants) {
    benchmark::RegisterBenchmark((std::string("Extract/") + v.name).c_str(), Ours, &v)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("CodecAlone/") + v.name).c_str(), CodecAlone, &v)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("Verify/zlib", Verify)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReadFile/zlib", ReadOnce)->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
