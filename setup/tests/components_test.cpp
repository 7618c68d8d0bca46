// The component tables and the components model: records and their bounds,
// the tree from the levels, initial states, dependencies (fixed ones, a
// cycle), space sums and their texts, screen types.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/endian.h"
#include "setup/component_tables.h"
#include "setup/components_model.h"

namespace {

constexpr size_t kRecordSize = 11600;

struct SItem {
  SItem(std::u16string name_, int32_t level_ = 0, bool checked_ = false, bool mayChange_ = true,
        std::vector<uint8_t> depends_ = {})
      : name(std::move(name_)), level(level_), checked(checked_), mayChange(mayChange_), depends(std::move(depends_)) {}
  std::u16string name;
  int32_t level;
  bool checked;
  bool mayChange;
  std::vector<uint8_t> depends;
};

void PutText(uint8_t* at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) WriteLe16(at + 2 * i, text[i]);
}

// FILE 126 with recordSize and count as written.
std::vector<uint8_t> ComponentTable(const std::vector<SItem>& items, size_t recordSize = kRecordSize,
                                    int64_t count = -1) {
  std::vector<uint8_t> bytes(8 + items.size() * recordSize, 0);
  WriteLe32(bytes.data(), uint32_t(recordSize));
  WriteLe32(bytes.data() + 4, count < 0 ? uint32_t(items.size()) : uint32_t(count));
  for (size_t i = 0; i < items.size(); ++i) {
    uint8_t* record = bytes.data() + 8 + i * recordSize;
    PutText(record + 4, items[i].name);
    PutText(record + 132, items[i].name + u" description");
    record[1156] = items[i].mayChange ? 1 : 0;
    record[1157] = items[i].checked ? 1 : 0;
    WriteLe32(record + 1160, uint32_t(items[i].level));
    PutText(record + 3248, u"http://127.0.0.1/" + items[i].name);
    size_t at = 11584;
    for (uint8_t d : items[i].depends)
      if (at < recordSize) record[at++] = d;
    if (at < recordSize) record[at] = 255;
  }
  return bytes;
}

std::vector<SComponentRecord> Parse(const std::vector<SItem>& items) {
  const std::vector<uint8_t> bytes = ComponentTable(items);
  std::vector<SComponentRecord> records;
  EXPECT_TRUE(ParseComponentTable(bytes.data(), bytes.size(), records));
  return records;
}

CComponentsModel Model(const std::vector<SItem>& items) {
  CComponentsModel model;
  model.Load(Parse(items), 0, nullptr);
  return model;
}

std::vector<int> States(const CComponentsModel& model) {
  std::vector<int> states;
  for (ECheckState state : model.GetStates()) states.push_back(int(state));
  return states;
}

TEST(ComponentTable, RecordsAreDecodedFieldByField) {
  const std::vector<SComponentRecord> records = Parse({{u"Program", 1, true, false, {0, 7}}});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Name, u"Program");
  EXPECT_EQ(records[0].Description, u"Program description");
  EXPECT_FALSE(records[0].MayChange);
  EXPECT_TRUE(records[0].CheckedByDefault);
  EXPECT_EQ(records[0].Level, 1);
  EXPECT_EQ(records[0].Address1, u"http://127.0.0.1/Program");
  EXPECT_EQ(records[0].Address2, u"");
  EXPECT_EQ(records[0].Dependencies, (std::vector<uint8_t>{0, 7}));
}

