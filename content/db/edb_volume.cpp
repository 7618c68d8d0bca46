/*
 * Opens a volume image by building its lookup tables in stages, and hands out pages whose checksum
 * holds. Open runs the stages in order: the page map yields a header word per physical page and
 * the logical-to-physical map, from which data pages are grouped by table, and the record lists
 * are made last, once the tables are known. ReadPage is the gate for page content and remembers
 * its verdict for each page. A stage that fails records its reason through Fail, and Open then
 * drops all that was derived but keeps the image.
 */
#include "content/db/edb_volume.h"

#include <algorithm>
#include <new>

#include "content/db/db_maps.h"
#include "content/db/edb_pages.h"
#include "foundation/endian.h"

namespace {

constexpr uint32_t kSignature = 0x002DD714;
constexpr uint32_t kVersion = 2;
constexpr uint32_t kRootEntries = 1024;
// 1527 entries fill 509 groups of eight bytes, 4072 in all, so from offset 16 they end at 4088,
// inside the page.
constexpr uint32_t kMapEntries = 1527;
constexpr uint32_t kPackedOffset = 16;
constexpr uint8_t kVerdictGood = 1;
constexpr uint8_t kVerdictBad = 2;

}  // namespace

CEdbVol::CEdbVol() = default;

CEdbVol::~CEdbVol() { Reset(); }

// The array holds plain pointers, so the tables are deleted one by one. The two maps hold
// positions in m_tables and have to be emptied with it.
void CEdbVol::DeleteTables() {
  for (int i = 0; i < m_tables.count; ++i) delete m_tables.data[i];
  m_tables.RemoveAll();
  ResetDbMap(m_tableByName);
  ResetDbMap(m_tableById);
}

void CEdbVol::Clear() {
  DeleteTables();
  m_tablePages.RemoveAll();
  ResetDbMap(m_tablePagesById);
  m_pageHeaders.RemoveAll();
  ResetDbMap(m_physicalByLogical);
  // Verdicts and piece claims describe the current image; kept past this point, they would be
  // applied to the bytes of the next one.
  m_pageVerdicts.RemoveAll();
  FreePieceOwners();
  m_pageCount = 0;
  m_unreadableCatalog = 0;
}

void CEdbVol::Reset() {
  Clear();
  m_image.Free();
}

const CEdbVol::CDbInfo* CEdbVol::GetDatabase(int i) const {
  return (i >= 0 && i < m_tables.count) ? m_tables.data[i] : nullptr;
}

int CEdbVol::FindDatabase(const char16_t* name, bool* outOfMemory) const {
  if (outOfMemory) *outOfMemory = false;
  const CString key(name);
  uint32_t index = 0;
  if (key.IsEmpty() && name && *name) {
    // The key got no memory: the table may well be there.
    if (outOfMemory) *outOfMemory = true;
    return -1;
  }
  if (!m_tableByName.LookupValue(key, index)) return -1;
  return int(index);
}

int CEdbVol::GetRecordCount(int table) const {
  const CDbInfo* info = GetDatabase(table);
  return info ? info->m_records.count : 0;
}

// A page is summed on its first use only. After Clear the page count is 0, so every page number is
// refused.
const uint8_t* CEdbVol::ReadPage(uint32_t physical) const {
  if (physical >= m_pageCount || uint32_t(m_pageVerdicts.count) != m_pageCount) return nullptr;
  const uint8_t* page = m_image.data + size_t(physical) * kEdbPageSize;
  uint8_t& verdict = m_pageVerdicts.data[physical];
  if (verdict == 0) verdict = ComputeStoredPageChecksum(page) == ReadLe32(page) ? kVerdictGood : kVerdictBad;
  return verdict == kVerdictGood ? page : nullptr;
}

bool CEdbVol::Fail(EEdbFailure failure) {
  if (m_failure == EEdbFailure::None) m_failure = failure;
  return false;
}

bool CEdbVol::Open() {
  Clear();
  m_failure = EEdbFailure::None;
  if (!m_image.data || m_image.size < kEdbPageSize) return Fail(EEdbFailure::NotAVolume);
  // A partial page at the end is left out: 10000 bytes make 2 pages.
  m_pageCount = uint32_t(m_image.size / kEdbPageSize);
  if (!m_pageVerdicts.SetSize(int(m_pageCount))) {
    Clear();
    return Fail(EEdbFailure::OutOfMemory);
  }
  const uint8_t* page0 = ReadPage(0);
  if (!page0 || ReadLe32(page0 + 4) != 0 || ReadLe32(page0 + 16) != kSignature || ReadLe32(page0 + 20) != kVersion ||
      (ReadLe32(page0 + 56) & 1) != 0) {
    // Clear keeps m_failure, so the reason recorded here is still there for GetFailure.
    Fail(page0 ? EEdbFailure::NotAVolume : EEdbFailure::BadChecksum);
    Clear();
    return false;
  }
  if (ReadPageMap(ReadLe32(page0 + 44)) && ReadTablePages() && ReadTables() && ReadColumns() && ReadRecordLists())
    return true;
  Clear();
  return false;
}

// ReadPage answers null both for a page past the end and for a bad checksum; testing the range
// first lets the two be reported apart.
const uint8_t* CEdbVol::ReadMapPageAt(uint32_t physical) {
  if (physical >= m_pageCount) {
    Fail(EEdbFailure::MapOutsideImage);
    return nullptr;
  }
  const uint8_t* page = ReadPage(physical);
  if (!page) Fail(EEdbFailure::BadChecksum);
  return page;
}

