// Extraction and CRC verification of the benchmark backups, each beside
// its limit measured in the same run: the codec alone (zlib/libbz2/libgcrypt
// over the same stored bytes on one thread, writing the same files with
// plain writes), unzip and bsdtar on the same files zipped at the same
// deflate level, lbzip2 with our thread count on the same files as a
// multi-stream .tar.bz2 unpacked by tar, our own extraction on one thread,
// reading the archive file once; and the peak resident memory that one
// extraction adds to the process. Our extractions use the decoding threads
// the machine gives them (the counter decode_threads says how many).

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <gcrypt.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/metainformation.h"
#include "archive/segment_pipeline.h"
#include "archive/storage_file.h"
#include "archive/verifier.h"
#include "bench/bench_data.h"
#include "content/extract/unpacker.h"
#include "foundation/sys/cpu.h"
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
std::string Scratch() { return bench::ScratchFolder(); }

// The scratch folder holds exactly the bytes the generator wrote to "files".
bool SameAsOriginals() {
  const std::string folder = bench::DataFolder();
  const std::vector<bench::SEntry> content = bench::ReadContent(folder);
  return !content.empty() && bench::SameFiles(Scratch(), folder + "/files", content);
}

// Everything in the backup to the scratch folder.
void OrderAll(CUnpacker::CExtractOrders& orders) {
  CUnpacker::SExtractFileInfo order;
  order.source = u"\\";
  order.target = Wide(Scratch()).c_str();
  orders.Add(order);
}

// The workers our extraction of v starts by itself (0: on the reader).
uint32_t DecodeThreads(const bench::SVariant& v) {
  SOpened opened;
  SSegmentPlan plan;
  if (!opened.Open(ArchivePath(v))) return 0;
  const int index = opened.archive.FindStreamIndex(bench::kVolumeStream);
  if (!opened.archive.PlanSegments(index, v.encrypt, plan)) return 0;
  const ESegmentCodec codec = v.compression == 1   ? ESegmentCodec::Zlib
                              : v.compression == 2 ? ESegmentCodec::Bzip2
                                                   : ESegmentCodec::None;
  if (codec == ESegmentCodec::None && !v.encrypt) return 0;
  return CSegmentPipeline::AutomaticWorkers(codec, plan, JyxGetUsableProcessorCount());
}

// Extraction by our code. threads: as CStorageFile::SetDecodeThreads (0:
// the machine decides); kFiltersOnly: through the stream filters alone, as
// before whole segments (the reference the others are checked against).
constexpr uint32_t kFiltersOnly = 0xFFFFFFFFu;

void Ours(benchmark::State& state, const bench::SVariant* v, uint32_t threads) {
  SOpened opened;
  if (!opened.Open(ArchivePath(*v))) return state.SkipWithError("cannot open the backup");
  opened.archive.SetDecodeThreads(threads == kFiltersOnly ? 1 : threads);
  opened.archive.SetWholeSegmentDecoding(threads != kFiltersOnly);
  CUnpacker::CExtractOrders orders;
  OrderAll(orders);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(Scratch());
    std::filesystem::create_directories(Scratch());
    state.ResumeTiming();
    CUnpacker unpacker;
    if (!unpacker.ExtractAllVolumes(opened.archive, opened.meta, orders)) return state.SkipWithError("extraction failed");
  }
  if (!SameAsOriginals()) return state.SkipWithError("extracted files differ from the originals");
  std::filesystem::remove_all(Scratch());
  state.counters["decode_threads"] = threads == 0 ? DecodeThreads(*v) : threads == 1 || threads == kFiltersOnly ? 0 : threads;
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

