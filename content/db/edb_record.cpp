// Records of an EDB volume: chains of pieces, decompression and columns.

#include <cstdlib>
#include <cstring>
#include <new>

#include "content/db/edb_pages.h"
#include "content/db/edb_volume.h"
#include "content/db/lz77.h"
#include "foundation/block_alloc.h"
#include "foundation/endian.h"

namespace {

constexpr uint32_t kTypeDate = 13;
constexpr uint32_t kTypeBit = 15;
constexpr uint32_t kMaxStorageType = 19;
constexpr size_t kCompressedHeader = 4;

using SColumnInfo = CEdbVol::CDbInfo::SColumnInfo;

// Bytes of a fixed-size storage type in the fixed area; 0 for the others.
size_t FixedSize(uint32_t type) {
  switch (type) {
    case 0:
      return 1;
    case 1:
    case 2:
      return 2;
    case 3:
    case 4:
    case 16:
      return 4;
    case 5:
    case 6:
    case 13:
    case 17:
    case 18:
      return 8;
    case 14:
      return 16;
    case 19:
      return 19;
    default:
      return 0;
  }
}

// Types 7 and 10 are neither variable nor given a size by FixedSize; DecodeFixedColumns refuses a
// table that has them.
bool IsVariable(uint32_t type) { return type == 8 || type == 9 || type == 11 || type == 12; }

// Appends n bytes, growing the block geometrically. False only when
// memory runs out.
bool AppendBytes(CJyxBinaryBuffer& out, const uint8_t* bytes, size_t n) {
  const uint64_t old_size = out.size;
  const uint64_t need = old_size + n;
  if (need > out.capacity || !out.data) {
    // With 90 of 100 bytes used, adding 20 asks for 200 rather than 110, so a long chain does not
    // reallocate for every piece. If the doubled block cannot be had, the exact need is tried
    // before giving up.
    const uint64_t doubled = uint64_t(out.capacity) * 2;
    if (!out.SetSize(need > doubled ? need : doubled) && !out.SetSize(need)) return false;
  }
  // The call above may have set the size to the doubled value; this brings it back to the bytes in
  // use.
  if (!out.SetSize(need)) return false;
  if (n > 0) std::memcpy(out.data + old_size, bytes, n);
  return true;
}

bool AddProperty(CDbCommon::CRecord& record, uint32_t id, const uint8_t* bytes, size_t n) {
  CEdbVol::CProperty* property = new (std::nothrow) CEdbVol::CProperty();
  if (!property) return false;
  if (!property->Set(id, bytes, n)) {
    delete property;
    return false;
  }
  return record.Append(property);
}

// 8-bit text becomes UTF-16 one byte per unit, each byte the unit of the
// same value.
bool AddWidened(CDbCommon::CRecord& record, uint32_t id, const uint8_t* bytes, size_t n) {
  CJyxBinaryBuffer wide;
  if (!wide.SetSize(uint64_t(n) * 2)) return false;
  for (size_t i = 0; i < n; ++i) WriteLe16(wide.data + 2 * i, bytes[i]);
  return AddProperty(record, id, wide.data, n * 2);
}

struct SColumnBytes {
  const uint8_t* p;
  size_t size;
  size_t pos;
  uint32_t columns;        // C of the record
  const uint8_t* nulls;    // null bitmap, (C + 7) / 8 bytes
  const uint8_t* bits;     // bit-value area
  bool outOfMemory;        // a value could not be kept (not damage)
};

// AddProperty or AddWidened's result; a failure is memory running out.
bool Kept(SColumnBytes& r, bool added) {
  if (!added) r.outOfMemory = true;
  return added;
}

// A set bit means null. A position outside the record's bitmap also counts as no value, which
// keeps the read of nulls in range.
bool HasValue(const SColumnBytes& r, uint32_t position) {
  return position < r.columns && ((r.nulls[position / 8] >> (position % 8)) & 1) == 0;
}

// Bit columns share a packed area, one bit each in the order of m_columns: the first is bit 0 of
// byte 0, the ninth bit 0 of byte 1. Each value is handed on as four bytes holding 0 or 1.
bool DecodeBitColumns(const CEdbVol::CDbInfo& table, SColumnBytes& r, CDbCommon::CRecord& record) {
  uint32_t found = 0;
  for (int k = 0; k < table.m_columns.count && uint32_t(k) < r.columns; ++k) {
    const SColumnInfo& column = table.m_columns.data[k];
    if ((column.type & 0xFFFF) != kTypeBit) continue;
    // Counted before the null test, because a null column still takes up its bit; skipping it
    // would shift all later ones.
    const uint32_t bit = found++;
    if (!HasValue(r, column.position)) continue;
    uint8_t value[4] = {0, 0, 0, 0};
    value[0] = uint8_t((r.bits[bit / 8] >> (bit % 8)) & 1);
    if (!Kept(r, AddProperty(record, column.property_id, value, 4))) return false;
  }
  return table.m_bitColumns == 0 || found >= table.m_bitColumns;
}

// Walks the fixed area from r.pos and leaves r.pos at its end, where the offset table of the
// variable columns begins. On the way it counts those columns, which DecodeVariableColumns needs
// to know the table's length.
bool DecodeFixedColumns(const CEdbVol::CDbInfo& table, SColumnBytes& r, uint32_t* variable,
                        CDbCommon::CRecord& record) {
  for (int k = 0; k < table.m_columns.count; ++k) {
    const SColumnInfo& column = table.m_columns.data[k];
    const uint32_t type = column.type & 0xFFFF;
    if (type > kMaxStorageType || type == 7 || type == 10) return false;
    if (type == kTypeBit) continue;
    if (IsVariable(type)) {
      ++*variable;
      continue;
    }
    const size_t n = FixedSize(type);
    // r.pos never passes r.size, so the subtraction cannot wrap.
    if (r.size - r.pos < n) return false;
    const uint8_t* at = r.p + r.pos;
    if (HasValue(r, column.position)) {
      // The stored day count and ticks are replaced by a FILETIME, also eight bytes, so n holds
      // for both forms.
      uint8_t date[8];
      if (type == kTypeDate) {
        WriteLe64(date, EdbDateToFileTime(ReadLe32(at), ReadLe32(at + 4)));
        at = date;
      }
      if (!Kept(r, AddProperty(record, column.property_id, at, n))) return false;
    }
    // A null column keeps its space in the fixed area, so the position moves on whether or not a
    // value was added.
    r.pos += n;
  }
  return true;
}

// The rest of the record is one 16-bit offset per variable column, then their bytes. A value ends
// where the next one starts, and the last runs to the end of the record. With offsets 0x8000 and
// 0x0005 and a 9-byte area, the first value is bytes 0-4, widened to 10 bytes, and the second is
// bytes 5-8.
bool DecodeVariableColumns(const CEdbVol::CDbInfo& table, SColumnBytes& r, uint32_t variable,
                           CDbCommon::CRecord& record) {
  if ((r.size - r.pos) / 2 < variable) return false;
  const uint8_t* offsets = r.p + r.pos;
  const uint8_t* area = offsets + 2 * size_t(variable);
  const size_t area_size = r.size - r.pos - 2 * size_t(variable);
  uint32_t j = 0;
  for (int k = 0; k < table.m_columns.count; ++k) {
    const SColumnInfo& column = table.m_columns.data[k];
    if (!IsVariable(column.type & 0xFFFF)) continue;
    if (j >= variable) return false;
    const uint16_t offset = ReadLe16(offsets + 2 * size_t(j));
    // The top bit marks 8-bit text to be widened; only the low 15 bits are a position.
    const size_t start = offset & 0x7FFF;
    const size_t end = (j + 1 < variable) ? (ReadLe16(offsets + 2 * size_t(j + 1)) & 0x7FFF) : area_size;
    ++j;
    // Checked before the null test, so offsets that run backwards or past the area fail the record
    // even when the column is null.
    if (end < start || end > area_size) return false;
    if (!HasValue(r, column.position)) continue;
    const bool ok = (offset & 0x8000) ? AddWidened(record, column.property_id, area + start, end - start)
                                      : AddProperty(record, column.property_id, area + start, end - start);
    if (!Kept(r, ok)) return false;
  }
  return true;
}

// *outOfMemory is set when the record fails for lack of memory.
bool DecodeColumns(const CEdbVol::CDbInfo& table, const uint8_t* p, size_t size, CDbCommon::CRecord& record,
                   bool* outOfMemory) {
  if (size < 4) return false;
  record.Clear();
  // The low 11 bits of the first word give the column count, and the null bitmap starts at byte 4.
  // With 10 columns, 3 of them bits, the bitmap takes 2 bytes and the bit area 1, so the fixed
  // area starts at byte 7.
  SColumnBytes r{p, size, 4, uint32_t(ReadLe16(p) & 0x7FF), p + 4, nullptr, false};
  const size_t null_bytes = (r.columns + 7) / 8;
  const size_t bit_bytes = (size_t(table.m_bitColumns) + 7) / 8;
  // The bitmap's length is tested first so that the subtraction in the next test cannot wrap. The
  // count must match the catalog's, since the columns are decoded by the catalog's list.
  if (size - 4 < null_bytes || r.columns != uint32_t(table.m_columns.count)) return false;
  if (size - 4 - null_bytes < bit_bytes) return false;
  r.bits = r.nulls + null_bytes;
  r.pos = 4 + null_bytes + bit_bytes;
  uint32_t variable = 0;
  // The order matters: the fixed pass sets both r.pos and the variable count that the last pass
  // starts from.
  const bool decoded = DecodeBitColumns(table, r, record) && DecodeFixedColumns(table, r, &variable, record) &&
                       DecodeVariableColumns(table, r, variable, record);
  if (r.outOfMemory) *outOfMemory = true;
  return decoded;
}

}  // namespace

