/*
 * Turns lists of tables into the bytes of a database volume and supplies a standard set of such
 * tables. The Pim value helpers make little-endian cell bytes, the table functions arrange them
 * under property ids, and AddPimTables matches those ids to columns and feeds a CEdbBuilder. Both
 * Build functions share that step; the damaged variant then alters one byte of the finished image.
 * The table functions keep no state, so a caller may change the returned tables before building.
 */
#include "testkit/pim_fixture.h"

namespace testkit {

// Writes neither a count nor a closing zero: u"Hi" gives just 48 00 69 00.
std::vector<uint8_t> PimText(const std::u16string& text) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

std::vector<uint8_t> PimU16(uint16_t value) { return {uint8_t(value), uint8_t(value >> 8)}; }

std::vector<uint8_t> PimU32(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// The low half goes first, so the eight bytes are little-endian as a whole.
std::vector<uint8_t> PimU64(uint64_t value) {
  std::vector<uint8_t> out = PimU32(uint32_t(value));
  const std::vector<uint8_t> high = PimU32(uint32_t(value >> 32));
  out.insert(out.end(), high.begin(), high.end());
  return out;
}

std::vector<uint8_t> PimDate(uint32_t ticks, uint32_t days) {
  std::vector<uint8_t> out = PimU32(ticks);
  const std::vector<uint8_t> d = PimU32(days);
  out.insert(out.end(), d.begin(), d.end());
  return out;
}

namespace {

void AddPimTables(CEdbBuilder& builder, const std::vector<SPimTable>& tables) {
  for (const SPimTable& table : tables) {
    std::vector<SEdbColumn> columns;
    for (size_t i = 0; i < table.columns.size(); ++i) {
      SEdbColumn column;
      column.property_id = table.columns[i].property_id;
      column.type_word = table.columns[i].storage_type;
      column.position = uint16_t(i);
      columns.push_back(column);
    }
    const int t = builder.AddTable(table.name, table.flags, columns);
    for (const std::vector<SPimCell>& record : table.records) {
      std::vector<SEdbCell> cells(columns.size());
      // Null also marks a column as not yet filled, which the matching below relies on.
      for (SEdbCell& cell : cells) cell.null = true;
      for (const SPimCell& given : record) {
        for (size_t i = 0; i < columns.size(); ++i) {
          // A cell goes to the first column with its id that is still null. With columns A, B, A
          // and cells A=1, A=2, column 0 gets 1 and column 2 gets 2; a further A cell finds no
          // place and is dropped without an error, as is a cell with an unknown id.
          if (columns[i].property_id != given.property_id || !cells[i].null) continue;
          cells[i].null = false;
          cells[i].bytes = given.bytes;
          cells[i].eight_bit = given.eight_bit;
          break;
        }
      }
      builder.AddRecord(t, cells);
    }
    // Raw records follow the table's normal ones, so record 0 is a raw one only when the table has
    // no normal records.
    for (const std::vector<uint8_t>& raw : table.raw_records) builder.AddRecordBytes(t, raw);
  }
}

}  // namespace

std::vector<uint8_t> BuildPimVolume(const std::vector<SPimTable>& tables) {
  CEdbBuilder builder;
  AddPimTables(builder, tables);
  return builder.Build();
}

// Flipping the lowest bit changes the byte whatever it held, and the rest of the image stays as
// Build made it.
std::vector<uint8_t> BuildPimVolumeWithDamagedPage(const std::vector<SPimTable>& tables, int table) {
  CEdbBuilder builder;
  AddPimTables(builder, tables);
  std::vector<uint8_t> image = builder.Build();
  // Any negative table selects the catalog, not only -1. Otherwise the list index is used as the
  // builder's table number, which relies on AddTable numbering tables from 0 in call order. The
  // [0] is not checked, so the table must have a record.
  const uint32_t page = table < 0 ? builder.CatalogDataPages()[0] : builder.RecordPieces(table, 0)[0].page;
  // One byte changed: the page fails its checksum.
  image[page * CEdbBuilder::kPage + 3000] ^= 0x01;
  return image;
}

namespace {

// Column 0x00020002 holds 5, 1 and 3 in stored order and is null in the last record, so stored
// order and numeric order differ.
SPimTable SpeedDialTable() {
  SPimTable t{u"speed.db", 0, {{0x0007001F, kEdbText}, {0x0009001F, kEdbText}, {0x00020002, kEdbU16}}, {}, {}};
  t.records = {
      {{0x0007001F, PimText(u"Voice mail")}, {0x0009001F, PimText(u"+49171333")}, {0x00020002, PimU16(5)}},
      {{0x0007001F, PimText(u"Home")}, {0x0009001F, PimText(u"+4930111")}, {0x00020002, PimU16(1)}},
      {{0x0007001F, PimText(u"Office")}, {0x0009001F, PimText(u"+4930222")}, {0x00020002, PimU16(3)}},
      {{0x0007001F, PimText(u"No slot")}, {0x0009001F, PimText(u"+4930444")}},
  };
  return t;
}

// Stored compressed (flags bit 2), with one column the reader does not
// keep (0x0087001F) and an 8-bit text.
SPimTable ContactsTable() {
  SPimTable t{u"Contacts Database", 4, {}, {}, {}};
  // These fifteen columns differ only in their id; the three that are not text follow separately.
  // Their order here is their position in the table.
  for (uint32_t id : {0x0080001Fu, 0x0081001Fu, 0x0082001Fu, 0x0083001Fu, 0x0084001Fu, 0x0085001Fu, 0x0086001Fu,
                      0x0087001Fu, 0x008A001Fu, 0x0090001Fu, 0x0096001Fu, 0x00A7001Fu, 0x00D1001Fu, 0x00D2001Fu,
                      0x00E5001Fu})
    t.columns.push_back({id, kEdbText});
  t.columns.push_back({0x01020013, kEdbU32});
  t.columns.push_back({0x00F00040, kEdbDate});
  t.columns.push_back({0x00F10040, kEdbRaw8});
  // The first record fills all eighteen columns, the second only three and the third only
  // 0x0081001F. The date cell is 29356 days after 1900-01-01, which is 1980-05-17, at midnight.
  t.records = {
      {{0x0080001F, PimText(u"Berg, Anna")},
       {0x0081001F, PimText(u"Dr.")},
       {0x0082001F, PimText(u"Anna")},
       {0x0083001F, PimText(u"Maria")},
       {0x0084001F, PimText(u"Berg")},
       {0x0085001F, PimText(u"Jr.")},
       {0x0086001F, PimText(u"Annie")},
       {0x0087001F, PimText(u"not kept")},
       {0x008A001F, {'C', 'a', 'f', 0xE9}, true},
       {0x0090001F, PimText(u"anna@example.org")},
       {0x0096001F, PimText(u"+49171555")},
       {0x00A7001F, PimText(u"http://example.org/anna")},
       {0x00D1001F, PimText(u"Hauptstr. 1")},
       {0x00D2001F, PimText(u"Berlin")},
       {0x00E5001F, PimText(u"Germany")},
       {0x01020013, PimU32(2)},
       {0x00F00040, PimDate(0, 29356)},
       {0x00F10040, PimU64(133537590000000000ull)}},
      {{0x0082001F, PimText(u"Ben")}, {0x0084001F, PimText(u"Kraus")}, {0x01020013, PimU32(0)}},
      {{0x0081001F, PimText(u"Prof.")}},
  };
  return t;
}

SPimTable TasksTable() {
  SPimTable t{u"Tasks Database", 0, {}, {}, {}};
  t.columns = {{0x0020001F, kEdbText}, {0x00600013, kEdbU32}, {0x00620040, kEdbRaw8}, {0x00630040, kEdbRaw8},
               {0x00640040, kEdbRaw8}, {0x0022000B, kEdbBit},  {0x1065000B, kEdbBit},  {0x10660040, kEdbRaw8},
               {0x00210013, kEdbU32}};
  // The first record has a cell for each of the nine columns; the second has only the text, which
  // leaves eight nulls.
  t.records = {
      {{0x0020001F, PimText(u"File taxes")},
       {0x00600013, PimU32(2)},
       {0x00620040, PimU64(133537590000000000ull)},
       {0x00630040, PimU64(133543908000000000ull)},
       {0x00640040, PimU64(133540992000000000ull)},
       {0x0022000B, {1}},
       {0x1065000B, {1}},
       {0x10660040, PimU64(133537608000000000ull)},
       {0x00210013, PimU32(3)}},
      {{0x0020001F, PimText(u"Call back")}},
  };
  // A record whose column count differs from the table's: not decoded.
  t.raw_records = {{1, 0, 0, 0, 0, 0, 0, 0}};
  return t;
}

SPimTable CallLogTable() {
  SPimTable t{u"clog.db", 0, {}, {}, {}};
  t.columns = {{0x10000066, kEdbU32}, {0x0006001F, kEdbText}, {0x0007001F, kEdbText},
               {0x00020040, kEdbRaw8}, {0x00030040, kEdbRaw8}, {0x00040003, kEdbU32}};
  // The first record is full, the second has no 0x0007001F, and the third lacks 0x00030040 as
  // well. The number +4930111 is also in SpeedDialTable and +49171555 in the first record of
  // ContactsTable, so changing one of them here alone ends that match.
  t.records = {
      {{0x10000066, PimU32(0x40011001)},
       {0x0006001F, PimText(u"+4930111")},
       {0x0007001F, PimText(u"Home")},
       {0x00020040, PimU64(133529115000000000ull)},
       {0x00030040, PimU64(133529117700000000ull)},
       {0x00040003, PimU32(1)}},
      {{0x10000066, PimU32(0x40011002)},
       {0x0006001F, PimText(u"+49171555")},
       {0x00020040, PimU64(133529760000000000ull)},
       {0x00030040, PimU64(133529760000000000ull)},
       {0x00040003, PimU32(2)}},
      {{0x10000066, PimU32(0x40011003)},
       {0x0006001F, PimText(u"+4989000")},
       {0x00020040, PimU64(133529760000000000ull)},
       {0x00040003, PimU32(0x1000)}},
  };
  return t;
}

SPimTable AppointmentsTable() {
  SPimTable t{u"Appointments Database", 0, {}, {}, {}};
  t.columns = {{0x10000066, kEdbU32}, {0x00470041, kEdbBlob}, {0x0020001F, kEdbText}, {0x0041001F, kEdbText},
               {0x10420040, kEdbRaw8}, {0x10430040, kEdbRaw8}, {0x10400013, kEdbU32}, {0x0044000B, kEdbBit},
               {0x0022000B, kEdbBit},  {0x0028000B, kEdbU32},  {0x0029001F, kEdbText}, {0x00460013, kEdbU32},
               {0x00450013, kEdbU32},  {0x00210013, kEdbU32}};
  // The first record fills all fourteen columns. Its 0x10430040 value minus its 0x10420040 value
  // is 54000000000, or 90 times 600000000, in step with the 90 in 0x10400013; change them
  // together. The second record has six cells and leaves out the blob 0x00470041 and 0x10430040,
  // among others.
  t.records = {
      {{0x10000066, PimU32(0x40012001)},
       {0x00470041, {0x04, 0x00, 0x00, 0x00, 0x82, 0x00, 0xE0, 0x00, 0x74, 0xC5}},
       {0x0020001F, PimText(u"Team meeting")},
       {0x0041001F, PimText(u"Room 4")},
       {0x10420040, PimU64(133565328000000000ull)},
       {0x10430040, PimU64(133565382000000000ull)},
       {0x10400013, PimU32(90)},
       {0x0044000B, {0}},
       {0x0022000B, {1}},
       {0x0028000B, PimU32(2)},
       {0x0029001F, PimText(u"\\Windows\\Alarm1.wav")},
       {0x00460013, PimU32(15)},
       {0x00450013, PimU32(2)},
       {0x00210013, PimU32(1)}},
      {{0x10000066, PimU32(0x40012002)},
       {0x0020001F, PimText(u"Holiday")},
       {0x10420040, PimU64(133565319000000000ull)},
       {0x10400013, PimU32(1440)},
       {0x0044000B, {1}},
       {0x00450013, PimU32(3)}},
  };
  return t;
}

}  // namespace

std::vector<SPimTable> StandardPimTables(bool with_call_log) {
  std::vector<SPimTable> tables = {SpeedDialTable(), ContactsTable(), TasksTable()};
  // The call log goes in before the appointments, so these are at index 4 with it and at index 3
  // without it. That matters to callers that pick a table by number, as
  // BuildPimVolumeWithDamagedPage does.
  if (with_call_log) tables.push_back(CallLogTable());
  tables.push_back(AppointmentsTable());
  return tables;
}

}  // namespace testkit
