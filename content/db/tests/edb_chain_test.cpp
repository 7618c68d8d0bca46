// Records chained across pages: joining, broken chains, loops, pieces
// shared between records, and the reuse of page verdicts.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "content/db/edb_pages.h"
#include "content/db/edb_volume.h"
#include "content/db/tests/db_test_util.h"
#include "testkit/edb_builder.h"

namespace {

using db_test::LoadImage;
using db_test::Put32;
using db_test::Text;
using testkit::CEdbBuilder;
using testkit::SEdbCell;
using testkit::SEdbColumn;
using testkit::SEdbPlace;

// Places count physical pages, so page * kPage is the page's offset in the image. The tests use
// these parts of a page: checksum at 0, logical id at 4, slot count at 20, data from 24, and slot
// entries running down from 4092.
constexpr size_t kPage = 4096;

// A four-byte number at position 0 and a UTF-16 string at position 1, the smallest table with both
// a fixed and a variable part.
const std::vector<SEdbColumn> kColumns = {{0x00010013, 4, 0, 0, u"n"}, {0x0002001F, 11, 1, 0, u"s"}};

// The pattern repeats after 20 characters (40 bytes), longer than the 32-byte pieces of
// MakeChained, so neighbouring pieces differ and a swap shows in the comparison.
std::u16string LongText(char16_t c, size_t n) {
  std::u16string s;
  for (size_t i = 0; i < n; ++i) s += char16_t(c + (i % 20));
  return s;
}

// The builder stays with the image because it still knows where each piece was placed, which the
// damage functions ask after Build. One text is lower case and the other upper case, so bytes
// taken from the wrong record are noticed.
struct SChained {
  CEdbBuilder builder;
  std::vector<uint8_t> image;
  std::u16string text1 = LongText(u'a', 40);
  std::u16string text2 = LongText(u'A', 40);
};

// Two records of about 90 bytes, each in pieces of at most 32 bytes, every
// continuation piece on a page of its own.
SChained MakeChained() {
  SChained c;
  // A record here has 11 bytes before its text (column count, unused word, null bitmap, number,
  // offset) and 80 bytes of text. These 91 bytes need at least three pieces of 32, so pieces 0 to
  // 2 can be relied on below.
  c.builder.SetMaxPiece(32);
  c.builder.SetPiecesOnNewPages(true);
  const int t = c.builder.AddTable(u"t", 0, kColumns);
  c.builder.AddRecord(t, {SEdbCell{false, {1, 0, 0, 0}, false}, SEdbCell{false, db_test::Utf16Bytes(c.text1), false}});
  c.builder.AddRecord(t, {SEdbCell{false, {2, 0, 0, 0}, false}, SEdbCell{false, db_test::Utf16Bytes(c.text2), false}});
  c.image = c.builder.Build();
  return c;
}

// The link of a piece: logical page id << 12 | slot.
uint32_t LinkTo(const std::vector<uint8_t>& image, const SEdbPlace& place) {
  const size_t at = size_t(place.page) * kPage + 4;
  // Only the low 20 bits are the logical id, hence the mask on the third byte. Bytes 0x45, 0x23,
  // 0xF1 give 0x12345, and with slot 2 the link is 0x12345002. The physical page number in place
  // serves only to find the header.
  const uint32_t header = uint32_t(image[at]) | (uint32_t(image[at + 1]) << 8) | (uint32_t(image[at + 2] & 0x0F) << 16);
  return (header << 12) | place.slot;
}

// The link is the first four bytes of a piece. The checksum must be renewed after the link is
// written; otherwise the page would be refused for its checksum and the test would not reach the
// link.
void SetLink(SChained& c, const SEdbPlace& piece, uint32_t link) {
  Put32(c.image, c.builder.PieceOffset(c.image, piece), link);
  Put32(c.image, size_t(piece.page) * kPage, ComputeStoredPageChecksum(c.image.data() + size_t(piece.page) * kPage));
}

bool OpenImage(CEdbVol& vol, const std::vector<uint8_t>& image) { return LoadImage(vol.m_image, image) && vol.Open(); }

TEST(EdbChain, RecordAcrossPagesIsJoinedWithoutLinks) {
  SChained c = MakeChained();
  const std::vector<SEdbPlace>& pieces = c.builder.RecordPieces(0, 0);
  ASSERT_GE(pieces.size(), 3u);
  EXPECT_NE(pieces[0].page, pieces[1].page);
  CEdbVol vol;
  ASSERT_TRUE(OpenImage(vol, c.image));
  ASSERT_EQ(vol.GetRecordCount(0), 2);
  CEdbVol::CRecord record;
  ASSERT_TRUE(vol.ReadRecord(0, 0, record));
  EXPECT_EQ(Text(record.FindProperty(0x0002001F)->GetString()), c.text1);
  ASSERT_TRUE(vol.ReadRecord(0, 1, record));
  EXPECT_EQ(Text(record.FindProperty(0x0002001F)->GetString()), c.text2);
  // Record 0 is read again after record 1: pieces already used by a record must stay open to that
  // same record.
  ASSERT_TRUE(vol.ReadRecord(0, 0, record));
  EXPECT_EQ(Text(record.FindProperty(0x0002001F)->GetString()), c.text1);
}

TEST(EdbChain, LongRecordSpansTwoPages) {
  CEdbBuilder builder;
  const int t = builder.AddTable(u"t", 0, kColumns);
  // 3000 characters are 6000 bytes, more than one page holds, so the chain arises without any
  // limit set on the piece size.
  const std::u16string text = LongText(u'0', 3000);
  builder.AddRecord(t, {SEdbCell{false, {1, 0, 0, 0}, false}, SEdbCell{false, db_test::Utf16Bytes(text), false}});
  const std::vector<uint8_t> image = builder.Build();
  const std::vector<SEdbPlace>& pieces = builder.RecordPieces(0, 0);
  ASSERT_GE(pieces.size(), 2u);
  EXPECT_NE(pieces.front().page, pieces.back().page);
  CEdbVol vol;
  ASSERT_TRUE(OpenImage(vol, image));
  CEdbVol::CRecord record;
  ASSERT_TRUE(vol.ReadRecord(0, 0, record));
  EXPECT_EQ(Text(record.FindProperty(0x0002001F)->GetString()), text);
}

// Expected results are for reading record 0 first and record 1 second on the same volume; with a
// shared piece that order decides the outcome.
struct SChainDamage {
  const char* what;
  std::function<void(SChained&)> damage;
  bool first_ok;
  bool second_ok;
};

class EdbChainDamage : public ::testing::TestWithParam<SChainDamage> {};

TEST_P(EdbChainDamage, RefusesTheBrokenRecordOnly) {
  SChained c = MakeChained();
  GetParam().damage(c);
  CEdbVol vol;
  ASSERT_TRUE(OpenImage(vol, c.image));
  ASSERT_EQ(vol.GetRecordCount(0), 2);
  CEdbVol::CRecord record;
  EXPECT_EQ(vol.ReadRecord(0, 0, record), GetParam().first_ok);
  EXPECT_EQ(vol.ReadRecord(0, 1, record), GetParam().second_ok);
  // The same record object has just been used for record 0, so a count of zero shows that a failed
  // read leaves no properties of the earlier one behind.
  if (!GetParam().second_ok) {
    EXPECT_EQ(record.GetCount(), 0);
  }
}

const SEdbPlace& Piece(SChained& c, int record, size_t k) { return c.builder.RecordPieces(0, record)[k]; }

// In loop_behind_the_start piece 2 links to piece 1, so the walk never meets piece 0 again and a
// check against the start alone would not end it. Adding 5 to a link changes its slot bits, giving
// a slot the page does not have. The link 0x7FFFF000 names logical page 0x7FFFF, slot 0. The
// checksum case flips a bit without SetLink, so the stored checksum stays as it was and no longer
// fits the page.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdbChainDamage,
    ::testing::Values(
        SChainDamage{"loop_back_to_start",
                     [](SChained& c) { SetLink(c, Piece(c, 0, 2), LinkTo(c.image, Piece(c, 0, 0))); }, false, true},
        SChainDamage{"piece_links_to_itself",
                     [](SChained& c) { SetLink(c, Piece(c, 0, 1), LinkTo(c.image, Piece(c, 0, 1))); }, false, true},
        SChainDamage{"loop_behind_the_start",
                     [](SChained& c) { SetLink(c, Piece(c, 1, 2), LinkTo(c.image, Piece(c, 1, 1))); }, true, false},
        SChainDamage{"link_to_unmapped_page", [](SChained& c) { SetLink(c, Piece(c, 0, 0), 0x7FFFF000); }, false,
                     true},
        SChainDamage{"link_to_missing_slot",
                     [](SChained& c) { SetLink(c, Piece(c, 0, 0), LinkTo(c.image, Piece(c, 0, 1)) + 5); }, false,
                     true},
        SChainDamage{"link_to_page_with_bad_checksum",
                     [](SChained& c) { c.image[size_t(Piece(c, 1, 1).page) * kPage + 4000] ^= 1; }, true, false},
        // Record 2 runs into record 1's second piece: the record read
        // first keeps it.
        SChainDamage{"chains_share_a_piece",
                     [](SChained& c) { SetLink(c, Piece(c, 1, 0), LinkTo(c.image, Piece(c, 0, 1))); }, true, false}),
    [](const ::testing::TestParamInfo<SChainDamage>& info) { return std::string(info.param.what); });