// A tick is 33333.33 units of 100 ns, held here scaled by 10^7; adding 4999999 before the division
// rounds to the nearest unit, so 300 ticks give exactly 10000000. A full day of 25920000 ticks
// still fits in 64 bits. 109207 is the number of days from 1601-01-01, where FILETIME starts, to
// 1900-01-01.
uint64_t EdbDateToFileTime(uint32_t ticks, uint32_t days) {
  return (uint64_t(ticks) * 333333333333ull + 4999999ull) / 10000000ull +
         (uint64_t(days) + 109207ull) * 864000000000ull;
}

// Gives the piece to the first owner that asks and answers whether owner holds it. Claims last
// until FreePieceOwners, and a repeated claim by the same owner succeeds, so a record can be read
// again.
bool CEdbVol::ClaimPiece(uint32_t physical, uint32_t slot, uint32_t owner, bool* outOfMemory) const {
  if (m_pieceOwners.count == 0 && !m_pieceOwners.SetSize(int(m_pageCount))) {
    *outOfMemory = true;
    return false;
  }
  if (physical >= uint32_t(m_pieceOwners.count) || slot >= kEdbMaxSlots) return false;
  uint32_t*& owners = m_pieceOwners.data[physical];
  if (!owners) owners = static_cast<uint32_t*>(jyx_detail::CallocBlock(kEdbMaxSlots, sizeof(uint32_t)));
  if (!owners) {
    *outOfMemory = true;
    return false;
  }
  // 0 stands for unclaimed, which is why owner keys start at 1.
  uint32_t& claim = owners[slot];
  if (claim == 0) claim = owner;
  return claim == owner;
}

