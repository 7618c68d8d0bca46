/*
 * Runs CEdbVol over whole volumes held in memory: one written byte by byte here, and others made
 * by CEdbBuilder and then damaged at a chosen spot. A test loads the bytes into m_image, calls
 * Open and then asks for tables and records. Damage to the header, the map or the catalog's table
 * page must make Open fail with a reason and no tables. Damage to catalog records or data pages
 * must let Open succeed without the lost part. A changed page has to be sealed again unless its
 * checksum is what the case is about.
 */
#include "content/db/edb_volume.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "content/db/edb_pages.h"
#include "content/db/tests/db_test_util.h"
#include "foundation/sys/codepage.h"
#include "testkit/edb_builder.h"

// Failure reasons by name in assertion messages.
void PrintTo(EEdbFailure failure, std::ostream* os) {
  // Indexed by the enum's number, so the names must keep the order of EEdbFailure, and a new
  // reason needs a name here. The function stands outside the unnamed namespace so that gtest can
  // find it by argument-dependent lookup.
  static const char* const kNames[] = {"None",      "NotAVolume", "BadChecksum", "MapOutsideImage",
                                       "DuplicateLogicalId", "NoCatalog", "OutOfMemory"};
  *os << kNames[int(failure)];
}

namespace {

using db_test::LoadImage;
using db_test::Put16;
using db_test::Put32;
using db_test::PutBytes;
using db_test::Text;
using db_test::ValueOf;
using testkit::CEdbBuilder;
using testkit::SEdbCell;
using testkit::SEdbColumn;

constexpr size_t kPage = 4096;

// Writes the checksum into the first four bytes of the page. The sum skips those bytes, so a
// sealed page can be sealed again; after a later change to the page it has to be.
void Seal(std::vector<uint8_t>& image, size_t page) {
  Put32(image, page * kPage, ComputeStoredPageChecksum(image.data() + page * kPage));
}

// Widens ASCII text to little-endian UTF-16 without a terminator, so "T" becomes the bytes 0x54,
// 0x00.
std::vector<uint8_t> Utf16(const char* text) {
  std::vector<uint8_t> out;
  for (; *text; ++text) out.insert(out.end(), {uint8_t(*text), 0});
  return out;
}

// A catalog record written field by field (38 columns, text area at 89).
std::vector<uint8_t> HandCatalogRecord(uint16_t kind, const char* first, const char* second, uint16_t table_id,
                                       uint16_t position, uint32_t property, uint32_t type) {
  const std::vector<uint8_t> a = Utf16(first);
  const std::vector<uint8_t> b = Utf16(second);
  std::vector<uint8_t> r(89, 0);
  Put16(r, 0, 38);
  Put16(r, 11, kind);
  Put16(r, 21, position);
  Put32(r, 23, property);
  Put16(r, 27, table_id);
  Put32(r, 41, type);
  // A marker that the reading test expects back as catalog_byte.
  r[49] = 0x7F;
  // Both fields are ends counted from the start of the text area, not lengths: "__SysObjects" and
  // "T" give 24 and 26, so the second name lies in bytes 24 and 25.
  Put16(r, 71, uint32_t(a.size()));
  Put16(r, 73, uint32_t(a.size() + b.size()));
  r.insert(r.end(), a.begin(), a.end());
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

// Seven pages written by hand: header, map root, map page, catalog table
// page (0x403), one catalog data page (logical 0x10) with the table "T" and
// its two columns, the table page of T (0x404) and its data page (logical
// 0x11) with one record {u32 0x12345678, text "Hi"}.
std::vector<uint8_t> HandVolume() {
  std::vector<uint8_t> v(7 * kPage, 0);
  // The header holds the signature at 16, the version at 20 and the page number of the map root at
  // 44.
  Put32(v, 16, 0x002DD714);
  Put32(v, 20, 2);
  Put32(v, 44, 1);
  PutBytes(v, 1 * kPage + 16, {0x02, 0x00, 0x00});  // root entry 0: map page 2
  // Map entries 0..3: pages 3, 4, 5, 6 (three 20-bit entries per 8 bytes).
  PutBytes(v, 2 * kPage + 16, {0x03, 0x00, 0x40, 0x00, 0x00, 0x05, 0x00, 0x00, 0x06, 0x00, 0x00});
  // The word at 4 tells what a page is: 0x00300000 marks a table page and 0x00400000 a data page,
  // with the logical id in the low digits. A data page also names its table at offset 16, which
  // ties page 0x11 to T.
  Put32(v, 3 * kPage + 4, 0x00300403);
  Put32(v, 4 * kPage + 4, 0x00400010);
  Put32(v, 4 * kPage + 16, 0x403);
  Put32(v, 5 * kPage + 4, 0x00300404);
  Put32(v, 6 * kPage + 4, 0x00400011);
  Put32(v, 6 * kPage + 16, 0x404);
  // Column records refer to their table by name and leave the table id 0. B at position 1 is
  // written ahead of A at position 0 on purpose: the reading test expects A first, so the order
  // must come from the position and not from the catalog.
  const std::vector<std::vector<uint8_t>> catalog = {
      HandCatalogRecord(1, "__SysObjects", "T", 0x404, 0, 0, 0),
      HandCatalogRecord(4, "T", "B", 0, 1, 0x0002001F, 9),
      HandCatalogRecord(4, "T", "A", 0, 0, 0x00010013, 3)};
  size_t offset = 0;
  Put32(v, 4 * kPage + 20, uint32_t(catalog.size()));
  for (size_t i = 0; i < catalog.size(); ++i) {
    // The slot covers the 4-byte link as well as the record. The first record has 89 + 26 = 115
    // bytes, so its slot size is 119 and the second record's slot starts at offset 119.
    const uint32_t size = uint32_t(catalog[i].size() + 4);
    PutBytes(v, 4 * kPage + 24 + offset + 4, catalog[i]);  // link 0, then the bytes
    Put32(v, 4 * kPage + 4092 - 4 * i, uint32_t(offset) | (size << 12) | 0x02000000);
    offset += size;
  }
  const std::vector<uint8_t> record = {0x02, 0x00, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34,
                                       0x12, 0x00, 0x00, 'H',  0x00, 'i',  0x00};
  Put32(v, 6 * kPage + 20, 1);
  PutBytes(v, 6 * kPage + 24 + 4, record);
  // Offset 0 and size 0x13: 4 link bytes and the 15 bytes of the record make 19.
  Put32(v, 6 * kPage + 4092, 0x02013000);
  // Sealing comes last, because each sum covers the bytes written above.
  for (size_t p = 0; p < 7; ++p) Seal(v, p);
  return v;
}

TEST(EdbVolume, ReadsTheHandWrittenVolume) {
  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, HandVolume()));
  ASSERT_TRUE(vol.Open());
  ASSERT_EQ(vol.GetDatabaseCount(), 1);
  const CEdbVol::CDbInfo* table = vol.GetDatabase(0);
  EXPECT_EQ(Text(table->GetName()), u"T");
  EXPECT_EQ(table->m_tableId, 0x404u);
  ASSERT_EQ(table->m_columns.count, 2);
  EXPECT_EQ(table->m_columns.data[0].property_id, 0x00010013u);
  EXPECT_EQ(table->m_columns.data[0].catalog_byte, 0x7Fu);
  EXPECT_EQ(table->m_columns.data[1].type, 9u);
  ASSERT_EQ(vol.GetRecordCount(0), 1);
  // A record id is the logical page shifted left by 12 plus the slot, with 0x40000000 added: page
  // 0x11 and slot 0 give 0x40011000. Physical page 6 is what map entry 3 names.
  EXPECT_EQ(table->m_records.data[0].record_id, 0x40011000u);
  EXPECT_EQ(table->m_records.data[0].physical_page, 6u);
  EXPECT_EQ(vol.FindDatabase(u"T"), 0);
  EXPECT_EQ(vol.FindDatabase(u"t"), -1);
  CEdbVol::CRecord record;
  ASSERT_TRUE(vol.ReadRecord(0, 0, record));
  ASSERT_EQ(record.GetCount(), 2);
  EXPECT_EQ(ValueOf(*record.properties.data[0]), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(record.properties.data[1]->id, 0x0002001Fu);
  EXPECT_EQ(Text(record.properties.data[1]->GetString()), u"Hi");
  // An index out of range is refused, a negative one too, and the two properties from the
  // successful read must be gone afterwards.
  EXPECT_FALSE(vol.ReadRecord(0, 1, record));
  EXPECT_FALSE(vol.ReadRecord(1, 0, record));
  EXPECT_FALSE(vol.ReadRecord(-1, 0, record));
  EXPECT_EQ(record.GetCount(), 0);
  EXPECT_EQ(vol.GetRecordCount(3), 0);
}

TEST(EdbVolume, TruncatedHandVolumeOpensOnlyWithAllPages) {
  const std::vector<uint8_t> whole = HandVolume();
  // Steps of 512 also end the image inside a page, and a page present only in part counts as
  // missing: at 25088 bytes page 6 has 512 bytes, and Open still fails.
  for (size_t cut = 0; cut <= whole.size(); cut += 512) {
    CEdbVol vol;
    ASSERT_TRUE(LoadImage(vol.m_image, std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut))));
    ASSERT_EQ(vol.Open(), cut == whole.size()) << cut;
    EXPECT_EQ(vol.GetDatabaseCount(), cut == whole.size() ? 1 : 0) << cut;
    // Without a whole page there is no volume; else the map names the pages cut off.
    if (cut < whole.size()) {
      EXPECT_EQ(vol.GetFailure(), cut < kPage ? EEdbFailure::NotAVolume : EEdbFailure::MapOutsideImage) << cut;
    }
  }
}

