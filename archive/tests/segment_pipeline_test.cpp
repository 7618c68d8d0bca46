// Whole-segment decoding against the filters' own reading: the same reads
// give the same bytes, the same results and the same errors on every
// archive kind and on damaged ones, with the segments decoded on the
// reader's thread or by workers ahead of it; and no worker outlives its
// stream.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/segment_pipeline.h"
#include "archive/storage_file.h"
#include "archive/storage_stream.h"
#include "archive/tests/storage_test_util.h"
#include "testkit/param_name.h"

namespace {

using storage_test::CArchiveOnDisk;
using testkit::CArchiveWriter;
using testkit::ECompression;
using testkit::SBuiltArchive;
using testkit::SStreamOptions;

constexpr char16_t kPassword[] = u"segments";

// What one call on the stream gave.
struct SStep {
  bool ok;
  // Stays 0 for a skip, which reports no byte count.
  uint32_t done;
  uint32_t position;
  uint32_t error;
  std::string bytes;
  // Compares the delivered bytes as well as the results, so two modes that fail alike but hand out
  // different data count as different.
  bool operator==(const SStep& o) const {
    return ok == o.ok && done == o.done && position == o.position && error == o.error && bytes == o.bytes;
  }
};

// Filters turns whole-segment decoding off and serves as the reference; OnReader turns it on with
// one thread, Workers with three.
enum class EMode { Filters, OnReader, Workers };

// Reads the first stream in a fixed mix of read sizes and skips, up to the
// end or three calls past the first failure (readers that go on after a
// failure see the same too).
std::vector<SStep> Trace(CStorageFile& archive, EMode mode, uint32_t stopAfter = 0xFFFFFFFFu) {
  // Both settings are made on each call, so a trace doesn't inherit the mode of the one before it
  // on the same archive.
  archive.SetWholeSegmentDecoding(mode != EMode::Filters);
  archive.SetDecodeThreads(mode == EMode::Workers ? 3 : 1);
  std::vector<SStep> steps;
  CStorageStream* stream = archive.OpenStreamByIndex(0);
  // An empty trace means the stream didn't open. Two such traces compare equal, which is why some
  // callers also require a non-empty reference.
  if (!stream) return steps;
  // Sizes run from one byte to 65536, more than the whole default stream, so reads end inside
  // segments, cross their borders and run into the end of the stream.
  static const uint32_t kSizes[] = {1024, 3, 5000, 1, 700, 65536, 17};
  int failures = 0;
  // The turn limit ends the loop even if a stream neither fails nor moves forward.
  for (size_t turn = 0; failures < 3 && stream->GetPosition() < stream->GetLength() && turn < 4000; ++turn) {
    // Tested only between calls, so the last read or skip may carry the position past stopAfter.
    if (stream->GetPosition() >= stopAfter) break;
    SStep step{};
    if (turn % 5 == 4) {
      // Skips 333, 1233 or 2133 bytes: turn 4 gives 4 % 3 = 1 and so 1233, turn 9 gives 333, turn
      // 14 gives 2133.
      step.ok = stream->Skip(333 + uint32_t(turn % 3) * 900);
    } else {
      std::vector<uint8_t> piece(kSizes[turn % 7]);
      step.ok = stream->ReadFiltered(piece.data(), uint32_t(piece.size()), &step.done);
      // Keeps only the bytes reported as delivered, also when the call failed, so partial output
      // before an error is compared too.
      step.bytes.assign(piece.begin(), piece.begin() + step.done);
    }
    step.position = stream->GetPosition();
    step.error = stream->GetLastError();
    steps.push_back(step);
    if (!step.ok) ++failures;
  }
  archive.CloseStream(stream);
  return steps;
}

struct SKind {
  const char* name;
  ECompression compression;
  bool encrypt;
  uint32_t interleave;  // chunk pieces of the two streams; 0: one after the other
};

// The last two kinds cut the stored bytes into small alternating chunks, so a reader has to step
// over the other stream's pieces to collect its own.
const SKind kKinds[] = {
    {"zlib", ECompression::Zlib, false, 0},         {"bzip2", ECompression::Bzip2, false, 0},
    {"zlib_aes", ECompression::Zlib, true, 0},      {"bzip2_aes", ECompression::Bzip2, true, 0},
    {"none_aes", ECompression::None, true, 0},      {"zlib_chunks", ECompression::Zlib, false, 777},
    {"bzip2_aes_chunks", ECompression::Bzip2, true, 1000},
};

// Two streams (the first is traced) of about 60 KiB in segments of 4 KiB.
SBuiltArchive Build(const SKind& kind, uint32_t size = 60000) {
  CArchiveWriter writer;
  writer.SetPassword(kPassword);
  writer.SetInterleave(kind.interleave);
  SStreamOptions options;
  options.compression = kind.compression;
  options.encrypt = kind.encrypt;
  options.checkpointInterval = 4096;
  options.writeSize = 1000;
  writer.AddStream(2, storage_test::SampleBytes(size, 5), options);
  // The second stream gives the interleaved kinds something to alternate with; the traces never
  // read it.
  writer.AddStream(3, storage_test::SampleBytes(9000, 6), options);
  return writer.Build();
}

class SegmentPipelineTest : public ::testing::TestWithParam<SKind> {
 protected:
  bool Open(const SBuiltArchive& built) {
    archive_.Close();
    // Closing, writing and opening happen in this order because the archive reads from the very
    // file that is being replaced.
    if (!disk_.Write(built.bytes) || !archive_.Open(&disk_.File(), built.base)) return false;
    return archive_.SetPassword(kPassword);
  }

