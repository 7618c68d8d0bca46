#pragma once
// PIM volumes ("pim.vol") for tests: tables described by their columns and
// records, written with CEdbBuilder, and a standard volume with the five
// tables of the PIM reader.

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/edb_builder.h"

namespace testkit {

// EDB storage types used by the PIM fixtures.
constexpr uint16_t kEdbU16 = 2;
constexpr uint16_t kEdbU32 = 4;
constexpr uint16_t kEdbRaw8 = 6;
constexpr uint16_t kEdbDate = 13;
constexpr uint16_t kEdbBit = 15;
constexpr uint16_t kEdbText = 11;
constexpr uint16_t kEdbBlob = 12;

// One value of a record: the column's property id and the stored bytes (for
// a date column: u32 ticks, u32 days; for a bit column: bytes[0] & 1).
struct SPimCell {
  uint32_t property_id = 0;
  std::vector<uint8_t> bytes;
  bool eight_bit = false;  // variable column: 8-bit text
};

struct SPimColumn {
  uint32_t property_id = 0;
  uint16_t storage_type = 0;
};

// A table: columns take positions in the order given; a record leaves every
// column it has no cell for null. raw_records are added as record bytes as
// they stand (for damaged records).
struct SPimTable {
  std::u16string name;
  uint16_t flags = 0;
  std::vector<SPimColumn> columns;
  std::vector<std::vector<SPimCell>> records;
  std::vector<std::vector<uint8_t>> raw_records;
};

std::vector<uint8_t> PimText(const std::u16string& text);
std::vector<uint8_t> PimU16(uint16_t value);
std::vector<uint8_t> PimU32(uint32_t value);
std::vector<uint8_t> PimU64(uint64_t value);
// An EDB date column value: ticks of 1/300 s since midnight, days since
// 1900-01-01.
std::vector<uint8_t> PimDate(uint32_t ticks, uint32_t days);

// The image of a volume holding tables (in this order).
std::vector<uint8_t> BuildPimVolume(const std::vector<SPimTable>& tables);
// The same with the data page that holds the first record of tables[table]
// (the table needs a record), or for a table of -1 the first page of the
// system catalog, failing its checksum (one byte changed).
std::vector<uint8_t> BuildPimVolumeWithDamagedPage(const std::vector<SPimTable>& tables, int table);

// The five PIM tables with a handful of records each (speed dials stored
// out of index order, contacts with full, partial and title-only names, a
// damaged task record, calls of every direction, appointments with and
// without a global id). Without the call log when with_call_log is false.
std::vector<SPimTable> StandardPimTables(bool with_call_log = true);

}  // namespace testkit