// Every byte of the hand volume flipped, with and without its page's
// checksum fixed up: never a crash, and a failed step leaves nothing.
TEST(EdbVolume, FlippedBytesNeverLeaveHalfState) {
  const std::vector<uint8_t> whole = HandVolume();
  for (int fix = 0; fix < 2; ++fix) {
    // Goes byte by byte near the start and end of a page, where the header fields and the slot
    // directory lie, and in steps of 7 between them to keep the run short.
    for (size_t at = 0; at < whole.size(); at += (at % kPage < 128 || at % kPage > 3960) ? 1 : 7) {
      std::vector<uint8_t> damaged = whole;
      damaged[at] ^= 0x5A;
      // Without this the checksum catches the flip; with it the wrong value reaches the code that
      // interprets the page. For a flip in the first four bytes, sealing simply restores the sound
      // volume.
      if (fix) Seal(damaged, at / kPage);
      CEdbVol vol;
      ASSERT_TRUE(LoadImage(vol.m_image, damaged));
      if (!vol.Open()) {
        EXPECT_EQ(vol.GetDatabaseCount(), 0) << at;
        continue;
      }
      // One record serves all reads of a volume, so a failed read has to empty what the read
      // before it left.
      CEdbVol::CRecord record;
      for (int t = 0; t < vol.GetDatabaseCount(); ++t) {
        for (int r = 0; r < vol.GetRecordCount(t); ++r) {
          if (!vol.ReadRecord(t, r, record)) {
            EXPECT_EQ(record.GetCount(), 0) << at;
          }
        }
      }
    }
  }
}

