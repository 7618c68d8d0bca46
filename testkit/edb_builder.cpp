/*
 * Turns queued tables and records into a paged image. The adding calls only store bytes; Build
 * writes a catalog of tables and columns, then each table's page and data pages, then the page
 * map, and last the checksums. PlaceRecords cuts records into pieces and opens data pages through
 * NewPage, which also notes each page for the map. Build resets the page lists and the id counter,
 * so it can run again, and the layout accessors describe its latest result.
 */
#include "testkit/edb_builder.h"

#include <algorithm>
#include <numeric>

#include "testkit/lz77_encoder.h"

namespace testkit {

namespace {

constexpr uint32_t kKindTable = 3;
constexpr uint32_t kKindData = 4;
constexpr size_t kDataArea = 24;
// 1527 entries take 1527 / 3 * 8 = 4072 bytes; starting at byte 16 they end at 4088, within the
// page.
constexpr size_t kMapEntriesPerPage = 1527;

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  Put16(v, at, x);
  Put16(v, at + 2, x >> 16);
}

uint32_t Get32(const std::vector<uint8_t>& v, size_t at) {
  return uint32_t(v[at]) | (uint32_t(v[at + 1]) << 8) | (uint32_t(v[at + 2]) << 16) | (uint32_t(v[at + 3]) << 24);
}

// Entry index of the packed array at image[at...]: three 20-bit entries in
// every eight bytes.
void PutPacked20(std::vector<uint8_t>& image, size_t at, size_t index, uint32_t value) {
  // Index 4 is the middle entry of the second group: 0x12345 puts 5 in the high nibble of p[2],
  // 0x34 in p[3] and 0x12 in p[4]. The masks preserve the neighbour that shares a byte.
  uint8_t* p = image.data() + at + (index / 3) * 8;
  switch (index % 3) {
    case 0:
      p[0] = uint8_t(value);
      p[1] = uint8_t(value >> 8);
      p[2] = uint8_t((p[2] & 0xF0) | ((value >> 16) & 0x0F));
      break;
    case 1:
      p[2] = uint8_t((p[2] & 0x0F) | ((value & 0x0F) << 4));
      p[3] = uint8_t(value >> 4);
      p[4] = uint8_t(value >> 12);
      break;
    default:
      p[5] = uint8_t(value);
      p[6] = uint8_t(value >> 8);
      p[7] = uint8_t((p[7] & 0xF0) | ((value >> 16) & 0x0F));
      break;
  }
}

// EncodeRecord handles the bit type 15 and the variable types before it asks for a size; other
// types with size 0 add no bytes to the fixed area.
size_t FixedBytes(uint32_t type) {
  static const size_t kSizes[20] = {1, 2, 2, 4, 4, 8, 8, 0, 0, 0, 0, 0, 0, 8, 16, 0, 4, 8, 8, 19};
  return type < 20 ? kSizes[type] : 0;
}

bool IsVariable(uint32_t type) { return type == 8 || type == 9 || type == 11 || type == 12; }

void AppendName(std::vector<uint8_t>& out, const std::u16string& name, bool eight_bit) {
  for (char16_t c : name) {
    out.push_back(uint8_t(c));
    if (!eight_bit) out.push_back(uint8_t(c >> 8));
  }
}

}  // namespace

int CEdbBuilder::AddTable(const std::u16string& name, uint16_t flags, const std::vector<SEdbColumn>& columns,
                          bool eight_bit_name) {
  m_tables.push_back(STable{name, flags, columns, eight_bit_name, {}, {}});
  return int(m_tables.size() - 1);
}

int CEdbBuilder::AddRecordBytes(int table, const std::vector<uint8_t>& bytes) {
  // records and as_is run in parallel, so both must grow together; Build reads the flag to decide
  // whether StoredBytes still has to be applied.
  m_tables[size_t(table)].records.push_back(bytes);
  m_tables[size_t(table)].as_is.push_back(false);
  return int(m_tables[size_t(table)].records.size() - 1);
}

int CEdbBuilder::AddStoredRecord(int table, const std::vector<uint8_t>& stored) {
  m_tables[size_t(table)].records.push_back(stored);
  m_tables[size_t(table)].as_is.push_back(true);
  return int(m_tables[size_t(table)].records.size() - 1);
}

int CEdbBuilder::AddRecord(int table, const std::vector<SEdbCell>& cells) {
  return AddRecordBytes(table, EncodeRecord(m_tables[size_t(table)].columns, cells));
}