TEST(ComponentTable, CountsAndRecordSizesAreCheckedAgainstTheBytes) {
  std::vector<SComponentRecord> records;
  const std::vector<SItem> two = {{u"A"}, {u"B"}};
  for (int64_t count : {3ll, 0x80000000ll, 0xFFFFFFFFll, 0x16A0Bll}) {
    const std::vector<uint8_t> bytes = ComponentTable(two, kRecordSize, count);
    EXPECT_FALSE(ParseComponentTable(bytes.data(), bytes.size(), records)) << count;
    EXPECT_TRUE(records.empty());
  }
  // A record too small for its dependency list, and a size of 0.
  for (size_t recordSize : {size_t(11584), size_t(0)}) {
    std::vector<uint8_t> bytes = ComponentTable({}, kRecordSize, 0);
    WriteLe32(bytes.data(), uint32_t(recordSize));
    EXPECT_FALSE(ParseComponentTable(bytes.data(), bytes.size(), records)) << recordSize;
  }
  std::vector<uint8_t> cut = ComponentTable(two);
  cut.pop_back();
  EXPECT_FALSE(ParseComponentTable(cut.data(), cut.size(), records));
  EXPECT_FALSE(ParseComponentTable(cut.data(), 7, records));
  EXPECT_FALSE(ParseComponentTable(nullptr, 100, records));
}

TEST(ComponentTable, TheDependencyListEndsWithItsMarkOrWithTheRecord) {
  // A record of the smallest size holds one byte of list: the mark.
  std::vector<uint8_t> bytes = ComponentTable({{u"A", 0, false, true, {}}}, kComponentMinRecordSize);
  std::vector<SComponentRecord> records;
  ASSERT_TRUE(ParseComponentTable(bytes.data(), bytes.size(), records));
  EXPECT_TRUE(records[0].Dependencies.empty());
  // Without a mark the list runs to the record's end and no further.
  bytes = ComponentTable({{u"A"}, {u"B"}}, kComponentMinRecordSize + 2);
  uint8_t* first = bytes.data() + 8;
  first[11584] = 1;
  first[11585] = 1;
  first[11586] = 0;
  ASSERT_TRUE(ParseComponentTable(bytes.data(), bytes.size(), records));
  EXPECT_EQ(records[0].Dependencies, (std::vector<uint8_t>{1, 1, 0}));
}

TEST(ComponentsModel, LevelsGiveParents) {
  // A skipped level (0 then 2) still makes a child; climbing back to a
  // level no ancestor has (1 under 0 after 2) finds the nearest one above.
  const CComponentsModel model =
      Model({{u"A", 0}, {u"A1", 1}, {u"A2", 1}, {u"A2a", 2}, {u"B", 0}, {u"B1", 2}, {u"B2", 1}, {u"C", 0}, {u"C1", 3},
             {u"D", 0}});
  const std::vector<int> expected = {-1, 0, 0, 2, -1, 4, 4, -1, 7, -1};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(model.GetParent(i), expected[i]) << i;
  EXPECT_TRUE(model.HasChildren(0));
  EXPECT_TRUE(model.HasChildren(2));
  EXPECT_FALSE(model.HasChildren(1));
  EXPECT_FALSE(model.HasChildren(9));
}

TEST(ComponentsModel, InitialStatesAreSetWhenLoaded) {
  // Groups have no box; a fixed leaf fixes what it needs (through the
  // chain 3 -> 4 -> 5), and a locked unchecked leaf stays unchecked.
  const CComponentsModel model = Model({{u"Group", 0},
                                        {u"Checked", 1, true, true},
                                        {u"Fixed", 1, true, false, {3}},
                                        {u"Needed", 1, false, true, {4}},
                                        {u"Needed2", 1, false, true},
                                        {u"Locked", 1, false, false},
                                        {u"Plain", 0}});
  EXPECT_EQ(States(model), (std::vector<int>{0, 2, 3, 3, 3, 1, 1}));
  EXPECT_TRUE(model.IsLocked(3));
  EXPECT_TRUE(model.IsLocked(5));
  EXPECT_FALSE(model.IsLocked(1));
}

