// The start-up check of a build's component and product tables and
// download digests: whole tables pass, each table cut or with a count
// beyond its bytes fails, and a space table short of a value per component
// and screen type fails.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/endian.h"
#include "setup/build_tables.h"
#include "setup/component_tables.h"
#include "setup/products_table.h"

namespace {

// count, then count records of recordSize zero bytes.
std::vector<uint8_t> CountedTable(uint32_t count, size_t recordSize) {
  std::vector<uint8_t> bytes(4 + count * recordSize, 0);
  WriteLe32(bytes.data(), count);
  return bytes;
}

std::vector<uint8_t> Components(uint32_t count) {
  std::vector<uint8_t> bytes(8 + count * kComponentMinRecordSize, 0);
  WriteLe32(bytes.data(), uint32_t(kComponentMinRecordSize));
  WriteLe32(bytes.data() + 4, count);
  return bytes;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> WithCount(std::vector<uint8_t> bytes, size_t at, uint32_t count) {
  WriteLe32(bytes.data() + at, count);
  return bytes;
}

std::vector<uint8_t> DigestTable() {
  std::vector<uint8_t> bytes(4 + 4 + 2 + 32 + 8, 0);
  WriteLe32(bytes.data(), 1);
  WriteLe32(bytes.data() + 4, 1);
  bytes[8] = 'a';
  return bytes;
}

// Two components on two screen types.
struct SWholeTables {
  std::vector<uint8_t> components = Components(2);
  std::vector<uint8_t> screenTypes = CountedTable(2, kScreenTypeNameUnits * 2);
  std::vector<uint8_t> space = CountedTable(4, 4);
  std::vector<uint8_t> screenSizes = CountedTable(2, 8);
  std::vector<uint8_t> products = CountedTable(1, kOtherProductRecordSize);
  // One row: an address of one unit, its SHA-256 and its length.
  std::vector<uint8_t> digests = DigestTable();
  SBuildTableBytes Bytes() const {
    return {&components, &screenTypes, &space, &screenSizes, &products, &digests};
  }
};

TEST(SetupBuildTables, WholeTablesAndTablesTheBuildLacksPass) {
  const SWholeTables whole;
  EXPECT_TRUE(AreBuildTablesReadable(whole.Bytes()));
  EXPECT_TRUE(AreBuildTablesReadable(SBuildTableBytes{}));
  // Without screen types the space table is not read.
  SBuildTableBytes noTypes = whole.Bytes();
  noTypes.screenTypes = nullptr;
  const std::vector<uint8_t> cutSpace = Cut(whole.space, 2);
  noTypes.space = &cutSpace;
  EXPECT_TRUE(AreBuildTablesReadable(noTypes));
  // Values beyond a whole set per component are allowed.
  SBuildTableBytes more = whole.Bytes();
  const std::vector<uint8_t> moreSpace = CountedTable(5, 4);
  more.space = &moreSpace;
  EXPECT_TRUE(AreBuildTablesReadable(more));
}

struct SDamage {
  const char* name;
  std::vector<uint8_t> SWholeTables::*table;
  std::vector<uint8_t> (*damage)(const std::vector<uint8_t>&);
};

const SDamage kDamage[] = {
    {"components cut in the header", &SWholeTables::components, [](const auto& b) { return Cut(b, 7); }},
    {"components cut in the last record", &SWholeTables::components,
     [](const auto& b) { return Cut(b, b.size() - 1); }},
    {"components with records too small", &SWholeTables::components,
     [](const auto& b) { return WithCount(b, 0, uint32_t(kComponentMinRecordSize - 1)); }},
    {"components counting beyond their bytes", &SWholeTables::components,
     [](const auto& b) { return WithCount(b, 4, 0x80000000u); }},
    {"screen types cut", &SWholeTables::screenTypes, [](const auto& b) { return Cut(b, b.size() - 1); }},
    {"screen sizes cut", &SWholeTables::screenSizes, [](const auto& b) { return Cut(b, b.size() - 1); }},
    {"space cut", &SWholeTables::space, [](const auto& b) { return Cut(b, b.size() - 1); }},
    {"space short of a value per component and type", &SWholeTables::space,
     [](const auto&) { return CountedTable(3, 4); }},
    {"space empty", &SWholeTables::space, [](const auto&) { return Cut({}, 0); }},
    {"products cut in the count", &SWholeTables::products, [](const auto& b) { return Cut(b, 3); }},
    {"products counting beyond their bytes", &SWholeTables::products,
     [](const auto& b) { return WithCount(b, 0, 2); }},
    {"download digests cut in the length", &SWholeTables::digests,
     [](const auto& b) { return Cut(b, b.size() - 1); }},
    {"download digests counting beyond their bytes", &SWholeTables::digests,
     [](const auto& b) { return WithCount(b, 0, 2); }},
};

TEST(SetupBuildTables, EachDamagedTableFailsTheBuild) {
  for (const SDamage& damage : kDamage) {
    SCOPED_TRACE(damage.name);
    SWholeTables tables;
    tables.*damage.table = damage.damage(tables.*damage.table);
    EXPECT_FALSE(AreBuildTablesReadable(tables.Bytes()));
  }
}

}  // namespace