  // The three modes give the same steps; returns the reference.
  std::vector<SStep> ExpectSameInEveryMode(const std::string& what) {
    const std::vector<SStep> reference = Trace(archive_, EMode::Filters);
    EXPECT_TRUE(Trace(archive_, EMode::OnReader) == reference) << what << " on the reader";
    EXPECT_TRUE(Trace(archive_, EMode::Workers) == reference) << what << " with workers";
    // Trace has closed its stream by now, so a worker still counted here would have outlived it.
    EXPECT_EQ(CSegmentPipeline::GetLiveWorkerCount(), 0) << what;
    return reference;
  }

  static size_t StoredByte(const SBuiltArchive& built, uint32_t raw) { return StoredByteOf(built, raw); }

 public:
  // File offset of stored byte raw of stream 0.
  static size_t StoredByteOf(const SBuiltArchive& built, uint32_t raw) {
    for (const testkit::SChunkLayout& chunk : built.streams[0].chunks) {
      // Walks the chunks until raw falls inside one: with chunks of 777 bytes, raw 1000 becomes
      // 223 in the second chunk, and 16 skips that chunk's header.
      if (raw < chunk.length) return built.base + chunk.offset + 16 + raw;
      raw -= chunk.length;
    }
    // Zero stands for a position past the last chunk; a real result is at least 16 because of the
    // header.
    return 0;
  }