// The builder is kept beside the image because the damage functions ask it where pages and records
// ended up.
struct SEdb {
  CEdbBuilder builder;
  std::vector<uint8_t> image;
};

// Two tables with the same columns and one record each: speed.db is table 0 and Contacts Database
// is table 1. When the first is damaged, the second shows what must survive.
SEdb MakeEdb() {
  SEdb e;
  const std::vector<SEdbColumn> columns = {{0x0007001F, 11, 0, 0, u"name"}, {0x00020002, 2, 1, 0, u"index"}};
  const int speed = e.builder.AddTable(u"speed.db", 0, columns);
  e.builder.AddRecord(speed, {SEdbCell{false, {'A', 0}, false}, SEdbCell{false, {5, 0}, false}});
  const int contacts = e.builder.AddTable(u"Contacts Database", 0, columns);
  e.builder.AddRecord(contacts, {SEdbCell{false, {'B', 0}, false}, SEdbCell{true, {}, false}});
  e.image = e.builder.Build();
  return e;
}

// The damage function may change bytes or resize the image; it runs after Build and before the
// image is loaded.
struct SOpenFailure {
  const char* what;
  std::function<void(SEdb&)> damage;
  EEdbFailure failure;
};

class EdbOpenFailure : public ::testing::TestWithParam<SOpenFailure> {};