// Cells are looked up in AddTable order but written by column position, which also numbers the
// null bits, so positions must stay below the column count. A type 3 column with 4 bytes and a
// type 8 column with 3 give 4 + 1 + 4 + 2 + 3 = 14 bytes.
std::vector<uint8_t> CEdbBuilder::EncodeRecord(const std::vector<SEdbColumn>& columns,
                                               const std::vector<SEdbCell>& cells) {
  std::vector<size_t> order(columns.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return columns[a].position < columns[b].position; });
  const size_t c = columns.size();
  std::vector<uint8_t> nulls((c + 7) / 8, 0);
  std::vector<uint8_t> bits;
  std::vector<uint8_t> fixed;
  std::vector<uint8_t> offsets;
  std::vector<uint8_t> area;
  size_t bit = 0;
  for (size_t i : order) {
    const uint32_t type = columns[i].type_word & 0xFFFF;
    const SEdbCell& cell = cells[i];
    if (cell.null) nulls[columns[i].position / 8] |= uint8_t(1 << (columns[i].position % 8));
    if (type == 15) {
      // Bits are numbered among the bit columns alone, and a null one still uses up its bit; the
      // ninth starts a second byte.
      if (bits.size() * 8 <= bit) bits.push_back(0);
      if (!cell.null && !cell.bytes.empty() && (cell.bytes[0] & 1)) bits[bit / 8] |= uint8_t(1 << (bit % 8));
      ++bit;
    } else if (IsVariable(type)) {
      // A null gets an offset too, equal to the one of the next variable column, so it has no
      // length. The top bit is the text flag, which leaves 15 bits for the offset.
      const size_t start = area.size() | (cell.eight_bit ? 0x8000 : 0);
      offsets.push_back(uint8_t(start));
      offsets.push_back(uint8_t(start >> 8));
      if (!cell.null) area.insert(area.end(), cell.bytes.begin(), cell.bytes.end());
    } else {
      std::vector<uint8_t> value(FixedBytes(type), 0);
      // Short values are padded with zeros, long ones cut, and a null keeps its full width so that
      // later columns do not shift.
      if (!cell.null) std::copy_n(cell.bytes.begin(), std::min(value.size(), cell.bytes.size()), value.begin());
      fixed.insert(fixed.end(), value.begin(), value.end());
    }
  }
  std::vector<uint8_t> out(4, 0);
  Put16(out, 0, uint32_t(c));
  for (const std::vector<uint8_t>* part : {&nulls, &bits, &fixed, &offsets, &area})
    out.insert(out.end(), part->begin(), part->end());
  return out;
}

// Follows the form of EncodeRecord with fixed places: the count 38, a null bitmap of 5 bytes at 4
// that stays zero, fixed values from 9, variable offsets from 69 and text from 89. The third
// offset ends the second name: names of 24 and 4 bytes give offsets 0, 24 and 28.
std::vector<uint8_t> CEdbBuilder::CatalogRecord(uint16_t kind, const std::u16string& first, bool first_8bit,
                                                const std::u16string& second, bool second_8bit, uint16_t flags,
                                                uint16_t table_id, const SEdbColumn& column) {
  std::vector<uint8_t> text;
  AppendName(text, first, first_8bit);
  const size_t end1 = text.size();
  AppendName(text, second, second_8bit);
  std::vector<uint8_t> out(89 + text.size(), 0);
  Put16(out, 0, 38);
  Put16(out, 9, flags);
  Put16(out, 11, kind);
  Put16(out, 21, column.position);
  Put32(out, 23, column.property_id);
  Put16(out, 27, table_id);
  Put32(out, 41, column.type_word);
  out[49] = column.catalog_byte;
  Put16(out, 69, first_8bit ? 0x8000 : 0);
  Put16(out, 71, uint32_t(end1) | (second_8bit ? 0x8000 : 0));
  Put16(out, 73, uint32_t(text.size()));
  std::copy(text.begin(), text.end(), out.begin() + 89);
  return out;
}

// Two running sums modulo 65535 over little-endian 16-bit words, starting at byte 4 so that the
// stored checksum does not affect itself. They are joined by a multiplication, not a shift: a page
// whose only nonzero word is a 1 in its last two bytes gives 0x10000.
uint32_t CEdbBuilder::Checksum(const uint8_t* page) {
  uint64_t a = 0;
  uint64_t b = 0;
  for (size_t i = 4; i < kPage; i += 2) {
    a = (a + (uint32_t(page[i]) | (uint32_t(page[i + 1]) << 8))) % 65535;
    b = (b + a) % 65535;
  }
  return uint32_t(a * 0xFFFF + b);
}

