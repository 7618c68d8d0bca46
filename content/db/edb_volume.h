#pragma once
// CEdbVol: reader of the page-based EDB database volume, the format of the
// PIM volume "pim.vol" in a backup.
//
// The volume is a run of checksummed 4096-byte pages (edb_pages.h). Page 0
// names the root of a two-level page map from logical page ids to physical
// pages. Table pages (kind 3) stand for tables; table data pages (kind 4)
// name their table and keep records in slots, a record being a chain of
// pieces across pages. The system catalog (table id 0x403) describes the
// tables and their columns; records are decoded into the CDbCommon model.
//
// The image is untrusted: every offset, size, count and link in it is
// checked before use. Structural damage (page 0, the page map, no catalog)
// fails Open; damaged catalog entries, pages and records are left out, and
// what Open left out is counted (CDbInfo::m_unreadablePages,
// GetUnreadableCatalogCount) so that a volume with parts missing does not
// pass for a whole one.
//
// Files: edb_volume.cpp (open, page map, table pages, record lists),
// edb_catalog.cpp (the system catalog's tables and columns), edb_record.cpp
// (records: chains of pieces, decompression, columns), edb_pages.* (the page
// format).

#include <cstddef>
#include <cstdint>

#include "content/db/db_common.h"
#include "foundation/array.h"
#include "foundation/binary_buffer.h"
#include "foundation/map.h"
#include "foundation/string.h"

// Why CEdbVol::Open refused its image: the first check that failed.
enum class EEdbFailure {
  None,                // opened (or not tried)
  NotAVolume,          // no whole page, or page 0 has another id, signature, version or flags
  BadChecksum,         // page 0, the page map's root or one of its pages fails its checksum
  MapOutsideImage,     // the page map names a page past the end of the image
  DuplicateLogicalId,  // the page map gives one logical page id to two pages
  NoCatalog,           // no table pages for the system catalog
  OutOfMemory,         // the page map or the tables could not be held
};

class CEdbVol {
 public:
  static constexpr uint32_t kCatalogTableId = 0x403;
  static constexpr uint32_t kCompressedTableFlag = 0x4;

  class CProperty : public CDbCommon::CProperty {};
  class CRecord : public CDbCommon::CRecord {};

  class CDbInfo {
   public:
    struct SColumnInfo {
      uint32_t property_id;  // Windows CE layout
      uint32_t type;         // low 16 bits: storage type
      uint32_t position;     // null-bitmap bit and sort key
      uint32_t catalog_byte;
    };
    struct SRecordInfo {
      uint32_t record_id;  // ((logical page id | 0x40000) << 12) | slot
      uint32_t physical_page;
      uint32_t slot;
    };

    CDbInfo() = default;
    CDbInfo(const CDbInfo&) = delete;
    CDbInfo& operator=(const CDbInfo&) = delete;
    virtual ~CDbInfo() = default;
    CString GetName() const { return m_name; }

    CString m_name;
    uint32_t m_flags = 0;
    uint32_t m_tableId = 0;
    CJyxArray<SColumnInfo> m_columns;  // sorted by position
    uint32_t m_bitColumns = 0;         // columns of storage type 15
    CJyxArray<SRecordInfo> m_records;  // page-list and slot order
    // Data pages of the table that Open could not list the records of (a
    // failed checksum, a slot count past the limit): their records are not
    // in m_records, and how many there were is not known.
    uint32_t m_unreadablePages = 0;
  };

  CEdbVol();
  CEdbVol(const CEdbVol&) = delete;
  CEdbVol& operator=(const CEdbVol&) = delete;
  // Frees everything, the image included.
  virtual ~CEdbVol();

  // Clears, verifies page 0 and reads the page map, table pages, tables,
  // columns and record lists of m_image. true when all steps succeed; on
  // false the derived state is cleared again (the image stays) and
  // GetFailure says why.
  bool Open();
  // Why the last Open failed; None after one that succeeded. Clear and
  // Reset keep it.
  EEdbFailure GetFailure() const { return m_failure; }
  // Deletes tables, page lists, maps and page verdicts; keeps the image.
  void Clear();
  // Clear, then frees the image.
  void Reset();