TEST_P(EdbOpenFailure, RefusesTheVolume) {
  SEdb e = MakeEdb();
  GetParam().damage(e);
  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, e.image));
  EXPECT_FALSE(vol.Open());
  EXPECT_EQ(vol.GetFailure(), GetParam().failure);
  EXPECT_EQ(vol.GetDatabaseCount(), 0);
  EXPECT_EQ(vol.FindDatabase(u"speed.db"), -1);
  // A refused Open drops the tables but keeps the loaded image.
  EXPECT_EQ(vol.m_image.size, e.image.size());
}

// Changes one 32-bit field and seals the page, so that Open gets past the checksum and has to
// judge the value itself.
void SetAndSeal(SEdb& e, size_t page, size_t offset, uint32_t value) {
  Put32(e.image, page * kPage + offset, value);
  Seal(e.image, page);
}

// The three checksum cases flip a bit and leave the page unsealed. The other changes made inside a
// page are sealed, since otherwise they would all end as BadChecksum and never reach the check
// they are meant for.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdbOpenFailure,
    ::testing::Values(
        SOpenFailure{"smaller_than_a_page", [](SEdb& e) { e.image.resize(kPage - 1); }, EEdbFailure::NotAVolume},
        SOpenFailure{"header_checksum", [](SEdb& e) { e.image[200] ^= 1; }, EEdbFailure::BadChecksum},
        SOpenFailure{"header_word_at_4", [](SEdb& e) { SetAndSeal(e, 0, 4, 1); }, EEdbFailure::NotAVolume},
        SOpenFailure{"signature", [](SEdb& e) { SetAndSeal(e, 0, 16, 0x002DD715); }, EEdbFailure::NotAVolume},
        SOpenFailure{"version_3", [](SEdb& e) { SetAndSeal(e, 0, 20, 3); }, EEdbFailure::NotAVolume},
        SOpenFailure{"flag_bit_0", [](SEdb& e) { SetAndSeal(e, 0, 56, 0x80000001); }, EEdbFailure::NotAVolume},
        SOpenFailure{"root_beyond_image", [](SEdb& e) { SetAndSeal(e, 0, 44, 0x100000); }, EEdbFailure::MapOutsideImage},
        SOpenFailure{"root_checksum", [](SEdb& e) { e.image[e.builder.MapRootPage() * kPage + 3000] ^= 1; }, EEdbFailure::BadChecksum},
        SOpenFailure{"map_page_checksum", [](SEdb& e) { e.image[e.builder.MapPage() * kPage + 3000] ^= 1; }, EEdbFailure::BadChecksum},
        SOpenFailure{"root_entry_beyond_image",
                     [](SEdb& e) {
                       // Sets all 20 bits of root entry 0, which then names page 0xFFFFF.
                       PutBytes(e.image, e.builder.MapRootPage() * kPage + 16, {0xFF, 0xFF, 0x0F});
                       Seal(e.image, e.builder.MapRootPage());
                     }, EEdbFailure::MapOutsideImage},
        SOpenFailure{"map_entry_beyond_image",
                     [](SEdb& e) {
                       // Entries start at 16 and entry 2 begins 40 bits later, at byte 21. It now
                       // names page 0x40, past the end of this small image.
                       PutBytes(e.image, e.builder.MapPage() * kPage + 21, {0x40, 0x00, 0x00});
                       Seal(e.image, e.builder.MapPage());
                     }, EEdbFailure::MapOutsideImage},
        SOpenFailure{"two_pages_one_logical_id",
                     [](SEdb& e) { SetAndSeal(e, e.builder.TablePage(1), 4, 0x00300000 | e.builder.TableId(0)); }, EEdbFailure::DuplicateLogicalId},
        SOpenFailure{"no_catalog_table",
                     [](SEdb& e) { SetAndSeal(e, e.builder.CatalogTablePage(), 4, 0x003007FF); }, EEdbFailure::NoCatalog}),
    [](const ::testing::TestParamInfo<SOpenFailure>& info) { return std::string(info.param.what); });

