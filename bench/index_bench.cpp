// Loading of item indexes: records per second over a large index, and one
// folder of many files against the same files spread over many folders.
// Sizes: $QOR_BENCH_INDEX_RECORDS (default 1000000), $QOR_BENCH_FOLDER_FILES
// (default 100000).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/index/items_list.h"
#include "testkit/index_writer.h"
#include "testkit/memory_stream.h"

namespace {

uint32_t EnvCount(const char* name, uint32_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? uint32_t(std::strtoul(v, nullptr, 10)) : fallback;
}

// files spread evenly over folders, every file 1 KiB in the find data.
std::vector<uint8_t> Index(uint32_t folders, uint32_t files) {
  testkit::CIndexWriter w;
  w.BeginLiB2(true);
  std::vector<uint8_t> find(36, 0);
  find[32] = 4;  // low size byte 1: 1024 bytes
  uint32_t position = 16;
  for (uint32_t f = 0; f < folders; ++f) {
    const std::string folder = "\\Data\\d" + std::to_string(f);
    w.Folder(std::u16string(folder.begin(), folder.end()), position++);
    for (uint32_t i = f; i < files; i += folders) {
      const std::string name = "file" + std::to_string(i) + ".dat";
      w.File(std::u16string(name.begin(), name.end()), find, position++);
    }
  }
  w.End();
  return w.Bytes();
}

// warm: one untimed load first into the list that the timed loads then
// reuse (as the viewer reuses its document's list), so that they run on
// memory the process already has; without it the first load also pays for
// faulting in fresh pages (which costs more than the load itself on some
// virtual machines).
void Load(benchmark::State& state, uint32_t folders, uint32_t files, bool warm) {
  const std::vector<uint8_t> bytes = Index(folders, files);
  CItemsList list;
  if (warm) {
    testkit::CMemoryStream stream(bytes);
    if (!list.Load(nullptr, &stream, 2)) return state.SkipWithError("load failed");
    list.Clear();
  }
  for (auto _ : state) {
    state.PauseTiming();
    testkit::CMemoryStream stream(bytes);
    state.ResumeTiming();
    if (!list.Load(nullptr, &stream, 2)) return state.SkipWithError("load failed");
    state.PauseTiming();
    list.Clear();
    state.ResumeTiming();
  }
  state.counters["records_per_s"] =
      benchmark::Counter(double(folders + files), benchmark::Counter::kIsIterationInvariantRate);
}

const int kRegistered = [] {
  const uint32_t records = EnvCount("QOR_BENCH_INDEX_RECORDS", 1000000);
  const uint32_t folderFiles = EnvCount("QOR_BENCH_FOLDER_FILES", 100000);
  // Runs first, once: the load of a process that has loaded nothing yet.
  // Timed by the clock, not the loading thread's processor time: the
  // arena's fresh pages are faulted in by a helper thread.
  benchmark::RegisterBenchmark("IndexLoad/records_first_in_process",
                               [=](benchmark::State& s) { Load(s, records / 1000 + 1, records, false); })
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("IndexLoad/records",
                               [=](benchmark::State& s) { Load(s, records / 1000 + 1, records, true); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("IndexLoad/one_folder", [=](benchmark::State& s) { Load(s, 1, folderFiles, true); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("IndexLoad/spread_folders",
                               [=](benchmark::State& s) { Load(s, 1000, folderFiles, true); })
      ->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