 protected:
  CArchiveOnDisk disk_;
  CStorageFile archive_;
};

TEST_P(SegmentPipelineTest, IntactStreamReadsTheSameAndWholeSegmentsAreUsed) {
  const SBuiltArchive built = Build(GetParam());
  ASSERT_TRUE(Open(built));
  // Makes sure the stream really is cut into many segments; with only a few the comparison would
  // prove little.
  ASSERT_GT(built.streams[0].checkpoints.size(), 10u);
  const std::vector<SStep> reference = ExpectSameInEveryMode("intact");
  ASSERT_FALSE(reference.empty());
  for (const SStep& step : reference) EXPECT_TRUE(step.ok);
  // The pipeline, not the filters, served every segment.
  for (uint32_t threads : {1u, 3u}) {
    archive_.SetWholeSegmentDecoding(true);
    archive_.SetDecodeThreads(threads);
    CStorageStream* stream = archive_.OpenStreamByIndex(0);
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> all(stream->GetLength());
    uint32_t done = 0;
    ASSERT_TRUE(stream->ReadFiltered(all.data(), uint32_t(all.size()), &done));
    EXPECT_TRUE(stream->HasSegmentPipeline());
    // The checkpoints are the cuts between segments, so there is one segment more than there are
    // checkpoints.
    EXPECT_EQ(stream->GetWholeSegmentCount(), built.streams[0].checkpoints.size() + 1);
    EXPECT_TRUE(all == storage_test::SampleBytes(60000, 5));
    archive_.CloseStream(stream);
  }
}

TEST_P(SegmentPipelineTest, FlippedStoredBytesFailInTheSamePlace) {
  const SBuiltArchive built = Build(GetParam(), 30000);
  const uint32_t stored = built.streams[0].storedSize;
  // The step is larger than a twelfth of the stored size, so at most twelve positions spread over
  // the stream are tried, one archive each.
  for (uint32_t raw = 5; raw < stored; raw += stored / 12 + 1) {
    SBuiltArchive damaged = built;
    const size_t at = StoredByte(built, raw);
    ASSERT_NE(at, 0u);
    // XOR with a nonzero value changes the byte whatever it was, so the damage is real at each
    // position.
    damaged.bytes[at] ^= 0x5A;
    ASSERT_TRUE(Open(damaged));
    // Only equal behaviour is required, not a failure: without compression a changed byte may
    // simply decode to other data.
    ExpectSameInEveryMode("flipped stored byte " + std::to_string(raw));
  }
}

TEST_P(SegmentPipelineTest, DamagedMiddleSegmentFailsWhenTheReaderReachesIt) {
  const SBuiltArchive built = Build(GetParam());
  const auto& checkpoints = built.streams[0].checkpoints;
  // Taking the middle checkpoint leaves intact segments on both sides, so workers can be decoding
  // beyond the damage while the reader is still before it.
  const size_t middle = checkpoints.size() / 2;
  SBuiltArchive damaged = built;
  // The whole middle segment turns to garbage.
  for (uint32_t raw = checkpoints[middle].raw; raw < checkpoints[middle + 1].raw; ++raw)
    damaged.bytes[StoredByte(built, raw)] ^= uint8_t(raw * 29 + 1);
  ASSERT_TRUE(Open(damaged));
  const std::vector<SStep> reference = ExpectSameInEveryMode("damaged middle segment");
  ASSERT_FALSE(reference.empty());
  // The first failure comes inside the damaged segment, after everything
  // before it came out; without compression garbage is no failure.
  size_t first = 0;
  while (first < reference.size() && reference[first].ok) ++first;
  if (GetParam().compression == ECompression::None) {
    // Here first has run to the end of the trace, which means that no step failed.
    EXPECT_EQ(first, reference.size());
    return;
  }
  ASSERT_LT(first, reference.size());
  // Workers may meet the bad segment early, but the error must wait until the reader's position
  // lies between that segment's two checkpoints.
  EXPECT_GE(reference[first].position, checkpoints[middle].logical);
  EXPECT_LE(reference[first].position, checkpoints[middle + 1].logical);
}

TEST_P(SegmentPipelineTest, LastSegmentShorterThanTheTableSays) {
  SBuiltArchive built = Build(GetParam());
  // The table claims more logical bytes than the last segment decodes to.
  const size_t record = built.base + built.tableOffset + 4;
  // The word 12 bytes into the first stream's table record is raised by 100, so the last segment
  // is expected to give 100 bytes more than it holds.
  storage_test::Put32At(built.bytes, record + 12, storage_test::Get32At(built.bytes, record + 12) + 100);
  // The table's check value has to be renewed after the edit so that Open accepts the altered
  // table and the fault shows only while reading.
  storage_test::FixTableCheck(built);
  ASSERT_TRUE(Open(built));
  const std::vector<SStep> reference = ExpectSameInEveryMode("short last segment");
  bool failed = false;
  for (const SStep& step : reference) failed = failed || !step.ok;
  // Equal traces alone would also be satisfied if all modes missed the shortfall, so a failed step
  // is required as well.
  EXPECT_TRUE(failed);
}

TEST_P(SegmentPipelineTest, TableCutsSegmentsElsewhereThanTheWriter) {
  // A checkpoint moved by one logical byte: both segments around it no
  // longer decode to their extent.
  SBuiltArchive built = Build(GetParam());
  // Past the first 4 bytes the table holds a 32-byte record per stream and then 16-byte
  // checkpoints: with two streams they begin at offset 68.
  const size_t checkpoints = built.base + built.tableOffset + 4 + 32 * built.streams.size();
  // Index 3 is the fourth checkpoint; adding one to its first word makes the segment before it a
  // byte longer and the one after it a byte shorter.
  storage_test::Put32At(built.bytes, checkpoints + 16 * 3, storage_test::Get32At(built.bytes, checkpoints + 16 * 3) + 1);
  storage_test::FixTableCheck(built);
  ASSERT_TRUE(Open(built));
  ExpectSameInEveryMode("moved checkpoint");
}

TEST_P(SegmentPipelineTest, ReaderThatStopsWhileWorkersAreAheadLeavesNoThread) {
  const SBuiltArchive built = Build(GetParam());
  ASSERT_TRUE(Open(built));
  // Stops at about 9000 of 60000 bytes, so the stream is closed with most segments unread and
  // workers possibly busy on them.
  const std::vector<SStep> reference = Trace(archive_, EMode::Filters, 9000);
  // How far the workers have got at the close varies from run to run, so several rounds give
  // different moments a chance.
  for (int round = 0; round < 8; ++round) {
    EXPECT_TRUE(Trace(archive_, EMode::Workers, 9000) == reference);
    EXPECT_EQ(CSegmentPipeline::GetLiveWorkerCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SegmentPipelineTest, ::testing::ValuesIn(kKinds),
                         testkit::SParamName());

TEST(SegmentPipelinePlan, OneSegmentStreamsAboveFourMebibytesAreLeftToTheFilters) {
  // The limit is inclusive: exactly 4 MiB is still planned as one segment, one byte more is not.
  for (uint32_t size : {4u << 20, (4u << 20) + 1}) {
    CArchiveWriter writer;
    SStreamOptions options;
    options.compression = ECompression::Zlib;
    // An interval of 0 leaves out the checkpoints, so the whole stream is a single segment.
    options.checkpointInterval = 0;
    writer.AddStream(2, std::vector<uint8_t>(size, 7), options);
    const SBuiltArchive built = writer.Build();
    CArchiveOnDisk disk;
    CStorageFile archive;
    ASSERT_TRUE(disk.Write(built.bytes) && archive.Open(&disk.File(), built.base));
    SSegmentPlan plan;
    // Planning succeeds in both cases; a stream left to the filters shows as a plan with no
    // segments.
    ASSERT_TRUE(archive.PlanSegments(0, false, plan));
    EXPECT_EQ(plan.segments.count, size <= (4u << 20) ? 1 : 0) << size;
    std::vector<uint8_t> read;
    // The data must come out right on either path, so the fallback is checked as well as the plan.
    ASSERT_TRUE(storage_test::ReadStream(archive, 0, read));
    EXPECT_TRUE(read == std::vector<uint8_t>(size, 7));
  }
}

TEST(SegmentPipelineSizing, WorkersFollowTheProcessorsWithinTheMemoryBudget) {
  SSegmentPlan plan;
  plan.maxLogical = 0x100000;
  plan.maxRaw = 0x100000;
  // With one processor there is nothing to gain from a worker: 0 means that the reader decodes for
  // itself.
  EXPECT_EQ(CSegmentPipeline::AutomaticWorkers(ESegmentCodec::Zlib, plan, 1), 0u);
  EXPECT_EQ(CSegmentPipeline::AutomaticWorkers(ESegmentCodec::Zlib, plan, 2), 2u);
  EXPECT_EQ(CSegmentPipeline::AutomaticWorkers(ESegmentCodec::Zlib, plan, 8), 8u);
  // So many processors make memory the limiting factor, not the processor count.
  const uint32_t bzip2 = CSegmentPipeline::AutomaticWorkers(ESegmentCodec::Bzip2, plan, 64);
  EXPECT_GE(bzip2, 3u);
  const uint64_t perSlot = 2u << 20;
  // The cost is one slot more than there are workers, each with 1 MiB decoded and 1 MiB stored
  // data, plus one bzip2 state per worker.
  EXPECT_LE((bzip2 + 1) * perSlot + bzip2 * uint64_t(CSegmentDecoder::CodecMemory(ESegmentCodec::Bzip2)),
            CSegmentPipeline::kMemoryBudget);
}

TEST(SegmentPipelineSizing, OnlyBzip2ReadsFurtherAheadAndOnlyWithinTheBudget) {
  SSegmentPlan small, large;
  small.maxLogical = large.maxLogical = 0x100000;
  small.maxRaw = 0x20000;
  large.maxRaw = 0x100000;
  const uint64_t bzip2State = CSegmentDecoder::CodecMemory(ESegmentCodec::Bzip2);
  // The usual slot count is workers + 1: 4 give 5, 2 give 3. Bzip2 goes up to 2 * workers + 1 when
  // the budget allows, so 2 give 5 and 4 give 9, but with the large plan 5 workers stay at 6.
  struct SCase {
    ESegmentCodec codec;
    const SSegmentPlan* plan;
    uint32_t workers, slots;
  } const cases[] = {
      {ESegmentCodec::Zlib, &small, 4, 5},  {ESegmentCodec::None, &small, 2, 3},
      {ESegmentCodec::Bzip2, &small, 2, 5}, {ESegmentCodec::Bzip2, &small, 4, 9},
      {ESegmentCodec::Bzip2, &large, 5, 6},  // no room beyond one each
  };
  for (const SCase& c : cases) {
    const uint32_t slots = CSegmentPipeline::SlotCount(c.codec, *c.plan, c.workers);
    EXPECT_EQ(slots, c.slots) << int(c.codec) << " " << c.workers;
    // The budget is checked only for slots beyond the usual workers + 1.
    if (slots > c.workers + 1) {
      EXPECT_LE(slots * (c.plan->maxLogical + c.plan->maxRaw) + c.workers * bzip2State, CSegmentPipeline::kMemoryBudget);
    }
  }
  // Between the two: as many as fit.
  const uint32_t five = CSegmentPipeline::SlotCount(ESegmentCodec::Bzip2, small, 5);
  const uint64_t perSlot = small.maxLogical + small.maxRaw;
  // Five workers get more than their usual 6 slots, and the two checks below pin the number: it
  // fits the budget, and one slot more would not.
  EXPECT_GT(five, 6u);
  EXPECT_LE(five * perSlot + 5 * bzip2State, CSegmentPipeline::kMemoryBudget);
  EXPECT_GT((five + 1) * perSlot + 5 * bzip2State, CSegmentPipeline::kMemoryBudget);
}

}  // namespace

namespace {

// The callbacks a check made and its result.
class CVerifyRecorder : public CStorageFile::IVerifyCallback {
 public:
  explicit CVerifyRecorder(uint32_t stopAt) : m_stopAt(stopAt) {}
  bool OnVerifyProgress(uint32_t id, uint32_t storedSize, uint32_t done) override {
    calls.push_back({id, storedSize, done});
    // The call is recorded before the decision, so the stopping call is in the list too: with a
    // limit of 2 the first call returns true and the second false.
    return calls.size() < m_stopAt;
  }
  std::vector<std::vector<uint32_t>> calls;

 private:
  uint32_t m_stopAt;
};

// Two plain streams of several MiB whose chunks alternate.
SBuiltArchive LargeArchive() {
  CArchiveWriter writer;
  // Pieces of 300000 bytes don't line up with the 1 MiB steps of the check, so a step has to
  // gather data from several chunks.
  writer.SetInterleave(300000);
  writer.AddStream(2, storage_test::SampleBytes(3700000, 8));
  writer.AddStream(3, storage_test::SampleBytes(2100000, 9));
  return writer.Build();
}

class VerifyThreadsTest : public ::testing::Test {
 protected:
  // The same callbacks and result with the check on this thread and on four.
  void ExpectSameOnEveryThreadCount(const SBuiltArchive& built, const std::string& what, uint32_t stopAt = 1000) {
    CStorageFile archive;
    ASSERT_TRUE(disk_.Write(built.bytes) && archive.Open(&disk_.File(), built.base)) << what;
    std::vector<bool> results;
    std::vector<std::vector<std::vector<uint32_t>>> calls;
    // One thread comes first, because its results are the reference for the rounds with four and
    // two.
    for (uint32_t threads : {1u, 4u, 2u}) {
      archive.SetDecodeThreads(threads);
      for (int i = 0; i < archive.GetStreamCount(); ++i) {
        CVerifyRecorder recorder(stopAt);
        results.push_back(archive.VerifyStream(i, &recorder));
        calls.push_back(recorder.calls);
      }
    }
    const size_t n = size_t(archive.GetStreamCount());
    // Results are stored round after round, so k % n finds the same stream in the first round:
    // with two streams, entry 5 is compared with entry 1.
    for (size_t k = n; k < results.size(); ++k) {
      EXPECT_EQ(results[k], results[k % n]) << what << " stream " << k % n;
      EXPECT_EQ(calls[k], calls[k % n]) << what << " stream " << k % n;
    }
  }

  CArchiveOnDisk disk_;
};

TEST_F(VerifyThreadsTest, IntactAndDamagedStreamsCheckTheSame) {
  const SBuiltArchive built = LargeArchive();
  {
    // This archive lives only inside the block, so it is closed before the helper overwrites the
    // shared disk file.
    CStorageFile archive;
    ASSERT_TRUE(disk_.Write(built.bytes) && archive.Open(&disk_.File(), built.base));
    archive.SetDecodeThreads(4);
    CVerifyRecorder recorder(1000);
    EXPECT_TRUE(archive.VerifyStream(0, &recorder));
    ASSERT_EQ(recorder.calls.size(), 4u);  // 3.7 MB in 1 MiB pieces
    // The last call reports stream id 2 with the stored size and the bytes done equal, which marks
    // the check as complete.
    EXPECT_EQ(recorder.calls[3], (std::vector<uint32_t>{2, 3700000, 3700000}));
    SBuiltArchive damaged = built;
    // Byte 2600000 lies in the third of the four pieces, so intact pieces come before and after
    // the bad one.
    damaged.bytes[SegmentPipelineTest::StoredByteOf(built, 2600000)] ^= 1;
    archive.Close();
    ASSERT_TRUE(disk_.Write(damaged.bytes) && archive.Open(&disk_.File(), built.base));
    EXPECT_FALSE(archive.VerifyStream(0, nullptr));
  }
  ExpectSameOnEveryThreadCount(built, "intact");
  // The callback refuses at its second call, so threads working on later pieces must not cause
  // further callbacks.
  ExpectSameOnEveryThreadCount(built, "stopped by the callback", 2);
  {
    SBuiltArchive damaged = built;
    damaged.bytes[SegmentPipelineTest::StoredByteOf(built, 2600000)] ^= 1;
    ExpectSameOnEveryThreadCount(damaged, "flipped byte");
  }
  const auto& chunks = built.streams[0].chunks;
  // Guards the fixed chunk indices 5 and 6 used below.
  ASSERT_GT(chunks.size(), 6u);
  // The second value points back to an earlier chunk of the same stream, which would make a loop,
  // and the third lies far beyond the file. Each must end with the same result and callbacks for
  // all thread counts.
  for (uint32_t link : {0u, chunks[1].offset, 0xFFFFFF00u}) {
    SBuiltArchive damaged = built;
    storage_test::Put32At(damaged.bytes, built.base + chunks[5].offset + 8, link);
    ExpectSameOnEveryThreadCount(damaged, "link " + std::to_string(link));
  }
  SBuiltArchive overlong = built;
  // The word 4 bytes into the chunk header is its length, now far larger than the file.
  storage_test::Put32At(overlong.bytes, built.base + chunks[6].offset + 4, 0x7FFFFFF0u);
  ExpectSameOnEveryThreadCount(overlong, "chunk past the end of the file");
}

}  // namespace