// The new word keeps the data page mark but has logical id 0. Open takes such a page as unused
// instead of failing, so speed.db stays in the list without its record, and the other table keeps
// its own.
TEST(EdbOpen, MapEntryOfZeroIdLeavesThePageUnmapped) {
  SEdb e = MakeEdb();
  const uint32_t data_page = e.builder.RecordPieces(0, 0)[0].page;
  SetAndSeal(e, data_page, 4, 0x00400000);
  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, e.image));
  ASSERT_TRUE(vol.Open());
  EXPECT_EQ(vol.GetRecordCount(vol.FindDatabase(u"speed.db")), 0);
  EXPECT_EQ(vol.GetRecordCount(vol.FindDatabase(u"Contacts Database")), 1);
}

// What must remain after an Open that succeeds in spite of damage. Loss is counted at two levels:
// in the catalog for the whole volume, since it can cost entire tables, and in data pages for the
// table that owns them.
struct SLenientCase {
  const char* what;
  std::function<void(SEdb&)> damage;
  std::vector<std::u16string> tables;  // the tables still found, in order
  int speed_records;                   // records of speed.db when found
  uint32_t speed_unreadable_pages;     // data pages of speed.db left out, when found
  uint32_t unreadable_catalog;         // catalog pages and records left out
};

// Without this gtest would print the raw bytes of the struct when a case fails.
void PrintTo(const SLenientCase& c, std::ostream* os) { *os << c.what; }

class EdbLenient : public ::testing::TestWithParam<SLenientCase> {};

// What is left out is counted, so that the loss can be told.
TEST_P(EdbLenient, SkipsDamagedContentAndCountsIt) {
  SEdb e = MakeEdb();
  GetParam().damage(e);
  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, e.image));
  ASSERT_TRUE(vol.Open());
  ASSERT_EQ(vol.GetDatabaseCount(), int(GetParam().tables.size()));
  for (size_t i = 0; i < GetParam().tables.size(); ++i)
    EXPECT_EQ(Text(vol.GetDatabase(int(i))->GetName()), GetParam().tables[i]);
  const int speed = vol.FindDatabase(u"speed.db");
  if (speed >= 0) {
    EXPECT_EQ(vol.GetRecordCount(speed), GetParam().speed_records);
    EXPECT_EQ(vol.GetDatabase(speed)->m_unreadablePages, GetParam().speed_unreadable_pages);
  }
  const int contacts = vol.FindDatabase(u"Contacts Database");
  // No case touches the data page of this table, so damage to speed.db must not show up in its
  // count.
  if (contacts >= 0) {
    EXPECT_EQ(vol.GetDatabase(contacts)->m_unreadablePages, 0u);
  }
  EXPECT_EQ(vol.GetUnreadableCatalogCount(), GetParam().unreadable_catalog);
  // A reader cleared has nothing to tell.
  vol.Clear();
  EXPECT_EQ(vol.GetUnreadableCatalogCount(), 0u);
}

// Offset of a catalog record field of table t (its first piece).
size_t TableRecordField(SEdb& e, int t, size_t field) {
  // A piece begins with its 4-byte link, so the field offsets used in HandCatalogRecord count from
  // the byte after it.
  return e.builder.PieceOffset(e.image, e.builder.TableRecordPieces(t)[0]) + 4 + field;
}

// Overwrites 16 bits of a table's catalog record and seals the page around it, so that one record
// is wrong while the rest of the catalog page stays readable.
void DamageTableRecord(SEdb& e, int t, size_t field, uint16_t value) {
  const size_t at = TableRecordField(e, t, field);
  Put16(e.image, at, value);
  Seal(e.image, at / kPage);
}

