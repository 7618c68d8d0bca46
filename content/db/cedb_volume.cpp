/*
 * Turns a volume image held in memory into a list of databases, each with the identifiers of its
 * records, and decodes single records on request. Open makes three passes, each relying on the one
 * before: the first collects the objects and their id maps from the directory, the second picks
 * out the databases, the third hands each record object to its database. A failure in one of them
 * makes Open drop all derived state. Blocks are views into m_image, so the image must stay
 * unchanged while they are in use.
 */
#include "content/db/cedb_volume.h"

#include <new>

#include "content/db/db_maps.h"
#include "foundation/endian.h"
#include "foundation/wstr.h"

namespace {

constexpr uint32_t kMinImage = 12;
constexpr uint16_t kVolumeMark = 0x0400;
constexpr uint32_t kSignature = 0x4D494B45;  // "EKIM"
constexpr uint32_t kSlotTable = 0x1000;
constexpr uint32_t kSlotTableEnd = 0x2000;
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kMinDatabaseData = 356;
constexpr uint32_t kNameOffset = 8;
constexpr int kNameUnits = 32;
constexpr uint32_t kMinRecordListData = 12;
constexpr uint32_t kTypeMask = 0xFF000000;

}  // namespace

CCeDbVol::CCeDbVol() = default;

CCeDbVol::~CCeDbVol() { Reset(); }

const CCeDbVol::CDbInfo* CCeDbVol::GetDatabase(int i) const {
  return (i >= 0 && i < m_databases.count) ? m_databases.data[i] : nullptr;
}

void CCeDbVol::DeleteDatabases() {
  for (int i = 0; i < m_databases.count; ++i) delete m_databases.data[i];
  m_databases.RemoveAll();
}

void CCeDbVol::Clear() {
  DeleteDatabases();
  m_objects.RemoveAll();
  ResetDbMap(m_objectById);
  ResetDbMap(m_objectByStoredId);
  ResetDbMap(m_databaseById);
  m_base = 0;
}

void CCeDbVol::Reset() {
  Clear();
  m_image.Free();
}

// The passes carry on after a bad object, so this can run several times within one Open; later
// reasons, often mere consequences, must not replace the first.
bool CCeDbVol::Fail(ECeDbFailure failure) {
  if (m_failure == ECeDbFailure::None) m_failure = failure;
  return false;
}

bool CCeDbVol::Open() {
  Clear();
  m_failure = ECeDbFailure::None;
  const uint8_t* p = m_image.data;
  if (!p || m_image.size < kMinImage || ReadLe16(p) != kVolumeMark || ReadLe32(p + 8) != kSignature)
    return Fail(ECeDbFailure::NotAVolume);
  // Has to be set before ReadDirectory, which adds it to the slot and entry offsets it reads.
  m_base = kBase;
  if (ReadDirectory() && ReadDatabases() && ReadRecordLists()) return true;
  Clear();
  return false;
}

// The sums are 64-bit, so a large position cannot wrap past the checks. The header is checked
// before its size field is read, then the data: size 0x20 at position 0x5000 needs an image of at
// least 0x502C bytes.
bool CCeDbVol::ReadBlock(uint64_t position, CBlock& block) const {
  const uint64_t image_size = m_image.size;
  if (position + kHeaderSize > image_size) return false;
  const uint8_t* header = m_image.data + position;
  const uint32_t first = ReadLe32(header);
  const uint32_t size = first & 0x00FFFFFF;
  if (position + kHeaderSize + size > image_size) return false;
  block.size = size;
  block.type = first & kTypeMask;
  block.word2 = ReadLe32(header + 4);
  block.word3 = ReadLe32(header + 8);
  block.data = header + kHeaderSize;
  return true;
}

// Makes no bounds check: offset must come from m_objects, where AddObject admits an object only if
// its whole header lies inside the image.
uint32_t CCeDbVol::TypeAt(uint32_t offset) const { return ReadLe32(m_image.data + offset) & kTypeMask; }