void CEdbVol::FreePieceOwners() {
  for (int i = 0; i < m_pieceOwners.count; ++i) std::free(m_pieceOwners.data[i]);
  m_pieceOwners.RemoveAll();
}

// Follows the chain from its first piece and joins the bytes in out. Each piece starts with a
// 4-byte link to the next, and link 0 ends the chain. On failure out may hold the pieces read so
// far.
bool CEdbVol::ReadRecordData(uint32_t physical, uint32_t slot, CJyxBinaryBuffer& out, bool* outOfMemory) const {
  bool ignored = false;
  if (!outOfMemory) outOfMemory = &ignored;
  out.size = 0;
  const uint8_t* page = ReadPage(physical);
  uint32_t offset = 0;
  uint32_t size = 0;
  if (!page || !GetSlot(page, slot, &offset, &size)) return false;
  // Pieces reached through links belong to one record: a chain that runs
  // into another record's pieces is refused, so reading every record costs
  // no more than the pieces in the volume. Loops within one chain are found
  // by Brent's method (the tortoise jumps to the hare at powers of two).
  const uint32_t owner = physical * kEdbMaxSlots + slot + 1;
  // GetSlot has shown slot to be below kEdbMaxSlots, so no two records share an owner key: page 3,
  // slot 5 gives 3 * 1018 + 5 + 1 = 3060.
  uint64_t tortoise = (uint64_t(physical) << 12) | slot;
  uint64_t power = 1;
  uint64_t steps = 0;
  for (;;) {
    if (size < 4) return false;
    // The pieces of a sound volume never overlap, so a record is never longer
    // than the image; slots over overlapping bytes could join far more.
    if (uint64_t(out.size) + (size - 4) > m_image.size) return false;
    const uint32_t link = ReadLe32(page + offset);
    if (!AppendBytes(out, page + offset + 4, size - 4)) {
      *outOfMemory = true;
      return false;
    }
    if (link == 0) return true;
    // The low 12 bits are the slot and the upper 20 the logical page: 0x00012003 is slot 3 of
    // logical page 0x12.
    const uint32_t next_slot = link & 0xFFF;
    uint32_t next = 0;
    if (!PhysicalPage(link >> 12, &next)) return false;
    page = ReadPage(next);
    if (!page || !GetSlot(page, next_slot, &offset, &size)) return false;
    const uint64_t key = (uint64_t(next) << 12) | next_slot;
    // ClaimPiece cannot catch a loop, because the owner's own pieces pass it. In a chain A, B, C,
    // B the tortoise moves to B after the first step, and the second arrival at B ends the read
    // here.
    if (key == tortoise) return false;
    if (++steps == power) {
      tortoise = key;
      power *= 2;
      steps = 0;
    }
    if (!ClaimPiece(next, next_slot, owner, outOfMemory)) return false;
  }
}