// 0xF826 keeps 0x026 in its low 11 bits, which is the required 38. In the names_out_of_order case,
// 30 at field 69 lies beyond the end of the first name, 24. The owner name matches in either case
// of its letters, unlike table names. Giving the second table the id 0x404, already taken by
// speed.db, drops the second table and counts it. Where the record of speed.db is left out, its
// column records remain in the catalog but add nothing to the count.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdbLenient,
    ::testing::Values(
        SLenientCase{"sound_volume", [](SEdb&) {}, {u"speed.db", u"Contacts Database"}, 1, 0, 0},
        SLenientCase{"catalog_page_checksum",
                     [](SEdb& e) { e.image[e.builder.CatalogDataPages()[0] * kPage + 3000] ^= 1; }, {}, 0, 0, 1},
        SLenientCase{"data_page_checksum",
                     [](SEdb& e) { e.image[e.builder.RecordPieces(0, 0)[0].page * kPage + 3000] ^= 1; },
                     {u"speed.db", u"Contacts Database"}, 0, 1, 0},
        SLenientCase{"data_slot_count_above_1018",
                     [](SEdb& e) { SetAndSeal(e, e.builder.RecordPieces(0, 0)[0].page, 20, 1019); },
                     {u"speed.db", u"Contacts Database"}, 0, 1, 0},
        SLenientCase{"catalog_record_of_37_columns", [](SEdb& e) { DamageTableRecord(e, 0, 0, 37); },
                     {u"Contacts Database"}, 0, 0, 1},
        SLenientCase{"column_count_keeps_low_11_bits", [](SEdb& e) { DamageTableRecord(e, 0, 0, 0xF826); },
                     {u"speed.db", u"Contacts Database"}, 1, 0, 0},
        // Kinds other than tables and columns, other owners and tables
        // without pages of their own may be what the device writes: passed
        // over without counting.
        SLenientCase{"kind_other_than_table", [](SEdb& e) { DamageTableRecord(e, 0, 11, 2); },
                     {u"Contacts Database"}, 0, 0, 0},
        SLenientCase{"table_id_without_pages", [](SEdb& e) { DamageTableRecord(e, 0, 27, 0x7777); },
                     {u"Contacts Database"}, 0, 0, 0},
        SLenientCase{"table_id_of_another_table", [](SEdb& e) { DamageTableRecord(e, 1, 27, 0x404); },
                     {u"speed.db"}, 1, 0, 1},
        SLenientCase{"names_out_of_order", [](SEdb& e) { DamageTableRecord(e, 0, 69, 30); },
                     {u"Contacts Database"}, 0, 0, 1},
        SLenientCase{"second_name_past_record", [](SEdb& e) { DamageTableRecord(e, 0, 73, 200); },
                     {u"Contacts Database"}, 0, 0, 1},
        SLenientCase{"other_owner", [](SEdb& e) { DamageTableRecord(e, 0, 89, 'X'); }, {u"Contacts Database"}, 0,
                     0, 0},
        SLenientCase{"owner_in_lower_case", [](SEdb& e) { DamageTableRecord(e, 0, 89 + 4, 's'); },
                     {u"speed.db", u"Contacts Database"}, 1, 0, 0},
        SLenientCase{"catalog_record_chain_broken",
                     [](SEdb& e) {
                       // The four bytes ahead of the record are its link. 0x7777000 means slot 0
                       // of logical page 0x7777, which the map does not hold, so the record cannot
                       // be completed.
                       Put32(e.image, TableRecordField(e, 0, 0) - 4, 0x7777000);
                       Seal(e.image, TableRecordField(e, 0, 0) / kPage);
                     },
                     {u"Contacts Database"}, 0, 0, 1},
        SLenientCase{"catalog_slot_count_above_1018",
                     [](SEdb& e) { SetAndSeal(e, e.builder.CatalogDataPages()[0], 20, 1019); }, {}, 0, 0, 1}),
    [](const ::testing::TestParamInfo<SLenientCase>& info) { return std::string(info.param.what); });

