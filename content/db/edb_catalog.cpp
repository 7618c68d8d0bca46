// The system catalog of an EDB volume: its table and column records.

#include <algorithm>
#include <new>
#include <string>

#include "content/db/edb_pages.h"
#include "content/db/edb_volume.h"
#include "foundation/endian.h"
#include "foundation/sys/codepage.h"
#include "foundation/wstr.h"

namespace {

constexpr uint32_t kCatalogColumns = 38;
constexpr size_t kTextArea = 89;
constexpr uint32_t kKindTable = 1;
constexpr uint32_t kKindColumn = 4;
constexpr uint32_t kBitColumnType = 15;
constexpr uint16_t kEightBitText = 0x8000;

struct SCatalogRecord {
  uint32_t kind;
  CString owner;  // first name
  CString name;   // second name
};

// text = bytes[0, n): 8-bit text through the ANSI code page, else UTF-16
// over an even byte count; both end at the first zero unit. False when
// memory runs out.
bool CatalogName(const uint8_t* bytes, size_t n, bool eight_bit, CString& text) {
  text.Empty();
  if (eight_bit) {
    size_t length = 0;
    while (length < n && bytes[length] != 0) ++length;
    const std::u16string wide = JyxAnsiToUtf16(reinterpret_cast<const char*>(bytes), length);
    return wide.empty() || text.Append(wide.c_str(), int(wide.size()));
  }
  const size_t units = n / 2;
  size_t length = 0;
  while (length < units && ReadLe16(bytes + 2 * length) != 0) ++length;
  if (length == 0) return true;
  char16_t* out = text.GetBuffer(int(length));
  if (!out) return false;
  for (size_t i = 0; i < length; ++i) out[i] = char16_t(ReadLe16(bytes + 2 * i));
  text.ReleaseBuffer(int(length));
  return true;
}

enum class EParse { Parsed, NotARecord, OutOfMemory };

// The structure shared by table and column records: 38 columns, names in
// order and inside the record.
EParse ParseCatalogRecord(const uint8_t* p, size_t size, SCatalogRecord* out) {
  if (size < kTextArea || (ReadLe16(p) & 0x7FF) != kCatalogColumns) return EParse::NotARecord;
  const uint16_t first = ReadLe16(p + 69);
  const uint16_t middle = ReadLe16(p + 71);
  const size_t start1 = first & 0x7FFF;
  const size_t end1 = middle & 0x7FFF;
  const size_t end2 = ReadLe16(p + 73) & 0x7FFF;
  if (size < kTextArea + end2 || start1 > end1 || end1 > end2) return EParse::NotARecord;
  out->kind = ReadLe16(p + 11);
  if (!CatalogName(p + kTextArea + start1, end1 - start1, (first & kEightBitText) != 0, out->owner) ||
      !CatalogName(p + kTextArea + end1, end2 - end1, (middle & kEightBitText) != 0, out->name))
    return EParse::OutOfMemory;
  return EParse::Parsed;
}

bool ColumnBefore(const CEdbVol::CDbInfo::SColumnInfo& a, const CEdbVol::CDbInfo::SColumnInfo& b) {
  if (a.position != b.position) return a.position < b.position;
  if (a.property_id != b.property_id) return a.property_id < b.property_id;
  if (a.type != b.type) return a.type < b.type;
  return a.catalog_byte < b.catalog_byte;
}

}  // namespace