TEST(EdbChain, SharedPieceBelongsToTheRecordReadFirst) {
  SChained c = MakeChained();
  SetLink(c, Piece(c, 1, 0), LinkTo(c.image, Piece(c, 0, 1)));
  CEdbVol vol;
  ASSERT_TRUE(OpenImage(vol, c.image));
  CEdbVol::CRecord record;
  EXPECT_TRUE(vol.ReadRecord(0, 1, record));
  EXPECT_FALSE(vol.ReadRecord(0, 0, record));
  // The failed read of record 0 in between must not take the shared piece away from record 1.
  EXPECT_TRUE(vol.ReadRecord(0, 1, record));
}

// Slots over overlapping bytes of one page, each linking to the next: a
// chain of distinct pieces that would join far more bytes than the volume
// holds. Such a record is refused before its bytes are gathered.
TEST(EdbChain, ChainOfOverlappingPiecesLongerThanTheImageIsRefused) {
  CEdbBuilder builder;
  // The record has 3811 bytes and fits one piece, so a single page can be rewritten below as the
  // whole chain.
  builder.SetMaxPiece(4000);
  const int t = builder.AddTable(u"t", 0, kColumns);
  builder.AddRecord(t, {SEdbCell{false, {1, 0, 0, 0}, false},
                        SEdbCell{false, db_test::Utf16Bytes(std::u16string(1900, u'x')), false}});
  std::vector<uint8_t> image = builder.Build();
  const uint32_t page = builder.RecordPieces(t, 0)[0].page;
  const size_t base = size_t(page) * kPage;
  const uint32_t logical =
      uint32_t(image[base + 4]) | (uint32_t(image[base + 5]) << 8) | (uint32_t(image[base + 6] & 0x0F) << 16);
  constexpr uint32_t kSlots = 509;
  Put32(image, base + 20, kSlots);
  for (uint32_t i = 0; i < kSlots; ++i) {
    // The slot table takes 4 * 509 = 2036 bytes and the header 24, which leaves 2036 for data.
    // Slot i starts 4 * i into that area and runs to its end: slot 0 has 2036 bytes, slot 508 just
    // the 4 of its link. Together the slots claim 519180 bytes of one 4096-byte page.
    const uint32_t offset = 4 * i, size = (4096 - 4 * kSlots - 24) - offset;
    // Slot 0 keeps the flag that makes it the record's first piece.
    Put32(image, base + 4092 - 4 * i, offset | (size << 12) | (i == 0 ? 0x02000000u : 0));
    // Every piece links to the next slot and the last link is 0, so no piece is visited twice and
    // loop detection cannot be what refuses the record.
    Put32(image, base + 24 + offset, i + 1 < kSlots ? (logical << 12) | (i + 1) : 0);
  }
  CEdbBuilder::FixChecksum(image, page);
  CEdbVol vol;
  ASSERT_TRUE(OpenImage(vol, image));
  ASSERT_EQ(vol.GetRecordCount(0), 1);
  CEdbVol::CRecord record;
  EXPECT_FALSE(vol.ReadRecord(0, 0, record));
  EXPECT_EQ(record.GetCount(), 0);
}

