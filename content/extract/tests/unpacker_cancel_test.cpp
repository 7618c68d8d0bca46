// A cancel that comes while the unpacker passes data it does not want, or
// reads a record's data into memory, ends the walk at the next look at the
// event: a stream without checkpoints is decoded to be passed, so a skip
// over a large record takes as long as a copy of it.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "content/extract/tests/extract_test_util.h"
#include "content/extract/unpacker.h"
#include "content/registry/reg_tree.h"
#include "content/registry/reg_tree_load.h"
#include "content/tests/content_test_util.h"
#include "testkit/memory_stream.h"
#include "testkit/param_name.h"
#include "testkit/volume_writer.h"

namespace {

using content_test::CTempFolder;
using extract_test::AddOrder;
using extract_test::Bytes;
using extract_test::Listing;
using testkit::CVolumeWriter;

constexpr uint32_t kBigSize = 3 * 1024 * 1024;
constexpr uint32_t kCancelAt = 1024 * 1024 + 100;
// The event is looked at whenever passing or copying crosses a multiple of
// 256 KiB; the pieces decoded to pass data are 1 KiB.
constexpr uint32_t kCopySlack = 256 * 1024 + 1024;
// A read into memory looks at it after every step of 1 MiB.
constexpr uint32_t kReadSlack = 1024 * 1024;

// One segment in memory whose medium sets the event once it has handed out
// a given number of bytes: the user pressing Cancel while the walk reads.
class CCancellingStream : public testkit::CMemoryStream {
 public:
  CCancellingStream(const std::vector<uint8_t>& bytes, CJyxEvent* event, uint32_t at)
      : CMemoryStream(bytes), m_event(event), m_at(at) {}
  ~CCancellingStream() override { Close(); }
  bool Read(void* data, uint32_t size, uint32_t* done) override {
    const bool ok = CMemoryStream::Read(data, size, done);
    if (m_setAt == 0 && GetRawPosition() >= m_at) {
      m_event->Set();
      m_setAt = GetRawPosition();
    }
    return ok;
  }
  uint32_t SetAt() const { return m_setAt; }

 private:
  CJyxEvent* m_event;
  uint32_t m_at;
  uint32_t m_setAt = 0;
};

std::vector<uint8_t> Big() {
  std::vector<uint8_t> big(kBigSize);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 13 + (i >> 10));
  return big;
}

enum class EWalk { Extract, ScanVolumes, LoadRegistry };

struct SCancelCase {
  const char* name;
  EWalk walk;
  std::function<void(CVolumeWriter&)> big;  // the large record in the way
  uint32_t slack;
};

const SCancelCase kCancelCases[] = {
    {"FileWithoutTarget", EWalk::Extract,
     [](CVolumeWriter& w) { w.SingleFile(u"\\", {}, u"big.bin", Big()); }, kCopySlack},
    {"FileOfADirectoryWithoutTarget", EWalk::Extract,
     [](CVolumeWriter& w) {
       w.BeginDirectory(u"\\d");
       w.FileEntry({}, u"big.bin", Big());
       w.EndDirectory();
     },
     kCopySlack},
    {"VolumeFileWithoutTarget", EWalk::Extract, [](CVolumeWriter& w) { w.VolumeFile(u"\\big.vol", Big()); },
     kCopySlack},
    {"Blob", EWalk::Extract, [](CVolumeWriter& w) { w.Blob(kBigSize); }, kCopySlack},
    {"DatabaseRecord", EWalk::Extract, [](CVolumeWriter& w) { w.DbVolume(u"v", {u"db"}, 1, kBigSize); },
     kCopySlack},
    {"RegistryValue", EWalk::Extract,
     [](CVolumeWriter& w) { w.RegKey(0x80000002u, u"Software\\Big", u"", {{u"v", 3, Big()}}, true); },
     kCopySlack},
    {"DirectoryWhileScanningVolumes", EWalk::ScanVolumes,
     [](CVolumeWriter& w) {
       w.BeginDirectory(u"\\d");
       w.FileEntry({}, u"big.bin", Big());
       w.EndDirectory();
     },
     kCopySlack},
    {"VolumeNotWantedWhileScanning", EWalk::ScanVolumes,
     [](CVolumeWriter& w) { w.VolumeFile(u"\\other.vol", Big()); }, kCopySlack},
    {"VolumeReadIntoMemory", EWalk::ScanVolumes, [](CVolumeWriter& w) { w.VolumeFile(u"\\pim.vol", Big()); },
     kReadSlack},
    {"FileWhileLoadingTheRegistry", EWalk::LoadRegistry,
     [](CVolumeWriter& w) { w.SingleFile(u"\\", {}, u"big.bin", Big()); }, kCopySlack},
    {"RegistryValueReadIntoMemory", EWalk::LoadRegistry,
     [](CVolumeWriter& w) { w.RegKey(0x80000002u, u"Software\\Big", u"", {{u"v", 3, Big()}}); }, kReadSlack},
};

void PrintTo(const SCancelCase& c, std::ostream* os) { *os << c.name; }

class UnpackerCancelTest : public ::testing::TestWithParam<SCancelCase> {};

TEST_P(UnpackerCancelTest, CancelInALargeRecordEndsTheWalkThere) {
  const SCancelCase& c = GetParam();
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  CVolumeWriter w;
  c.big(w);
  w.SingleFile(u"\\", {}, u"after.txt", Bytes("AFTER"));
  w.End();
  CUnpacker unpacker(new CJyxEvent());
  CCancellingStream stream(w.Bytes(), unpacker.GetCancelEvent(), kCancelAt);
  bool ok = true;
  switch (c.walk) {
    case EWalk::Extract: {
      CUnpacker::CExtractOrders orders;
      AddOrder(orders, u"\\after.txt", temp.Sub(u"after.txt"));
      ok = unpacker.ExtractVolumeStream(&stream, orders);
      break;
    }
    case EWalk::ScanVolumes: {
      CJyxBinaryBuffer pim;
      CUnpacker::CVolumeOrders orders;
      CUnpacker::SExtractVolumeInfo order;
      order.path = u"\\pim.vol";
      order.buffer = &pim;
      orders.Add(order);
      ok = unpacker.ScanVolumeFiles(&stream, orders);
      EXPECT_EQ(pim.size, 0u);
      break;
    }
    case EWalk::LoadRegistry: {
      CRegTree tree;
      ok = LoadRegistryStream(unpacker, &stream, tree);
      break;
    }
  }
  EXPECT_FALSE(ok);
  ASSERT_GT(stream.SetAt(), 0u);
  // Not read on to the end of the large record, and nothing after it written.
  EXPECT_LE(stream.GetPosition(), stream.SetAt() + c.slack);
  EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, UnpackerCancelTest, ::testing::ValuesIn(kCancelCases), testkit::SParamName());

}  // namespace
