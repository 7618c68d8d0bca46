// Archive open, metainformation, verification and reading every stream,
// over a file holding the input. Every stream is read twice, through its
// filters alone and with whole-segment decoding on the reader's thread;
// the two must give the same bytes and results, or the run aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "archive/storage_stream.h"
#include "archive/verifier.h"
#include "foundation/sys/file.h"
#include "fuzz/fuzz_input_file.h"

namespace {

// Decoded bytes read per stream at most: enough to pass several checkpoints,
// small enough that a highly compressed stream does not slow the run.
constexpr uint32_t kMaxBytesPerStream = 8u << 20;

// What the reads of one stream gave: the bytes, then per read its count,
// result and the stream's error.
std::vector<uint8_t> ReadWholeStream(CStorageFile& archive, int index, bool wholeSegments) {
  archive.SetWholeSegmentDecoding(wholeSegments);
  archive.SetDecodeThreads(1);
  std::vector<uint8_t> trace;
  CStorageStream* stream = archive.OpenStreamByIndex(index);
  if (stream == nullptr) return trace;
  static std::vector<uint8_t> buffer(64 * 1024);
  uint32_t total = 0;
  while (total < kMaxBytesPerStream) {
    uint32_t done = 0;
    const bool ok = stream->ReadFiltered(buffer.data(), uint32_t(buffer.size()), &done);
    trace.insert(trace.end(), buffer.begin(), buffer.begin() + done);
    for (uint32_t value : {done, uint32_t(ok), stream->GetLastError()})
      for (int shift = 0; shift < 32; shift += 8) trace.push_back(uint8_t(value >> shift));
    if (!ok || done == 0) break;
    total += done;
  }
  archive.CloseStream(stream);
  return trace;
}

void CompareReadings(CStorageFile& archive, int index) {
  if (ReadWholeStream(archive, index, false) != ReadWholeStream(archive, index, true)) {
    std::fprintf(stderr, "archive fuzz: stream %d reads differently with whole segments\n", index);
    std::abort();
  }
}

void RunArchive(CJyxFile& file) {
  uint32_t base = 0;
  if (!FindStorageTrailer(&file, &base)) base = 0;
  CStorageFile archive;
  if (!archive.Open(&file, base)) return;
  CStorageFileMetainformation meta;
  if (meta.Read(archive)) {
    archive.SetDefaultMethod(meta.GetMethod());
    archive.SetEncryptSwitch(meta.IsEncrypted());
    SDeviceInfo info;
    meta.GetDeviceInfo(info);
    CheckPasswordDigest(u"fuzz", meta.GetPasswordDigest());
  }
  archive.SetPassword(u"fuzz");
  CStorageFileVerifier::Verify(archive);
  for (int i = 0; i < archive.GetStreamCount(); ++i) CompareReadings(archive, i);
  // A second pass over the same rows: every row must have been released.
  for (int i = 0; i < archive.GetStreamCount(); ++i) {
    CStorageStream* stream = archive.OpenStreamByIndex(i);
    if (stream != nullptr) archive.CloseStream(stream);
  }
  archive.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string path = fuzz::WriteInputFile(data, size);
  CJyxFile file;
  if (file.OpenRead(path.c_str())) RunArchive(file);
  return 0;
}