TEST(ComponentsModel, CheckingChecksTheChainAndUncheckingItsDependents) {
  // 0 needs 1, 1 needs 2; 3 needs 2; 4 is unrelated.
  CComponentsModel model = Model({{u"A", 0, false, true, {1}},
                                  {u"B", 0, false, true, {2}},
                                  {u"C", 0, false, true},
                                  {u"D", 0, false, true, {2}},
                                  {u"E", 0, false, true}});
  EXPECT_EQ(model.Toggle(0), EToggleResult::kChanged);
  EXPECT_EQ(States(model), (std::vector<int>{2, 2, 2, 1, 1}));
  EXPECT_EQ(model.Toggle(3), EToggleResult::kChanged);
  EXPECT_EQ(States(model), (std::vector<int>{2, 2, 2, 2, 1}));
  // Unchecking C unchecks all that need it, directly or through B.
  EXPECT_EQ(model.Toggle(2), EToggleResult::kChanged);
  EXPECT_EQ(States(model), (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST(ComponentsModel, FixedComponentsAndWhatTheyNeedStayFixed) {
  // 0 is fixed and needs 1; 2 needs 1 and may change; 3 is locked
  // unchecked, and 4 needs it.
  CComponentsModel model = Model({{u"Fixed", 0, true, false, {1}},
                                  {u"Base", 0, false, true},
                                  {u"User", 0, false, true, {1, 0}},
                                  {u"Locked", 0, false, false},
                                  {u"NeedsLocked", 0, false, true, {3}}});
  EXPECT_EQ(States(model), (std::vector<int>{3, 3, 1, 1, 1}));
  // Checking 2 leaves what is fixed fixed.
  EXPECT_EQ(model.Toggle(2), EToggleResult::kChanged);
  EXPECT_EQ(States(model), (std::vector<int>{3, 3, 2, 1, 1}));
  // Base cannot be unchecked, so neither Fixed nor User is.
  EXPECT_EQ(model.Toggle(1), EToggleResult::kLocked);
  EXPECT_EQ(model.Toggle(0), EToggleResult::kLocked);
  EXPECT_EQ(model.Toggle(3), EToggleResult::kLocked);
  // A component that needs a locked unchecked one cannot be checked.
  EXPECT_EQ(model.Toggle(4), EToggleResult::kConflict);
  EXPECT_EQ(States(model), (std::vector<int>{3, 3, 2, 1, 1}));
}

TEST(ComponentsModel, CyclesEndAndStrayIndicesAreIgnored) {
  // A and B need each other; C names itself, a group and indices beyond
  // the table.
  CComponentsModel model = Model({{u"A", 0, false, true, {1}},
                                  {u"B", 0, false, true, {0}},
                                  {u"Group", 0},
                                  {u"C", 1, false, true, {3, 2, 200, 254}}});
  EXPECT_EQ(model.Toggle(0), EToggleResult::kChanged);
  EXPECT_EQ(States(model), (std::vector<int>{2, 2, 0, 1}));
  EXPECT_EQ(model.Toggle(1), EToggleResult::kChanged);
  EXPECT_EQ(States(model), (std::vector<int>{1, 1, 0, 1}));
  EXPECT_EQ(model.Toggle(3), EToggleResult::kChanged);
  EXPECT_EQ(States(model), (std::vector<int>{1, 1, 0, 2}));
  EXPECT_EQ(model.Toggle(2), EToggleResult::kNoCheckBox);
  // A fixed cycle fixes both.
  const CComponentsModel fixed = Model({{u"A", 0, true, false, {1}}, {u"B", 0, false, true, {0}}});
  EXPECT_EQ(States(fixed), (std::vector<int>{3, 3}));
}

TEST(ComponentsModel, SpaceSumsCountCheckedAndFixedComponents) {
  // Space for 3 components on 2 types; the table lacks the third's values.
  CComponentsModel model;
  const std::vector<uint32_t> space = {0xFFFFFFFF, 1, 0xFFFFFFFF, 2, 7};
  model.Load(Parse({{u"Fixed", 0, true, false}, {u"Checked", 0, true, true}, {u"Short", 0, true, true}}), 2, &space);
  // Both sums exceed 32 bits without wrapping.
  EXPECT_EQ(model.SumSizes(0), 0x1FFFFFFFEull);
  EXPECT_EQ(model.SumSizes(1), 3u);
  uint32_t bytes = 0;
  EXPECT_FALSE(model.GetSpace(2, 0, &bytes));
  EXPECT_FALSE(model.GetSpace(0, 2, &bytes));
  model.Toggle(1);
  EXPECT_EQ(model.SumSizes(0), 0xFFFFFFFFull);
  CComponentsModel none;
  none.Load(Parse({{u"A", 0, true, true}}), 2, nullptr);
  EXPECT_EQ(none.SumSizes(0), 0u);
}

TEST(ComponentTable, SpaceTextsAndScreenTypes) {
  struct SCase {
    uint64_t total;
    const char16_t* text;
  };
  for (const SCase& c : {SCase{0, u"0 B"}, SCase{1024, u"1024 B"}, SCase{1025, u"1 KB"}, SCase{1048576, u"1024 KB"},
                         SCase{1048577, u"1.00 MB"}, SCase{5u << 20, u"5.00 MB"}, SCase{0x1FFFFFFFEull, u"8192.00 MB"}})
    EXPECT_EQ(FormatSpaceText(c.total), c.text) << c.total;

  const std::vector<SScreenSize> sizes = {{320, 240}, {480, 640}, {240, 320}};
  EXPECT_EQ(FindScreenType(sizes, 240, 320), 0);
  EXPECT_EQ(FindScreenType(sizes, 640, 480), 1);
  EXPECT_EQ(FindScreenType(sizes, 240, 240), -1);
  EXPECT_EQ(FindScreenType(sizes, 0, 320), -1);
  EXPECT_EQ(FindScreenType(sizes, -240, -320), -1);
}

TEST(ComponentTable, ScreenTablesAreBounded) {
  std::vector<uint8_t> names(4 + 2 * 64, 0);
  WriteLe32(names.data(), 2);
  PutText(names.data() + 4, u"QVGA");
  // A name of all 32 units has no NUL and still ends with its field.
  for (size_t i = 0; i < 32; ++i) WriteLe16(names.data() + 4 + 64 + 2 * i, u'V');
  std::vector<std::u16string> read;
  ASSERT_TRUE(ParseScreenTypeNames(names.data(), names.size(), read));
  EXPECT_EQ(read, (std::vector<std::u16string>{u"QVGA", std::u16string(32, u'V')}));
  EXPECT_FALSE(ParseScreenTypeNames(names.data(), names.size() - 1, read));
  EXPECT_TRUE(read.empty());

  std::vector<uint8_t> sizes(4 + 8, 0);
  WriteLe32(sizes.data(), 1);
  WriteLe32(sizes.data() + 4, 240);
  WriteLe32(sizes.data() + 8, 320);
  std::vector<SScreenSize> pairs;
  ASSERT_TRUE(ParseScreenSizes(sizes.data(), sizes.size(), pairs));
  EXPECT_EQ(pairs[0].Width, 240u);
  EXPECT_EQ(pairs[0].Height, 320u);
  WriteLe32(sizes.data(), 0x20000000);
  EXPECT_FALSE(ParseScreenSizes(sizes.data(), sizes.size(), pairs));

  std::vector<uint8_t> space(4 + 4, 0);
  WriteLe32(space.data(), 0x40000001);
  std::vector<uint32_t> values;
  EXPECT_FALSE(ParseSpaceTable(space.data(), space.size(), values));
  WriteLe32(space.data(), 1);
  WriteLe32(space.data() + 4, 77);
  ASSERT_TRUE(ParseSpaceTable(space.data(), space.size(), values));
  EXPECT_EQ(values, std::vector<uint32_t>{77});
  EXPECT_FALSE(ParseSpaceTable(space.data(), 3, values));
}

}  // namespace