template <class F>
bool CEdbVol::ForEachCatalogRecord(F fn, uint32_t* unreadable) {
  const CPageList* pages = FindPageList(kCatalogTableId);
  if (!pages) return Fail(EEdbFailure::NoCatalog);
  uint32_t ignored = 0;
  if (!unreadable) unreadable = &ignored;
  CJyxBinaryBuffer bytes;
  for (int k = 0; k < pages->count; ++k) {
    uint32_t physical = 0;
    const uint8_t* page = PhysicalPage(pages->data[k], &physical) ? ReadPage(physical) : nullptr;
    if (!page || EdbSlotCount(page) > kEdbMaxSlots) {
      ++*unreadable;
      continue;
    }
    const uint32_t slots = EdbSlotCount(page);
    for (uint32_t i = 0; i < slots; ++i) {
      if ((EdbSlotEntry(page, i) & kEdbSlotStartsRecord) == 0) continue;
      bool outOfMemory = false;
      if (!ReadRecordData(physical, i, bytes, &outOfMemory)) {
        // A catalog record dropped for want of memory would make a table
        // or a column look absent.
        if (outOfMemory) return Fail(EEdbFailure::OutOfMemory);
        ++*unreadable;
        continue;
      }
      if (!fn(bytes.data, size_t(bytes.size))) return Fail(EEdbFailure::OutOfMemory);
    }
  }
  return true;
}

bool CEdbVol::ReadTables() {
  DeleteTables();
  // Both walks meet the same pages and records: the damage is counted once,
  // here.
  m_unreadableCatalog = 0;
  return ForEachCatalogRecord([this](const uint8_t* p, size_t size) { return AddTable(p, size); },
                              &m_unreadableCatalog);
}

bool CEdbVol::AddTable(const uint8_t* p, size_t size) {
  SCatalogRecord record;
  const EParse parsed = ParseCatalogRecord(p, size, &record);
  if (parsed == EParse::NotARecord) {
    // Every catalog record has the catalog's layout: one that does not is
    // damaged, and may have been a table or a column.
    ++m_unreadableCatalog;
    return true;
  }
  if (parsed != EParse::Parsed) return false;
  if (record.kind != kKindTable || JyxStrICmp(record.owner, u"__SysObjects") != 0) return true;
  const uint32_t table_id = ReadLe16(p + 27);
  if (!FindPageList(table_id)) return true;
  // Table ids name table pages, one per table; a second table under one id
  // would list the same records again. One of the two is damaged.
  uint32_t known = 0;
  if (m_tableById.LookupValue(table_id, known)) {
    ++m_unreadableCatalog;
    return true;
  }
  CDbInfo* info = new (std::nothrow) CDbInfo();
  if (!info) return false;
  info->m_name = record.name;
  info->m_flags = ReadLe16(p + 9);
  info->m_tableId = table_id;
  const int index = m_tables.Add(info);
  if (index < 0) {
    delete info;
    return false;
  }
  // The table stays in m_tables (freed with the others) even when a map
  // could not take it: Open fails then.
  return m_tableById.SetValue(table_id, uint32_t(index)) && m_tableByName.SetValue(info->m_name, uint32_t(index));
}

bool CEdbVol::ReadColumns() {
  if (!ForEachCatalogRecord([this](const uint8_t* p, size_t size) { return AddColumn(p, size); }, nullptr))
    return false;
  for (int t = 0; t < m_tables.count; ++t) {
    CJyxArray<CDbInfo::SColumnInfo>& columns = m_tables.data[t]->m_columns;
    std::sort(columns.data, columns.data + columns.count, ColumnBefore);
  }
  return true;
}

bool CEdbVol::AddColumn(const uint8_t* p, size_t size) {
  SCatalogRecord record;
  const EParse parsed = ParseCatalogRecord(p, size, &record);
  if (parsed != EParse::Parsed) return parsed == EParse::NotARecord;
  if (record.kind != kKindColumn) return true;
  uint32_t index = 0;
  if (!m_tableByName.LookupValue(record.owner, index)) return true;
  CDbInfo& table = *m_tables.data[index];
  const CDbInfo::SColumnInfo column{ReadLe32(p + 23), ReadLe32(p + 41), ReadLe16(p + 21), p[49]};
  // A dropped column would shift every later field of every record.
  if (table.m_columns.Add(column) < 0) return false;
  if ((column.type & 0xFFFF) == kBitColumnType) ++table.m_bitColumns;
  return true;
}
