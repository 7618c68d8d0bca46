// Record lengths that the stream's logical length allows but its data does
// not back: the stream's table may claim 4 GiB over a few bytes. Buffers
// grow with the bytes that arrive, so such a record costs no more memory
// than the data behind it.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "content/extract/unpacker.h"
#include "content/registry/reg_tree.h"
#include "content/registry/reg_tree_load.h"
#include "content/stream_bytes.h"
#include "testkit/memory_stream.h"
#include "testkit/volume_writer.h"

namespace {

constexpr uint32_t kClaimedLength = 0xFFFFFFF0u;
constexpr uint32_t kDeclared = 0xF0000000u;
constexpr uint32_t kDataBehind = 100000;

// A stream whose logical length claims far more than its bytes. When it
// runs dry it calls onDry once; it records the largest read asked of it.
class CDryStream : public testkit::CMemoryStream {
 public:
  CDryStream(const std::vector<uint8_t>& bytes, std::function<void()> onDry)
      : CMemoryStream(bytes.data(), uint32_t(bytes.size()), kClaimedLength), m_onDry(std::move(onDry)) {}
  bool Read(void* data, uint32_t size, uint32_t* done) override {
    if (size > m_largestRead) m_largestRead = size;
    const bool ok = CMemoryStream::Read(data, size, done);
    if (*done < size && m_onDry) {
      m_onDry();
      m_onDry = nullptr;
      m_bRanDry = true;
    }
    return ok;
  }
  uint32_t m_largestRead = 0;
  bool m_bRanDry = false;

 private:
  std::function<void()> m_onDry;
};

TEST(DeclaredLength, VolumeImageGrowsWithTheDataThatArrives) {
  testkit::CVolumeWriter w;
  w.U32(7);
  w.String(u"\\cemail.vol");
  w.U32(kDeclared);
  w.Zeros(kDataBehind);
  CJyxBinaryBuffer mail;
  uint32_t capacityWhenDry = 0;
  CDryStream stream(w.Bytes(), [&] { capacityWhenDry = mail.capacity; });
  CUnpacker::CVolumeOrders orders;
  CUnpacker::SExtractVolumeInfo order;
  order.path = u"\\cemail.vol";
  order.buffer = &mail;
  orders.Add(order);
  CUnpacker unpacker;
  EXPECT_FALSE(unpacker.ScanVolumeFiles(&stream, orders));
  ASSERT_TRUE(stream.m_bRanDry);
  EXPECT_GT(capacityWhenDry, 0u);
  EXPECT_LE(capacityWhenDry, 2 * kDataBehind + (1u << 20));
  EXPECT_EQ(mail.data, nullptr);
}

TEST(DeclaredLength, RegistryValueIsReadInStepsThatFollowTheData) {
  testkit::CVolumeWriter w;
  w.String(u"value");
  w.U32(3);
  w.U32(kDeclared);
  w.Zeros(kDataBehind);
  CDryStream stream(w.Bytes(), nullptr);
  CRegTree tree;
  // A reader that allocated the declared length asked for it in one read.
  EXPECT_FALSE(ReadRegValueRecord(&stream, tree.GetRoot()));
  EXPECT_LE(stream.m_largestRead, 1u << 20);
}

TEST(DeclaredLength, ReadStreamBytesKeepsEveryByteOverManySteps) {
  std::vector<uint8_t> bytes(3 * (1u << 20) + 77);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + (i >> 8));
  testkit::CMemoryStream stream(bytes);
  CJyxBinaryBuffer out;
  ASSERT_TRUE(ReadStreamBytes(&stream, uint32_t(bytes.size()), out));
  ASSERT_EQ(out.size, bytes.size());
  EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.size), bytes);
  testkit::CMemoryStream empty(nullptr, 0);
  EXPECT_TRUE(ReadStreamBytes(&empty, 0, out));
  EXPECT_EQ(out.size, 0u);
}

}  // namespace