void CEdbBuilder::FixChecksum(std::vector<uint8_t>& image, uint32_t page) {
  Put32(image, size_t(page) * kPage, Checksum(image.data() + size_t(page) * kPage));
}

const std::vector<SEdbPlace>& CEdbBuilder::RecordPieces(int table, int record) const {
  return m_recordPlaces[size_t(table)][size_t(record)];
}

const std::vector<SEdbPlace>& CEdbBuilder::TableRecordPieces(int table) const {
  return m_catalogPlaces[size_t(table)];
}

size_t CEdbBuilder::PieceOffset(const std::vector<uint8_t>& image, const SEdbPlace& place) const {
  const size_t page = size_t(place.page) * kPage;
  // Slot 0 is the last word of the page and slot 1 the one before it. The offset is read from the
  // image passed in, so a changed slot entry changes the result.
  return page + kDataArea + (Get32(image, page + kPage - 4 - 4 * place.slot) & 0xFFF);
}

// The image must consist of whole pages, as its size gives the new page number. The logical id has
// 20 bits below the kind.
uint32_t CEdbBuilder::NewPage(std::vector<uint8_t>& image, uint32_t logical, uint32_t kind, uint32_t owner) {
  const uint32_t page = uint32_t(image.size() / kPage);
  image.resize(image.size() + kPage, 0);
  Put32(image, size_t(page) * kPage + 4, logical | (kind << 20));
  if (kind == kKindData) Put32(image, size_t(page) * kPage + 16, owner);
  m_mapped.emplace_back(page, logical);
  return page;
}