// Decodes one stored segment into out; plain is room for the decrypted
// segment (encrypted variants only).
bool Decode(const bench::SVariant& v, gcry_cipher_hd_t cipher, const std::vector<uint8_t>& stored,
            std::vector<uint8_t>& plain, uint8_t* out, size_t room, size_t* produced) {
  const std::vector<uint8_t>* source = &stored;
  if (v.encrypt) {
    plain.resize(stored.size());
    if (gcry_cipher_decrypt(cipher, plain.data(), plain.size(), stored.data(), stored.size()) != 0) return false;
    source = &plain;
  }
  const std::vector<uint8_t>& segment = *source;
  if (v.compression == 0) {
    if (segment.size() > room) return false;
    std::copy(segment.begin(), segment.end(), out);
    *produced = segment.size();
    return true;
  }
  if (v.compression == 1) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<uint8_t*>(segment.data());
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
                                            const_cast<char*>(reinterpret_cast<const char*>(segment.data())),
                                            unsigned(segment.size()), 0, 0);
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
  std::vector<uint8_t> decoded(size_t(logical) + 16), plain;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(Scratch());
    std::filesystem::create_directories(Scratch());
    state.ResumeTiming();
    size_t at = 0;
    for (const std::vector<uint8_t>& segment : segments) {
      size_t produced = 0;
      if (!Decode(*v, cipher, segment, plain, decoded.data() + at, decoded.size() - at, &produced)) {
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

// A tool that extracts an archive of the plain files made by
// bench/make_zip.py ("files.zip", "files.tar.bz2") into the scratch folder:
// {archive}, {folder} and {threads} in command are replaced; threads is our
// bzip2 extraction's count (at least one).
void ExternalUnpack(benchmark::State& state, const char* archive, const char* command) {
  const std::string input = bench::DataFolder() + "/" + archive;
  if (!std::filesystem::exists(input)) return state.SkipWithError("no input: run bench/make_zip.py");
  const uint32_t ours = DecodeThreads(bench::kVariants[2]);
  std::ostringstream line;
  for (const char* c = command; *c; ++c) {
    if (std::strncmp(c, "{archive}", 9) == 0) {
      line << '\'' << input << '\'';
      c += 8;
    } else if (std::strncmp(c, "{folder}", 8) == 0) {
      line << '\'' << Scratch() << '\'';
      c += 7;
    } else if (std::strncmp(c, "{threads}", 9) == 0) {
      line << (ours ? ours : 1);
      c += 8;
    } else {
      line << *c;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(Scratch());
    std::filesystem::create_directories(Scratch());
    state.ResumeTiming();
    if (std::system(line.str().c_str()) != 0) return state.SkipWithError("the tool failed");
  }
  if (!SameAsOriginals()) return state.SkipWithError("the tool's files differ from the originals");
  std::filesystem::remove_all(Scratch());
  state.counters["decode_threads"] = double(ours ? ours : 1);
}

bool HasTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// One field of /proc/self/status in KiB; -1 when it cannot be read.
long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
  return -1;
}

// Peak resident memory of one extraction above the resident memory of the
// process before it (archive open, nothing extracted yet): the high-water
// mark is reset to the current size first. Run in a fresh process, so that
// no heap left by other benchmarks hides what the extraction takes.
// Prints the KiB; 1 on failure.
int PeakMemoryMain(const char* variant) {
  const bench::SVariant* v = nullptr;
  for (const bench::SVariant& candidate : bench::kVariants)
    if (std::string(candidate.name) == variant) v = &candidate;
  SOpened opened;
  if (!v || !opened.Open(ArchivePath(*v))) return 1;
  CUnpacker::CExtractOrders orders;
  OrderAll(orders);
  std::filesystem::remove_all(Scratch());
  std::filesystem::create_directories(Scratch());
  const bool reset = bool(std::ofstream("/proc/self/clear_refs") << "5");
  const long baseline = StatusKiB("VmRSS");
  CUnpacker unpacker;
  const bool ok = reset && baseline >= 0 && unpacker.ExtractAllVolumes(opened.archive, opened.meta, orders);
  const long peak = StatusKiB("VmHWM");
  std::filesystem::remove_all(Scratch());
  if (!ok || peak < 0) return 1;
  printf("%ld\n", peak - baseline);
  return 0;
}

void PeakMemory(benchmark::State& state, const bench::SVariant* v) {
  std::string line = "'";
  line.append(std::filesystem::read_symlink("/proc/self/exe").string()).append("' --peak-memory ").append(v->name);
  long above = -1;
  for (auto _ : state) {
    FILE* child = popen(line.c_str(), "r");
    if (!child || fscanf(child, "%ld", &above) != 1) above = -1;
    if ((child && pclose(child) != 0) || above < 0) return state.SkipWithError("the measuring process failed");
  }
  state.counters["peak_above_baseline_kib"] = double(above);
}

const int kRegistered = [] {
  for (const bench::SVariant& v : bench::kVariants) {
    benchmark::RegisterBenchmark((std::string("Extract/") + v.name).c_str(), Ours, &v, 0u)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("ExtractOneThread/") + v.name).c_str(), Ours, &v, 1u)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    if (v.compression == 1 && !v.encrypt)
      benchmark::RegisterBenchmark((std::string("ExtractFilters/") + v.name).c_str(), Ours, &v, kFiltersOnly)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("CodecAlone/") + v.name).c_str(), CodecAlone, &v)
        ->Unit(benchmark::kMillisecond);
  }
  if (HasTool("unzip"))
    benchmark::RegisterBenchmark("Unzip/zlib", ExternalUnpack, "files.zip", "unzip -qq -o {archive} -d {folder}")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  if (HasTool("bsdtar"))
    benchmark::RegisterBenchmark("Bsdtar/zlib", ExternalUnpack, "files.zip", "bsdtar -xf {archive} -C {folder}")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  if (HasTool("lbzip2") && HasTool("tar"))
    benchmark::RegisterBenchmark("Lbzip2/bzip2", ExternalUnpack, "files.tar.bz2",
                                 "lbzip2 -d -n {threads} -c {archive} | tar -x -C {folder}")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  for (const bench::SVariant& v : bench::kVariants)
    benchmark::RegisterBenchmark((std::string("PeakMemory/") + v.name).c_str(), PeakMemory, &v)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  benchmark::RegisterBenchmark("Verify/zlib", Verify)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReadFile/zlib", ReadOnce)->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--peak-memory") return PeakMemoryMain(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