// Two tables may share a name: both stay in the list with their own records, but a search by name
// gives the later one, here index 1 with two records.
TEST(EdbOpen, LaterTableOfTheSameNameIsFound) {
  CEdbBuilder builder;
  const std::vector<SEdbColumn> columns = {{0x00010013, 4, 0, 0, u"v"}};
  const int first = builder.AddTable(u"dup", 0, columns);
  builder.AddRecord(first, {SEdbCell{false, {1, 0, 0, 0}, false}});
  const int second = builder.AddTable(u"dup", 0, columns);
  builder.AddRecord(second, {SEdbCell{false, {2, 0, 0, 0}, false}});
  builder.AddRecord(second, {SEdbCell{false, {3, 0, 0, 0}, false}});
  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, builder.Build()));
  ASSERT_TRUE(vol.Open());
  ASSERT_EQ(vol.GetDatabaseCount(), 2);
  EXPECT_EQ(vol.FindDatabase(u"dup"), 1);
  EXPECT_EQ(vol.GetRecordCount(1), 2);
  // Columns of "dup" went to the table the name finds.
  EXPECT_EQ(vol.GetDatabase(0)->m_columns.count, 0);
  // Each AddTable call wrote one column record for "dup", which makes two.
  EXPECT_EQ(vol.GetDatabase(1)->m_columns.count, 2);
}

// The whole name has to match: neither other letter case nor a leading part of the name finds the
// table.
TEST(EdbOpen, FindDatabaseIsCaseSensitive) {
  SEdb e = MakeEdb();
  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, e.image));
  ASSERT_TRUE(vol.Open());
  EXPECT_EQ(vol.FindDatabase(u"Contacts Database"), 1);
  EXPECT_EQ(vol.FindDatabase(u"contacts database"), -1);
  EXPECT_EQ(vol.FindDatabase(u"Contacts"), -1);
}

TEST(EdbOpen, EightBitCatalogNamesGoThroughTheAnsiCodePage) {
  CEdbBuilder builder;
  const std::vector<SEdbColumn> columns = {{0x00010013, 4, 0, 0, u"v"}};
  // The last argument makes the builder store the names as 8-bit text.
  const int t = builder.AddTable(u"Caf\u00e9 \u0080", 0, columns, true);
  builder.AddRecord(t, {SEdbCell{false, {1, 0, 0, 0}, false}});
  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, builder.Build()));
  ASSERT_TRUE(vol.Open());
  ASSERT_EQ(vol.GetDatabaseCount(), 1);
  // The expected name comes from the same conversion, so the test does not depend on which
  // character the code page gives for 0x80.
  const std::u16string expected = JyxAnsiToUtf16("Caf\xE9 \x80");
  EXPECT_EQ(Text(vol.GetDatabase(0)->GetName()), expected);
  EXPECT_EQ(vol.FindDatabase(expected.c_str()), 0);
  // The column records name their table in 8-bit text as well.
  EXPECT_EQ(vol.GetDatabase(0)->m_columns.count, 1);
}

// Clear drops the tables only, so Open can run again without a new load. Reset also empties the
// image, and Open then fails until another one is loaded.
TEST(EdbOpen, ClearKeepsTheImageAndResetFreesIt) {
  SEdb e = MakeEdb();
  CEdbVol vol;
  ASSERT_TRUE(LoadImage(vol.m_image, e.image));
  ASSERT_TRUE(vol.Open());
  vol.Clear();
  EXPECT_EQ(vol.GetDatabaseCount(), 0);
  EXPECT_EQ(vol.m_image.size, e.image.size());
  CEdbVol::CRecord record;
  EXPECT_FALSE(vol.ReadRecord(0, 0, record));
  ASSERT_TRUE(vol.Open());
  EXPECT_EQ(vol.GetDatabaseCount(), 2);
  vol.Reset();
  EXPECT_EQ(vol.m_image.size, 0u);
  EXPECT_FALSE(vol.Open());
}

}  // namespace
