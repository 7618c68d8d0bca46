// Extraction by item positions over a damaged backup: an entry whose record
// cannot be reached or read costs only itself. The entries after it, in its
// stream (past a damaged segment by the next checkpoint) and in the other
// streams, are extracted, and every entry left out is named.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "archive/storage_format.h"
#include "archive/storage_stream.h"
#include "content/extract/tests/extract_test_util.h"
#include "content/extract/unpacker.h"
#include "content/index/items_list.h"
#include "content/stream_ids.h"
#include "content/tests/content_test_util.h"
#include "testkit/archive_writer.h"
#include "testkit/backup_builder.h"
#include "testkit/param_name.h"
#include "testkit/volume_writer.h"

namespace {

using content_test::CTempFolder;
using content_test::Narrow;
using extract_test::AddOrder;
using extract_test::Listing;
using extract_test::LoadMainIndexes;
using testkit::SBuiltArchive;
using EKind = CExtractReport::EKind;

constexpr int kFileCount = 10;
// Stream 2 is cut into segments of about this many bytes, so that its files
// lie in several of them.
constexpr uint32_t kSegment = 512;

std::u16string FileName(int i) {
  return u"f" + content_test::Wide(std::to_string(i)) + u".bin";
}

// Distinct bytes for each file, poorly compressible, so that a file's
// record spans a segment or two.
std::vector<uint8_t> FileBytes(int i) {
  std::vector<uint8_t> bytes(300);
  uint32_t x = 0x9E3779B9u * uint32_t(i + 1);
  for (uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 24);
  }
  return bytes;
}

// Where the builder put one file's record in stream 2.
struct SRecord {
  uint32_t start;  // its tag
  uint32_t end;    // just past its data
};

enum class EDamage {
  None,
  SegmentThatCannotBeDecoded,  // stored bytes of the segment holding the middle file's record garbled
  RecordLongerThanTheStream,   // file 3's record claims almost 2 GiB
  PositionBeyondTheStream,     // the index places an extra entry past the stream's end
  StreamThatCannotBeOpened,    // stream 3's first chunk header garbled
};

struct SPositionsCase {
  const char* name;
  EDamage damage;
};

void PrintTo(const SPositionsCase& c, std::ostream* os) {
  *os << c.name;
}

const SPositionsCase kPositionsCases[] = {
    {"AsWritten", EDamage::None},
    {"SegmentThatCannotBeDecoded", EDamage::SegmentThatCannotBeDecoded},
    {"RecordLongerThanTheStream", EDamage::RecordLongerThanTheStream},
    {"PositionBeyondTheStream", EDamage::PositionBeyondTheStream},
    {"StreamThatCannotBeOpened", EDamage::StreamThatCannotBeOpened},
};

const testkit::SStreamLayout* LayoutOf(const SBuiltArchive& built, uint32_t id) {
  for (const testkit::SStreamLayout& layout : built.streams)
    if (layout.id == id) return &layout;
  return nullptr;
}

// File offset of stored byte raw of a stream.
size_t StoredByte(const SBuiltArchive& built, const testkit::SStreamLayout& layout, uint32_t raw) {
  for (const testkit::SChunkLayout& chunk : layout.chunks) {
    if (raw < chunk.length) return built.base + chunk.offset + kChunkHeaderSize + raw;
    raw -= chunk.length;
  }
  return 0;
}

class UnpackerPositionsTest : public testing::TestWithParam<SPositionsCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.ok()); }

  // Builds the backup with its damage; expected_ gets the paths the
  // extraction must name as not read.
  void Build(EDamage damage);
  bool Open();

  CTempFolder temp_;
  SBuiltArchive built_;
  std::vector<SRecord> records_;
  std::vector<std::string> expectedNotRead_;
  std::vector<std::string> expectedListing_;
  extract_test::SOpenedArchive opened_;
  CItemsList list_;
};

