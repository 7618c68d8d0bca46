// CEdbVol::Open when memory runs out: every request of Open is refused once
// in turn, and Open then either fails with OutOfMemory or has read the
// whole catalog (a table or column dropped would make every record of the
// table fail or decode into the wrong fields).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/db/edb_volume.h"
#include "content/db/tests/db_test_util.h"
#include "testkit/alloc/allocation_probe.h"
#include "testkit/edb_builder.h"

namespace {

using db_test::LoadImage;
using testkit::CEdbBuilder;
using testkit::SEdbColumn;

// Tables, columns and record counts as Open found them.
std::string DumpCatalog(const CEdbVol& vol) {
  std::string out;
  for (int t = 0; t < vol.GetDatabaseCount(); ++t) {
    const CEdbVol::CDbInfo& table = *vol.GetDatabase(t);
    const std::u16string name = db_test::Text(table.GetName());
    out += std::string(name.begin(), name.end()) + " id=" + std::to_string(table.m_tableId) +
           " records=" + std::to_string(vol.GetRecordCount(t)) + " columns:";
    for (int c = 0; c < table.m_columns.count; ++c)
      out += " " + std::to_string(table.m_columns.data[c].property_id) + "/" +
             std::to_string(table.m_columns.data[c].position);
    out += "\n";
  }
  return out;
}

// Eight tables of six columns, names long enough to need their own blocks,
// so that the name map grows during Open.
std::vector<uint8_t> CatalogVolume() {
  CEdbBuilder builder;
  for (int t = 0; t < 8; ++t) {
    std::vector<SEdbColumn> columns;
    for (uint16_t c = 0; c < 6; ++c)
      columns.push_back({uint32_t((c + 1) << 16 | 0x13), 3, c, 0, u"column " + std::u16string(1, u'a' + c)});
    const int table =
        builder.AddTable(u"a table named at some length " + std::u16string(1, u'A' + t), 0, columns);
    builder.AddRecord(table,
                      std::vector<testkit::SEdbCell>(6, testkit::SEdbCell{false, {1, 0, 0, 0}, false}));
  }
  return builder.Build();
}

TEST(EdbVolumeMemory, OpenReadsTheWholeCatalogOrFailsWithOutOfMemory) {
  const std::vector<uint8_t> image = CatalogVolume();
  CEdbVol whole;
  ASSERT_TRUE(LoadImage(whole.m_image, image));
  ASSERT_TRUE(whole.Open());
  const std::string expected = DumpCatalog(whole);
  ASSERT_EQ(whole.GetDatabaseCount(), 8);

  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, image));
  size_t failed_opens = 0;
  bool opened = false;
  const size_t runs = testkit::RefuseEachRequestInTurn(
      [&] { vol.Clear(); }, [&] { opened = vol.Open(); },
      [&](size_t n, bool) {
        if (!opened) {
          ++failed_opens;
          EXPECT_EQ(vol.GetFailure(), EEdbFailure::OutOfMemory) << "request " << n << " refused";
          EXPECT_EQ(vol.GetDatabaseCount(), 0);
        } else {
          EXPECT_EQ(DumpCatalog(vol), expected) << "request " << n << " refused";
        }
      });
  EXPECT_GT(runs, 50u);
  EXPECT_GT(failed_opens, 0u);
  EXPECT_TRUE(opened);
}

}  // namespace