bool CCeDbVol::ReadDirectory() {
  m_objects.RemoveAll();
  ResetDbMap(m_objectById);
  ResetDbMap(m_objectByStoredId);
  ResetDbMap(m_databaseById);
  // Directory blocks of a sound volume never overlap, so together they hold
  // at most one entry per four image bytes; more means blocks listed twice
  // or overlapping, and walking them again would only cost time.
  m_entriesLeft = m_image.size / 4;
  bool ok = true;
  for (uint32_t i = 0; kSlotTable + 4 * i < kSlotTableEnd; ++i) {
    const uint64_t slot = kSlotTable + 4 * uint64_t(i);
    if (slot + 4 > m_image.size) return Fail(ECeDbFailure::DirectoryOutsideImage);
    const uint32_t v = ReadLe32(m_image.data + slot);
    // Zero in the first slot is a real offset, naming the block at m_base itself; only from the
    // second slot on does it end the list.
    if (i > 0 && v == 0) break;
    CBlock block;
    if (!ReadBlock(uint64_t(m_base) + v, block)) return Fail(ECeDbFailure::DirectoryOutsideImage);
    if (block.type != kTypeDirectory) return Fail(ECeDbFailure::NotADirectory);
    const uint32_t n = block.size / 4;
    // The allowance is shared by all blocks of one Open, so a slot table naming one block over and
    // over runs out of it and the walk stays bounded by the image size.
    if (n > m_entriesLeft) return Fail(ECeDbFailure::TooManyEntries);
    m_entriesLeft -= n;
    if (!ReadDirectoryBlock(block)) ok = false;
  }
  return ok;
}

bool CCeDbVol::ReadDirectoryBlock(const CBlock& block) {
  const uint32_t n = block.size / 4;
  bool ok = true;
  for (uint32_t j = 0; j < n; ++j) {
    const uint32_t e = ReadLe32(block.data + 4 * size_t(j));
    // A zero in either of the last two places ends the block: with n = 8, a zero at 6 leaves entry
    // 7 unread. A zero further forward is merely skipped below, as its bit 0 is clear.
    if (e == 0 && n >= 2 && j >= n - 2) break;
    if ((e & 1) == 0) continue;
    if (!AddObject(e, j)) ok = false;
  }
  return ok;
}

bool CCeDbVol::AddObject(uint32_t entry, uint32_t position) {
  // Bit 0 marks the entry as used and bits 28-31 go into the identifier, so both are masked off.
  // Entry 0x50000123 gives offset 0x122 + 0x5000 = 0x5122, and with stored id 0x42 the identifier
  // 0x35000042.
  const uint64_t offset = uint64_t(entry & 0x0FFFFFFE) + m_base;
  if (offset + kHeaderSize > m_image.size) return Fail(ECeDbFailure::ObjectOutsideImage);
  const uint32_t stored_id = ReadLe32(m_image.data + offset + 8);
  uint32_t known = 0;
  if (m_objectByStoredId.LookupValue(stored_id, known)) return Fail(ECeDbFailure::DuplicateId);
  const uint32_t identifier = 0x30000000u | ((entry >> 4) & 0x0F000000u) | stored_id;
  // Two objects under one identifier would make ReadRecord answer with
  // whichever came last; such a directory is as inconsistent as a repeated
  // stored id.
  if (m_objectById.LookupValue(identifier, known)) return Fail(ECeDbFailure::DuplicateId);
  const SOffsetInfo info{uint32_t(offset), position, identifier, stored_id};
  // Both maps store this index rather than a pointer, so they stay valid when the array grows.
  const int index = m_objects.Add(info);
  if (index < 0) return Fail(ECeDbFailure::OutOfMemory);
  const uint32_t at = uint32_t(index);
  return (m_objectById.SetValue(identifier, at) && m_objectByStoredId.SetValue(stored_id, at)) ||
         Fail(ECeDbFailure::OutOfMemory);
}