void UnpackerPositionsTest::Build(EDamage damage) {
  testkit::CBackupBuilder b;
  testkit::SStreamOptions segmented;
  segmented.compression = testkit::ECompression::Zlib;
  segmented.checkpointInterval = kSegment;
  segmented.writeSize = 64;
  b.SetStreamOptions(2, segmented);
  b.BeginDirectory(2, u"\\A");
  for (int i = 0; i < kFileCount; ++i) {
    const uint32_t start = b.Volume(2).Size();
    if (damage == EDamage::RecordLongerThanTheStream && i == 3) {
      testkit::SFindData find;
      const uint32_t at = b.Volume(2).FileEntryWithSize(find, FileName(i), 0x7FFFFFF0u, FileBytes(i));
      b.Index(2).File(FileName(i), testkit::FindDataBytes(find), at);
    } else {
      b.AddFile(2, FileName(i), FileBytes(i));
    }
    records_.push_back({start, b.Volume(2).Size()});
  }
  if (damage == EDamage::PositionBeyondTheStream)
    b.Index(2).File(u"far.bin", testkit::FindDataBytes({}), 0x7FFFFFF0u);
  b.EndDirectory(2);
  b.BeginDirectory(3, u"\\B");
  b.AddFile(3, u"g.txt", extract_test::Bytes("G"));
  b.EndDirectory(3);
  testkit::CArchiveWriter writer;
  b.AddTo(writer);
  built_ = writer.Build();

  for (int i = 0; i < kFileCount; ++i) expectedListing_.push_back("A\\" + Narrow(FileName(i)));
  expectedListing_.push_back("B\\g.txt");
  auto lose = [&](const std::string& path) {
    expectedNotRead_.push_back(path);
    const std::string listed = path.substr(1);
    expectedListing_.erase(std::remove(expectedListing_.begin(), expectedListing_.end(), listed),
                           expectedListing_.end());
  };
  const testkit::SStreamLayout* two = LayoutOf(built_, 2);
  const testkit::SStreamLayout* three = LayoutOf(built_, 3);
  ASSERT_TRUE(two && three);
  if (damage == EDamage::SegmentThatCannotBeDecoded) {
    // The segment holding the start of the middle file's record: every file
    // whose record reaches into it is lost, no other.
    const auto& cps = two->checkpoints;
    ASSERT_GT(cps.size(), 4u);
    size_t m = 0;
    while (m + 1 < cps.size() && cps[m + 1].logical <= records_[kFileCount / 2].start) ++m;
    ASSERT_LT(m + 1, cps.size());
    const uint32_t from = cps[m].logical;
    const uint32_t to = cps[m + 1].logical;
    for (uint32_t raw = cps[m].raw; raw < cps[m + 1].raw; ++raw)
      built_.bytes[StoredByte(built_, *two, raw)] ^= uint8_t(raw * 29 + 1);
    for (int i = 0; i < kFileCount; ++i)
      if (records_[i].start < to && records_[i].end > from) lose("\\A\\" + Narrow(FileName(i)));
    // The damage must leave later files in later segments to be reached.
    ASSERT_LT(expectedNotRead_.size(), size_t(kFileCount / 2));
    ASSERT_NE(expectedNotRead_.back(), "\\A\\" + Narrow(FileName(kFileCount - 1)));
  }
  if (damage == EDamage::RecordLongerThanTheStream) lose("\\A\\" + Narrow(FileName(3)));
  if (damage == EDamage::PositionBeyondTheStream) expectedNotRead_.push_back("\\A\\far.bin");
  if (damage == EDamage::StreamThatCannotBeOpened) {
    built_.bytes[built_.base + three->chunks[0].offset] ^= 0xFF;
    lose("\\B\\g.txt");
  }
}

bool UnpackerPositionsTest::Open() {
  const std::u16string path = temp_.Sub(u"backup.qbk");
  if (!content_test::WriteWholeFile(path, built_.bytes)) return false;
  if (!opened_.Open(path) ||
      !LoadMainIndexes(opened_.archive, list_, {STREAM_ID_VOLUME_2, STREAM_ID_VOLUME_3}))
    return false;
  return list_.ArePositionsKnown(STREAM_ID_VOLUME_2) && list_.ArePositionsKnown(STREAM_ID_VOLUME_3);
}