TEST(EdbChain, PieceShorterThanItsLinkIsRefused) {
  SChained c = MakeChained();
  const SEdbPlace& p = Piece(c, 0, 1);
  const size_t entry = size_t(p.page) * kPage + 4092 - 4 * p.slot;
  const uint32_t old = uint32_t(c.image[entry]) | (uint32_t(c.image[entry + 1]) << 8);
  // Keeps the offset in the low 12 bits and sets the size above it to 3, one byte less than a link
  // needs. Reading two bytes of the old entry is enough for the offset.
  Put32(c.image, entry, (old & 0xFFF) | (3u << 12));
  Put32(c.image, size_t(p.page) * kPage, ComputeStoredPageChecksum(c.image.data() + size_t(p.page) * kPage));
  CEdbVol vol;
  ASSERT_TRUE(OpenImage(vol, c.image));
  CEdbVol::CRecord record;
  EXPECT_FALSE(vol.ReadRecord(0, 0, record));
  EXPECT_TRUE(vol.ReadRecord(0, 1, record));
}

TEST(EdbChain, PageVerdictIsTakenOnceAndReused) {
  SChained c = MakeChained();
  CEdbVol vol;
  ASSERT_TRUE(OpenImage(vol, c.image));
  // Spare bytes of the pages of record 1 (but not of record 2) change after
  // Open: the verdicts taken while the records were listed stand.
  std::vector<uint32_t> pages_of_second;
  for (const SEdbPlace& p : c.builder.RecordPieces(0, 1)) pages_of_second.push_back(p.page);
  for (const SEdbPlace& p : c.builder.RecordPieces(0, 0)) {
    // Pages that also hold a piece of the second record are left alone, so that record can still
    // be listed after the second Open.
    if (std::find(pages_of_second.begin(), pages_of_second.end(), p.page) == pages_of_second.end())
      vol.m_image.data[size_t(p.page) * kPage + 3000] ^= 0xFF;
  }
  CEdbVol::CRecord record;
  ASSERT_TRUE(vol.ReadRecord(0, 0, record));
  EXPECT_EQ(Text(record.FindProperty(0x0002001F)->GetString()), c.text1);
  // A fresh Open judges the pages again.
  ASSERT_TRUE(vol.Open());
  // A bad continuation page leaves its record listed, as the damage cases show, so the count falls
  // to 1 because the page with the first piece is now refused.
  EXPECT_EQ(vol.GetRecordCount(0), 1);
}

TEST(EdbChain, TruncatedChainedVolumeIsRefusedOrReadCleanly) {
  SChained c = MakeChained();
  // Cuts run from an empty image to the full one. A refused Open must list no databases, and one
  // that succeeds is accepted only at full length.
  for (size_t pages = 0; pages <= c.image.size() / kPage; ++pages) {
    CEdbVol vol;
    const std::vector<uint8_t> cut(c.image.begin(), c.image.begin() + long(pages * kPage));
    if (!OpenImage(vol, cut)) {
      EXPECT_EQ(vol.GetDatabaseCount(), 0) << pages;
      continue;
    }
    EXPECT_EQ(pages, c.image.size() / kPage);
  }
}

}  // namespace
