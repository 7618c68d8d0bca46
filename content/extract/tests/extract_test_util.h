#pragma once
// Helpers of the extraction tests: orders, folder listings, an archive on
// disk opened as the viewer opens it, and an unpacker that sets its cancel
// event once a copy has passed a byte count.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "archive/storage_file.h"
#include "archive/storage_stream.h"
#include "content/extract/unpacker.h"
#include "content/index/items_list.h"
#include "content/tests/content_test_util.h"
#include "testkit/backup_builder.h"

namespace extract_test {

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Every file and folder below root ("name\\" for a folder), sorted.
inline std::vector<std::string> Listing(const std::u16string& root) {
  std::vector<std::string> out;
  content_test::ListTree(root, u"", out);
  std::sort(out.begin(), out.end());
  return out;
}

inline void AddOrder(CUnpacker::CExtractOrders& orders, const std::u16string& source, const std::u16string& target) {
  CUnpacker::SExtractFileInfo order;
  order.source = source.c_str();
  order.target = target.c_str();
  orders.Add(order);
}

using content_test::SOpenedArchive;

// Loads the main index stream of each volume stream into list; false when
// one is missing or refused.
inline bool LoadMainIndexes(CStorageFile& archive, CItemsList& list,
                            std::initializer_list<uint32_t> volumeStreamIds) {
  for (const uint32_t id : volumeStreamIds) {
    CStorageStream* index = archive.OpenStream(testkit::CBackupBuilder::MainIndexStreamId(id));
    if (!index) return false;
    const bool loaded = list.Load(nullptr, index, id);
    archive.CloseStream(index);
    if (!loaded) return false;
  }
  return true;
}

// Sets the cancel event once a copy has passed a byte count.
class CCancelAt : public CUnpacker {
 public:
  explicit CCancelAt(uint32_t at) : CUnpacker(new CJyxEvent()), m_at(at) {}
  bool OnProgress(uint32_t total, uint32_t before, uint32_t after, bool* flag) override {
    if (after >= m_at) GetCancelEvent()->Set();
    return CUnpacker::OnProgress(total, before, after, flag);
  }

 private:
  uint32_t m_at;
};

}  // namespace extract_test