std::vector<std::string> NotRead(const CExtractReport& report) {
  std::vector<std::string> out;
  for (int i = 0; i < report.GetNameCount(EKind::NotRead); ++i)
    out.push_back(Narrow(report.GetName(EKind::NotRead, i)));
  return out;
}

TEST_P(UnpackerPositionsTest, AnEntryThatCannotBeReadCostsOnlyItself) {
  Build(GetParam().damage);
  ASSERT_TRUE(Open());
  const std::u16string root = temp_.Sub(u"T");
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  CUnpacker unpacker;
  EXPECT_EQ(unpacker.ExtractItems(opened_.archive, list_, orders), expectedNotRead_.empty());
  const CExtractReport& report = unpacker.GetReport();
  EXPECT_EQ(NotRead(report), expectedNotRead_);
  EXPECT_EQ(report.GetCount(EKind::NotRead), expectedNotRead_.size());
  EXPECT_EQ(report.GetCount(EKind::NotWritten) + report.GetCount(EKind::NotInBackup), 0u);
  EXPECT_FALSE(report.IsOutOfMemory());
  std::vector<std::string> listing = expectedListing_;
  listing.push_back("A\\");
  listing.push_back("B\\");
  std::sort(listing.begin(), listing.end());
  // A folder whose files are all lost is not made.
  if (GetParam().damage == EDamage::StreamThatCannotBeOpened)
    listing.erase(std::find(listing.begin(), listing.end(), "B\\"));
  EXPECT_EQ(Listing(root), listing);
  // What is extracted is whole.
  for (int i = 0; i < kFileCount; ++i) {
    const std::u16string target = root + u"\\A\\" + FileName(i);
    if (JyxFileExists(target.c_str())) {
      EXPECT_EQ(content_test::ReadWholeFile(target), FileBytes(i)) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UnpackerPositionsTest, testing::ValuesIn(kPositionsCases),
                         testkit::SParamName());

// Cancel still ends the call after an entry could not be read: nothing
// after it is extracted or named.
TEST(UnpackerPositionsCancelTest, CancelAfterADamagedEntryStopsTheCall) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  testkit::CBackupBuilder b;
  b.BeginDirectory(2, u"\\A");
  const uint32_t at = b.Volume(2).FileEntryWithSize({}, u"bad.bin", 0x7FFFFFF0u, {1});
  b.Index(2).File(u"bad.bin", testkit::FindDataBytes({}), at);
  b.AddFile(2, u"big.bin", std::vector<uint8_t>(1024 * 1024, 7));
  b.AddFile(2, u"after.bin", {1, 2, 3});
  b.EndDirectory(2);
  testkit::CArchiveWriter writer;
  b.AddTo(writer);
  const std::u16string path = temp.Sub(u"backup.qbk");
  ASSERT_TRUE(content_test::WriteWholeFile(path, writer.Build().bytes));
  extract_test::SOpenedArchive opened;
  CItemsList list;
  ASSERT_TRUE(opened.Open(path) && LoadMainIndexes(opened.archive, list, {STREAM_ID_VOLUME_2}));
  const std::u16string root = temp.Sub(u"T");
  CUnpacker::CExtractOrders orders;
  AddOrder(orders, u"\\", root);
  extract_test::CCancelAt unpacker(300 * 1024);
  EXPECT_FALSE(unpacker.ExtractItems(opened.archive, list, orders));
  EXPECT_TRUE(unpacker.IsCancelled());
  EXPECT_EQ(NotRead(unpacker.GetReport()), std::vector<std::string>{"\\A\\bad.bin"});
  EXPECT_FALSE(JyxFileExists((root + u"\\A\\big.bin").c_str()));
  EXPECT_FALSE(JyxFileExists((root + u"\\A\\after.bin").c_str()));
}

}  // namespace