bool CEdbVol::ReadPageMap(uint32_t root) {
  m_pageHeaders.RemoveAll();
  ResetDbMap(m_physicalByLogical);
  const uint8_t* root_page = ReadMapPageAt(root);
  if (!root_page) return false;
  // Sized for all physical pages, not just mapped ones, because ReadTablePages goes through every
  // page number.
  if (!m_pageHeaders.SetSize(int(m_pageCount))) return Fail(EEdbFailure::OutOfMemory);
  for (uint32_t i = 0; i < kRootEntries; ++i) {
    const uint32_t v = GetPacked20(root_page + kPackedOffset, i);
    // A zero entry is a gap, not the end of the list, so the scan goes on.
    if (v == 0) continue;
    const uint8_t* map_page = ReadMapPageAt(v);
    if (!map_page || !ReadMapPage(map_page)) return false;
  }
  return true;
}

bool CEdbVol::ReadMapPage(const uint8_t* map_page) {
  for (uint32_t j = 0; j < kMapEntries; ++j) {
    const uint32_t e = GetPacked20(map_page + kPackedOffset, j);
    if (e == 0) continue;
    // Must come before the header read below, which goes to the image directly and not through
    // ReadPage.
    if (e >= m_pageCount) return Fail(EEdbFailure::MapOutsideImage);
    // Only the header word is needed here; the page's checksum is checked
    // when its content is read.
    const uint32_t word = ReadLe32(m_image.data + size_t(e) * kEdbPageSize + 4);
    const uint32_t id = EdbPageLogicalId(word);
    if (id == 0) {
      m_pageHeaders.data[e] = 0;
      continue;
    }
    uint32_t known = 0;
    // Also refuses a physical page with a nonzero id that the map names twice, since its id is
    // known by the second time.
    if (m_physicalByLogical.LookupValue(id, known)) return Fail(EEdbFailure::DuplicateLogicalId);
    m_pageHeaders.data[e] = word;
    if (!m_physicalByLogical.SetValue(id, e)) return Fail(EEdbFailure::OutOfMemory);
  }
  return true;
}

bool CEdbVol::PhysicalPage(uint32_t logical, uint32_t* physical) const {
  return m_physicalByLogical.LookupValue(logical, *physical);
}

CEdbVol::CPageList* CEdbVol::FindPageList(uint32_t table_id) const {
  uint32_t index = 0;
  if (!m_tablePagesById.LookupValue(table_id, index)) return nullptr;
  return m_tablePages.data[index];
}

CEdbVol::CPageList* CEdbVol::FindOrAddPageList(uint32_t table_id) {
  CPageList* list = FindPageList(table_id);
  if (list) return list;
  const int index = m_tablePages.count;
  if (!m_tablePages.SetSize(index + 1)) return nullptr;
  if (!m_tablePagesById.SetValue(table_id, uint32_t(index))) {
    // Takes the new list off again, so that no list is left without an entry in the map.
    m_tablePages.SetSize(index);
    return nullptr;
  }
  return m_tablePages.data[index];
}

// A table page gives its table a list even if no data page follows. Data pages are added in
// physical order, which sets the order of the table's records.
bool CEdbVol::ReadTablePages() {
  m_tablePages.RemoveAll();
  ResetDbMap(m_tablePagesById);
  for (uint32_t p = 0; p < m_pageCount; ++p) {
    const uint32_t header = m_pageHeaders.data[p];
    const uint32_t kind = EdbPageKind(header);
    if (kind == kEdbPageKindTable) {
      if (!FindOrAddPageList(EdbPageLogicalId(header))) return Fail(EEdbFailure::OutOfMemory);
    } else if (kind == kEdbPageKindTableData) {
      // Read without a checksum test; ListTableRecords goes through ReadPage before it uses the
      // page's slots.
      const uint32_t owner = EdbPageLogicalId(ReadLe32(m_image.data + size_t(p) * kEdbPageSize + 16));
      uint32_t owner_page = 0;
      if (!PhysicalPage(owner, &owner_page)) continue;
      CPageList* list = FindOrAddPageList(owner);
      if (!list || list->Add(EdbPageLogicalId(header)) < 0) return Fail(EEdbFailure::OutOfMemory);
    }
  }
  return true;
}

bool CEdbVol::ReadRecordLists() {
  for (int t = 0; t < m_tables.count; ++t) {
    CDbInfo& table = *m_tables.data[t];
    const CPageList* pages = FindPageList(table.m_tableId);
    if (pages && !ListTableRecords(table, *pages)) return false;
  }
  return true;
}

bool CEdbVol::ListTableRecords(CDbInfo& table, const CPageList& pages) {
  for (int k = 0; k < pages.count; ++k) {
    const uint32_t logical = pages.data[k];
    uint32_t physical = 0;
    const uint8_t* page = PhysicalPage(logical, &physical) ? ReadPage(physical) : nullptr;
    // The records of a page that cannot be read are missing from the table
    // without a number: the page is counted so that the loss is told.
    if (!page || EdbSlotCount(page) > kEdbMaxSlots) {
      ++table.m_unreadablePages;
      continue;
    }
    const uint32_t slots = EdbSlotCount(page);
    for (uint32_t i = 0; i < slots; ++i) {
      // Slots without this flag are not records of their own; ReadRecordData reaches later pieces
      // through links.
      if ((EdbSlotEntry(page, i) & kEdbSlotStartsRecord) == 0) continue;
      // Logical page 0x12, slot 3 gives record id 0x40012003.
      const CDbInfo::SRecordInfo info{((logical | 0x40000u) << 12) | i, physical, i};
      if (table.m_records.Add(info) < 0) return Fail(EEdbFailure::OutOfMemory);
    }
  }
  return true;
}