std::vector<uint8_t> CEdbBuilder::StoredBytes(const STable& table, const std::vector<uint8_t>& bytes) const {
  if ((table.flags & 4) == 0) return bytes;
  std::vector<uint8_t> coded;
  if (!m_storeRaw && bytes.size() > 8 && bytes.size() <= 65536) coded = EncodeLz77(bytes);
  // Coded bytes are used only when strictly shorter, because equal sizes in the two header words
  // mean uncompressed: 100 bytes coded to 60 store 60 and 100, uncompressed ones 100 and 100.
  const bool compress = !coded.empty() && coded.size() < bytes.size() && coded.size() >= 8;
  const std::vector<uint8_t>& body = compress ? coded : bytes;
  std::vector<uint8_t> out(4, 0);
  Put16(out, 0, uint32_t(body.size()));
  Put16(out, 2, uint32_t(bytes.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

struct CEdbBuilder::SPageState {
  uint32_t page = 0;
  uint32_t logical = 0;
  size_t used = 0;
  uint32_t slots = 0;
};

namespace {

struct SPiece {
  SEdbPlace place;
  uint32_t logical;
  size_t offset;
  size_t from;
  size_t n;
};

}  // namespace

// Pieces grow up from byte 24 while slot entries grow down from the page end. With default
// settings, a 5000-byte record that starts a page becomes pieces of 4000, 56 and 944 bytes: the
// first leaves room for 60, of which the link takes 4, and the last needs a new page. A link names
// the following piece, so links are written in a second pass once all pieces have places.
void CEdbBuilder::PlaceRecords(std::vector<uint8_t>& image, uint32_t owner,
                               const std::vector<std::vector<uint8_t>>& records,
                               std::vector<std::vector<SEdbPlace>>& places, std::vector<uint32_t>* pages) {
  SPageState cur;
  bool have = false;
  places.assign(records.size(), {});
  for (size_t r = 0; r < records.size(); ++r) {
    const std::vector<uint8_t>& bytes = records[r];
    std::vector<SPiece> pieces;
    size_t pos = 0;
    // The body runs at least once, so an empty record still gets a piece and a slot.
    do {
      const size_t remaining = bytes.size() - pos;
      const size_t want = std::min(remaining, m_maxPiece);
      const size_t dir = kPage - 4 * (size_t(cur.slots) + 1);
      size_t room = have && dir > kDataArea + cur.used ? dir - kDataArea - cur.used : 0;
      // Behind the link there must be room for 16 payload bytes, or for the whole piece if it is
      // shorter; otherwise a new page is opened.
      if (!have || (!pieces.empty() && m_newPagePerPiece) || room < 4 + std::min<size_t>(want, 16)) {
        cur.logical = m_nextLogical++;
        cur.page = NewPage(image, cur.logical, kKindData, owner);
        cur.used = 0;
        cur.slots = 0;
        have = true;
        if (pages) pages->push_back(cur.page);
        room = kPage - 4 - kDataArea;
      }
      // Link and payload together stay within 0xFFF, the limit of the 12-bit length field. The
      // maximum piece size must not be 0, or pos would not advance.
      const size_t n = std::min({want, room - 4, size_t(0xFFF - 4)});
      pieces.push_back(SPiece{{cur.page, cur.slots}, cur.logical, cur.used, pos, n});
      cur.used += 4 + n;
      ++cur.slots;
      Put32(image, size_t(cur.page) * kPage + 20, cur.slots);
      pos += n;
    } while (pos < bytes.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
      const SPiece& p = pieces[k];
      // Zero ends the chain; data page ids start at 0x10000, so a real link is not zero.
      const uint32_t link = k + 1 < pieces.size() ? (pieces[k + 1].logical << 12) | pieces[k + 1].place.slot : 0;
      const size_t page = size_t(p.place.page) * kPage;
      Put32(image, page + kDataArea + p.offset, link);
      std::copy_n(bytes.begin() + long(p.from), p.n, image.begin() + long(page + kDataArea + p.offset + 4));
      // A first piece of 4000 bytes at offset 0 gives 0x02FA4000, with the length 4004 in bits 12
      // to 23.
      const uint32_t entry = uint32_t(p.offset) | (uint32_t(4 + p.n) << 12) | (k == 0 ? 0x02000000u : 0u);
      Put32(image, page + kPage - 4 - 4 * size_t(p.place.slot), entry);
      places[r].push_back(p.place);
    }
  }
}

std::vector<uint8_t> CEdbBuilder::Build() {
  std::vector<uint8_t> image(3 * kPage, 0);
  m_mapped.clear();
  m_nextLogical = 0x10000;
  m_catalogPages.clear();
  m_tablePages.clear();
  m_catalogTablePage = NewPage(image, kCatalogId, kKindTable, 0);
  std::vector<std::vector<uint8_t>> catalog;
  // Table records come before all column records, so the pieces of table t sit at index t of
  // m_catalogPlaces, where TableRecordPieces looks.
  for (size_t t = 0; t < m_tables.size(); ++t) {
    const STable& table = m_tables[t];
    catalog.push_back(CatalogRecord(1, u"__SysObjects", false, table.name, table.eight_bit_name, table.flags,
                                    uint16_t(TableId(int(t))), SEdbColumn{}));
  }
  for (const STable& table : m_tables)
    for (const SEdbColumn& column : table.columns)
      catalog.push_back(CatalogRecord(4, table.name, table.eight_bit_name, column.name, false, 0, 0, column));
  PlaceRecords(image, kCatalogId, catalog, m_catalogPlaces, &m_catalogPages);
  m_recordPlaces.assign(m_tables.size(), {});
  for (size_t t = 0; t < m_tables.size(); ++t) {
    m_tablePages.push_back(NewPage(image, TableId(int(t)), kKindTable, 0));
    std::vector<std::vector<uint8_t>> stored;
    const STable& table = m_tables[t];
    for (size_t r = 0; r < table.records.size(); ++r)
      stored.push_back(table.as_is[r] ? table.records[r] : StoredBytes(table, table.records[r]));
    PlaceRecords(image, TableId(int(t)), stored, m_recordPlaces[t], nullptr);
  }
  Put32(image, 16, 0x002DD714);
  Put32(image, 20, 2);
  Put32(image, 44, MapRootPage());
  const std::vector<std::pair<uint32_t, uint32_t>> mapped = m_mapped;
  // Map pages are appended without NewPage and so do not list themselves. With 1600 mapped pages,
  // page 2 takes 1527 entries and a new page at the end takes the other 73.
  for (size_t k = 0; k * kMapEntriesPerPage < mapped.size(); ++k) {
    uint32_t map_page = MapPage();
    if (k > 0) {
      map_page = uint32_t(image.size() / kPage);
      image.resize(image.size() + kPage, 0);
    }
    PutPacked20(image, size_t(MapRootPage()) * kPage + 16, k, map_page);
    for (size_t j = 0; j < kMapEntriesPerPage && k * kMapEntriesPerPage + j < mapped.size(); ++j)
      PutPacked20(image, size_t(map_page) * kPage + 16, j, mapped[k * kMapEntriesPerPage + j].first);
  }
  // Checksums come last, since a later write to a page would leave its stored value stale.
  for (uint32_t p = 0; p < image.size() / kPage; ++p) FixChecksum(image, p);
  return image;
}

}  // namespace testkit