  // Catalog pages and catalog records that the last Open could not read
  // (a failed checksum, a slot count past the limit, a broken chain) or
  // that contradict the catalog's layout (not 38 columns, names out of
  // order or past the record, a table id already taken): a table, or
  // columns of one, may be missing because of them. 0 when not open.
  uint32_t GetUnreadableCatalogCount() const { return m_unreadableCatalog; }
  // Number of tables found by the last Open (0 when not open).
  int GetDatabaseCount() const { return m_tables.count; }
  // Table i, owned by the reader until Clear; null out of range.
  const CDbInfo* GetDatabase(int i) const;
  // Position of the table with exactly that name (case-sensitive; of two
  // tables of one name the later in catalog order); -1 when none.
  // *outOfMemory (may be null) is set when -1 comes from memory running out.
  int FindDatabase(const char16_t* name, bool* outOfMemory = nullptr) const;
  // Records of table t; 0 for a position out of range.
  int GetRecordCount(int table) const;
  // Empties record and decodes record index of table into it. false, with
  // record empty, when table or index is out of range, a page fails its
  // checksum, the chain of pieces is broken, loops or runs into another
  // record's pieces, or the columns cannot be decoded; *outOfMemory (may be
  // null) then says whether memory ran out (as opposed to damage).
  bool ReadRecord(int table, int index, CDbCommon::CRecord& record, bool* outOfMemory = nullptr) const;

  // The volume file's bytes, written by the owner before Open and left
  // unchanged while the volume is open (page verdicts and record lists
  // refer to it).
  CJyxBinaryBuffer m_image;

 private:
  using CPageList = CJyxCopyableArray<uint32_t>;

  const uint8_t* ReadPage(uint32_t physical) const;
  bool ReadPageMap(uint32_t root);
  bool ReadMapPage(const uint8_t* map_page);
  bool ReadTablePages();
  CPageList* FindPageList(uint32_t table_id) const;
  CPageList* FindOrAddPageList(uint32_t table_id);
  bool ReadTables();
  bool ReadColumns();
  // One catalog record; false only when memory ran out (a record that is
  // no table or column, or names none known, is passed over).
  bool AddTable(const uint8_t* record, size_t size);
  bool AddColumn(const uint8_t* record, size_t size);
  bool ReadRecordLists();
  bool ListTableRecords(CDbInfo& table, const CPageList& pages);
  bool PhysicalPage(uint32_t logical, uint32_t* physical) const;
  // *outOfMemory (may be null) is set when the bytes fail for lack of memory.
  bool ReadRecordData(uint32_t physical, uint32_t slot, CJyxBinaryBuffer& out, bool* outOfMemory = nullptr) const;
  bool ClaimPiece(uint32_t physical, uint32_t slot, uint32_t owner, bool* outOfMemory) const;
  bool DecodeRecord(const CDbInfo& table, const uint8_t* bytes, size_t size, CDbCommon::CRecord& record,
                    bool* outOfMemory) const;
  void DeleteTables();
  void FreePieceOwners();
  // Keeps the first failure of an Open; returns false.
  bool Fail(EEdbFailure failure);
  // The page at physical for the page map: MapOutsideImage or BadChecksum
  // (recorded) when it cannot be used.
  const uint8_t* ReadMapPageAt(uint32_t physical);

  // The catalog walk: fn(record bytes, size) for every live slot of every
  // readable catalog page. false when there is no catalog, or (OutOfMemory)
  // when fn returned false or a record's bytes could not be held. The pages
  // and records it cannot read are counted in *unreadable (may be null).
  template <class F>
  bool ForEachCatalogRecord(F fn, uint32_t* unreadable);

  EEdbFailure m_failure = EEdbFailure::None;
  uint32_t m_pageCount = 0;
  uint32_t m_unreadableCatalog = 0;
  CJyxArray<uint32_t> m_pageHeaders;
  CScalarMap<uint32_t, uint32_t> m_physicalByLogical{5};
  CJyxObjArray<CPageList> m_tablePages;
  CScalarMap<uint32_t, uint32_t> m_tablePagesById{5};
  CJyxArray<CDbInfo*> m_tables;
  CStringMap<CString, uint32_t> m_tableByName{5};
  CScalarMap<uint32_t, uint32_t> m_tableById{5};
  // Per physical page: 0 not yet checked, 1 checksum good, 2 bad.
  mutable CJyxArray<uint8_t> m_pageVerdicts;
  // Per physical page, made when a chain first reaches the page: for each
  // slot, 1 + the start key of the record whose chain reached it first.
  mutable CJyxArray<uint32_t*> m_pieceOwners;
};

// The FILETIME of an EDB date: ticks of 1/300 s since midnight and days
// since 1900-01-01, rounded to 100 ns as the device does (unsigned 64-bit
// arithmetic).
uint64_t EdbDateToFileTime(uint32_t ticks, uint32_t days);