bool CCeDbVol::ReadDatabases() {
  bool ok = true;
  for (int i = 0; i < m_objects.count; ++i) {
    const SOffsetInfo& object = m_objects.data[i];
    if (TypeAt(object.offset) == kTypeDatabase && !AddDatabase(object)) ok = false;
  }
  return ok;
}

bool CCeDbVol::AddDatabase(const SOffsetInfo& object) {
  CBlock block;
  if (!ReadBlock(object.offset, block)) return Fail(ECeDbFailure::ObjectOutsideImage);
  if (block.size < kMinDatabaseData) return Fail(ECeDbFailure::BadDatabase);
  char16_t units[kNameUnits];
  int length = 0;
  // A name may fill all 32 units with no zero after it, hence the count kept beside the buffer.
  // The size check above covers the 72 bytes this loop can reach.
  while (length < kNameUnits) {
    units[length] = char16_t(ReadLe16(block.data + kNameOffset + 2 * length));
    if (units[length] == 0) break;
    ++length;
  }
  CDbInfo* info = new (std::nothrow) CDbInfo();
  if (!info) return Fail(ECeDbFailure::OutOfMemory);
  info->m_name = CString(units, length);
  if (info->m_name.GetLength() != length) {
    delete info;
    return Fail(ECeDbFailure::OutOfMemory);
  }
  const int index = m_databases.Add(info);
  if (index < 0) {
    delete info;
    return Fail(ECeDbFailure::OutOfMemory);
  }
  // The array owns info by now, so a failure here must not delete it; the Clear in Open does.
  return m_databaseById.SetValue(object.identifier, uint32_t(index)) || Fail(ECeDbFailure::OutOfMemory);
}

bool CCeDbVol::ReadRecordLists() {
  bool ok = true;
  for (int i = 0; i < m_objects.count; ++i) {
    const SOffsetInfo& object = m_objects.data[i];
    if (TypeAt(object.offset) == kTypeRecord && !AddRecordToList(object)) ok = false;
  }
  return ok;
}

bool CCeDbVol::AddRecordToList(const SOffsetInfo& object) {
  CBlock block;
  if (!ReadBlock(object.offset, block)) return Fail(ECeDbFailure::ObjectOutsideImage);
  if (block.size < kMinRecordListData) return Fail(ECeDbFailure::BadRecord);
  const uint32_t database_stored_id = ReadLe32(block.data);
  uint32_t owner = 0;
  uint32_t database = 0;
  // Two steps, because a record names its database by stored id while m_databaseById is keyed by
  // identifier. The second lookup fails when the object named exists but is no database.
  if (!m_objectByStoredId.LookupValue(database_stored_id, owner) ||
      !m_databaseById.LookupValue(m_objects.data[owner].identifier, database))
    return Fail(ECeDbFailure::UnknownDatabase);
  CDbInfo* info = m_databases.data[database];
  return (info && info->m_records.Add(object.identifier) >= 0) || Fail(ECeDbFailure::OutOfMemory);
}

int CCeDbVol::FindDatabase(const char16_t* name) const {
  for (int i = 0; i < m_databases.count; ++i) {
    const CDbInfo* info = m_databases.data[i];
    if (info && JyxStrICmp(info->m_name, name) == 0) return i;
  }
  return -1;
}

bool CCeDbVol::ReadRecord(uint32_t identifier, CDbCommon::CRecord& record, bool* outOfMemory) const {
  record.Clear();
  if (outOfMemory) *outOfMemory = false;
  uint32_t index = 0;
  CBlock block;
  if (!m_objectById.LookupValue(identifier, index) || !ReadBlock(m_objects.data[index].offset, block)) return false;
  if (CRecord::Decode(block.data, block.size, record, outOfMemory)) return true;
  // Decode appends properties as it goes, so a failure midway leaves some behind that callers must
  // not see.
  record.Clear();
  return false;
}