// Records of a compressed table carry two 16-bit sizes, coded and decoded, ahead of their data.
// The decoded size is thus at most 65535, which bounds the buffer.
bool CEdbVol::DecodeRecord(const CDbInfo& table, const uint8_t* bytes, size_t size, CDbCommon::CRecord& record,
                           bool* outOfMemory) const {
  if ((table.m_flags & kCompressedTableFlag) == 0) return DecodeColumns(table, bytes, size, record, outOfMemory);
  if (size < kCompressedHeader) return false;
  const size_t coded = ReadLe16(bytes);
  const size_t decoded = ReadLe16(bytes + 2);
  if (coded > size - kCompressedHeader) return false;
  const uint8_t* in = bytes + kCompressedHeader;
  // Equal sizes mean the data was stored without compression, so it is decoded in place.
  if (coded == decoded) return DecodeColumns(table, in, coded, record, outOfMemory);
  CJyxBinaryBuffer plain;
  if (!plain.SetSize(decoded)) {
    *outOfMemory = true;
    return false;
  }
  if (!DecompressLz77(in, coded, plain.data, decoded)) return false;
  return DecodeColumns(table, plain.data, decoded, record, outOfMemory);
}

bool CEdbVol::ReadRecord(int table, int index, CDbCommon::CRecord& record, bool* outOfMemory) const {
  bool ignored = false;
  if (!outOfMemory) outOfMemory = &ignored;
  *outOfMemory = false;
  record.Clear();
  const CDbInfo* info = GetDatabase(table);
  if (!info || index < 0 || index >= info->m_records.count) return false;
  const CDbInfo::SRecordInfo& where = info->m_records.data[index];
  CJyxBinaryBuffer bytes;
  if (!ReadPage(where.physical_page) || !ReadRecordData(where.physical_page, where.slot, bytes, outOfMemory) ||
      !DecodeRecord(*info, bytes.data, bytes.size, record, outOfMemory)) {
    // Decoding may have failed after some properties were added; the caller must not see half a
    // record.
    record.Clear();
    return false;
  }
  return true;
}
