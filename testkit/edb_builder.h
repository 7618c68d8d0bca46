#pragma once
// Writes EDB volume images for tests, from the layout of the format:
// 4096-byte pages with a Fletcher checksum in their first word, page 0 the
// volume header, a root page and map pages of packed 20-bit entries, the
// system catalog (table 0x403) with a record per table and per column, and
// per table a table page and data pages whose slots hold record pieces,
// chained across pages when a record does not fit.
//
// After Build the layout accessors give the pages and slots of everything,
// so that tests can damage any field and then fix the checksum (or not).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct SEdbColumn {
  uint32_t property_id = 0;
  uint32_t type_word = 0;  // low 16 bits: storage type
  uint16_t position = 0;
  uint8_t catalog_byte = 0;
  std::u16string name = u"col";
};

// One value of a record, in the order of the table's columns.
struct SEdbCell {
  bool null = false;
  std::vector<uint8_t> bytes;  // fixed: the stored bytes; bit: bytes[0] & 1
  bool eight_bit = false;      // variable: mark the value as 8-bit text
};

struct SEdbPlace {
  uint32_t page = 0;  // physical
  uint32_t slot = 0;
};

class CEdbBuilder {
 public:
  static constexpr size_t kPage = 4096;
  static constexpr uint32_t kCatalogId = 0x403;

  // Adds a table; flags bit 2 makes its records compressed. An 8-bit name
  // is written one byte per unit (low byte). Returns the table index.
  int AddTable(const std::u16string& name, uint16_t flags, const std::vector<SEdbColumn>& columns,
               bool eight_bit_name = false);
  // Adds a record of raw record bytes (before compression).
  int AddRecordBytes(int table, const std::vector<uint8_t>& bytes);
  // Adds a record whose stored bytes are given as they are (for a
  // compressed table: the {S, D, coded} form, not compressed again).
  int AddStoredRecord(int table, const std::vector<uint8_t>& stored);
  // Adds a record laid out from cells (one per column, in AddTable order).
  int AddRecord(int table, const std::vector<SEdbCell>& cells);
  // Largest piece payload (after the link); records longer are chained.
  void SetMaxPiece(size_t n) { m_maxPiece = n; }
  // Every continuation piece goes to a fresh page.
  void SetPiecesOnNewPages(bool on) { m_newPagePerPiece = on; }
  // Store compressed tables' records uncompressed (S = D) all the same.
  void SetStoreUncompressed(bool on) { m_storeRaw = on; }

  std::vector<uint8_t> Build();

  // Layout of the last image built.
  uint32_t MapRootPage() const { return 1; }
  uint32_t MapPage() const { return 2; }
  uint32_t CatalogTablePage() const { return m_catalogTablePage; }
  const std::vector<uint32_t>& CatalogDataPages() const { return m_catalogPages; }
  uint32_t TableId(int table) const { return kCatalogId + 1 + uint32_t(table); }
  uint32_t TablePage(int table) const { return m_tablePages[size_t(table)]; }
  // The pieces of record r of table t in chain order (the first starts it).
  const std::vector<SEdbPlace>& RecordPieces(int table, int record) const;
  // The pieces of the catalog record of table t / column c of table t.
  const std::vector<SEdbPlace>& TableRecordPieces(int table) const;
  // Byte offset within the image of a piece's bytes (its link first).
  size_t PieceOffset(const std::vector<uint8_t>& image, const SEdbPlace& place) const;

  // Layout of a record from cells: count, null bitmap, bit values, fixed
  // area, variable offsets, variable area (columns taken by position).
  static std::vector<uint8_t> EncodeRecord(const std::vector<SEdbColumn>& columns,
                                           const std::vector<SEdbCell>& cells);
  // A catalog record: kind 1 (table) or 4 (column) with its two names.
  static std::vector<uint8_t> CatalogRecord(uint16_t kind, const std::u16string& first, bool first_8bit,
                                            const std::u16string& second, bool second_8bit, uint16_t flags,
                                            uint16_t table_id, const SEdbColumn& column);
  // The page checksum (the page's first word counted as zero).
  static uint32_t Checksum(const uint8_t* page);
  // Writes the checksum of physical page n into its first word.
  static void FixChecksum(std::vector<uint8_t>& image, uint32_t page);

 private:
  struct STable {
    std::u16string name;
    uint16_t flags;
    std::vector<SEdbColumn> columns;
    bool eight_bit_name;
    std::vector<std::vector<uint8_t>> records;
    std::vector<bool> as_is;
  };
  struct SPageState;
  void PlaceRecords(std::vector<uint8_t>& image, uint32_t owner, const std::vector<std::vector<uint8_t>>& records,
                    std::vector<std::vector<SEdbPlace>>& places, std::vector<uint32_t>* pages);
  uint32_t NewPage(std::vector<uint8_t>& image, uint32_t logical, uint32_t kind, uint32_t owner);
  std::vector<uint8_t> StoredBytes(const STable& table, const std::vector<uint8_t>& bytes) const;

  std::vector<STable> m_tables;
  size_t m_maxPiece = 4000;
  bool m_newPagePerPiece = false;
  bool m_storeRaw = false;
  uint32_t m_nextLogical = 0x10;
  uint32_t m_catalogTablePage = 0;
  std::vector<uint32_t> m_catalogPages;
  std::vector<uint32_t> m_tablePages;
  std::vector<std::vector<std::vector<SEdbPlace>>> m_recordPlaces;
  std::vector<std::vector<SEdbPlace>> m_catalogPlaces;
  std::vector<std::pair<uint32_t, uint32_t>> m_mapped;  // physical page, logical id
};

}  // namespace testkit
