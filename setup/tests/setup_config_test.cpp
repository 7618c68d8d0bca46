// The configuration record: sizes, field offsets and bounded texts.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/endian.h"
#include "setup/setup_config.h"

namespace {

// Checks how a raw configuration record becomes an SSetupConfig, and the predicates on its product
// name and target. The tests write values at literal byte offsets into a zeroed buffer, parse it
// and compare the fields, so the offsets here pin the record's layout. The flags share one table,
// which one test sets all together and another sets one at a time. Short records are valid and
// leave the rest at its defaults, while a longer one is refused.
void PutText(std::vector<uint8_t>& record, size_t offset, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) WriteLe16(record.data() + offset + 2 * i, text[i]);
}

TEST(SetupConfig, RecordsUpToTheFullSizeLoadAndLongerOnesFail) {
  struct SCase {
    size_t size;
    bool loads;
  };
  for (const SCase& c : {SCase{0, true}, SCase{1, true}, SCase{2559, true}, SCase{5731, true},
                         SCase{5732, true}, SCase{5733, false}, SCase{100000, false}}) {
    std::vector<uint8_t> record(c.size, 0);
    // One character needs two bytes, so the record of size 1 loads but its name stays empty.
    if (c.size >= 2) WriteLe16(record.data(), u'Q');
    SSetupConfig config;
    // A stale value that the parse must clear, whether it succeeds or fails: the id is expected to
    // be 0 in every case.
    config.ProductId = 5;
    EXPECT_EQ(ParseSetupConfig(record.data(), record.size(), config), c.loads) << c.size;
    EXPECT_EQ(config.ProductId, 0) << c.size;
    EXPECT_EQ(config.ProductName, c.loads && c.size >= 2 ? u"Q" : u"") << c.size;
  }
  SSetupConfig config;
  // A null record with a non-zero size is refused rather than read.
  EXPECT_FALSE(ParseSetupConfig(nullptr, 1, config));
}

// The flags and their offsets in the record.
struct SFlagField {
  size_t offset;
  // A pointer to member, so that one loop can check each flag by name and offset together.
  bool SSetupConfig::*field;
};
const SFlagField kFlags[] = {
    {3588, &SSetupConfig::HasDesktopPart},         {3592, &SSetupConfig::UseSingleLocalization},
    {3596, &SSetupConfig::DesktopPartSelectable},  {3600, &SSetupConfig::ShowShortcutOptions},
    {4116, &SSetupConfig::CheckActiveSyncVersion}, {4656, &SSetupConfig::HideWebLinks},
    {4660, &SSetupConfig::MultiLanguage},          {5700, &SSetupConfig::SkipToInstall},
    {5704, &SSetupConfig::ScreenSizeFlagA},        {5708, &SSetupConfig::ScreenSizeFlagB},
    {5712, &SSetupConfig::SkipActiveSyncChecks},   {5716, &SSetupConfig::AutoDetectLanguage},
};

TEST(SetupConfig, EachFieldIsReadFromItsOffset) {
  // Every field holds a value of its own, so that none can pass when read
  // from another field's offset.
  std::vector<uint8_t> record(kSetupConfigSize, 0);
  PutText(record, 0, u"QOR Backup");
  WriteLe32(record.data() + 2560, 47);
  PutText(record, 2564, u"QORBackup.cab");
  PutText(record, 3076, u"QOR Folder");
  PutText(record, 3604, u"Desktop part");
  PutText(record, 4664, u"Welcome\\r\\nTitle");
  // The top bit is set, so the value must come through as unsigned.
  WriteLe32(record.data() + 5176, 0x80000001);
  PutText(record, 5180, u"Software\\Key");
  WriteLe32(record.data() + 5720, 2);
  WriteLe32(record.data() + 5724, 0x14);
  // The first flag gets 0x100, whose low byte is zero: a reader that looked at one byte only would
  // take it for off.
  uint32_t value = 0x100;  // any non-zero value is on
  for (const SFlagField& flag : kFlags) WriteLe32(record.data() + flag.offset, value++);
  SSetupConfig config;
  ASSERT_TRUE(ParseSetupConfig(record.data(), record.size(), config));
  EXPECT_EQ(config.ProductName, u"QOR Backup");
  EXPECT_EQ(config.ProductId, 47);
  EXPECT_EQ(config.CabFileName, u"QORBackup.cab");
  EXPECT_EQ(config.InstallFolderName, u"QOR Folder");
  EXPECT_EQ(config.DesktopPartName, u"Desktop part");
  EXPECT_EQ(config.WelcomeTitle, u"Welcome\\r\\nTitle");
  EXPECT_EQ(config.LanguageRegRoot, 0x80000001u);
  EXPECT_EQ(config.LanguageRegKey, u"Software\\Key");
  EXPECT_EQ(config.Target, 2);
  EXPECT_EQ(config.SymbianPlatforms, 0x14u);
  // This shows only that each flag is on; two swapped offsets would still pass here, and the next
  // test catches them.
  for (const SFlagField& flag : kFlags) EXPECT_TRUE(config.*flag.field) << flag.offset;
  EXPECT_TRUE(IsSymbianTarget(config));
}

TEST(SetupConfig, EachFlagIsReadFromItsOwnOffset) {
  for (const SFlagField& on : kFlags) {
    std::vector<uint8_t> record(kSetupConfigSize, 0);
    // Only the highest bit is set, so a flag must be tested against zero over all 32 bits, not for
    // being 1 or positive.
    WriteLe32(record.data() + on.offset, 0x80000000);
    SSetupConfig config;
    ASSERT_TRUE(ParseSetupConfig(record.data(), record.size(), config));
    // All flags are read back for each one set, so a flag that reads a neighbour's offset fails
    // twice: on when it should be off, and off when it should be on.
    for (const SFlagField& flag : kFlags)
      EXPECT_EQ(config.*flag.field, flag.offset == on.offset)
          << "set " << on.offset << ", read " << flag.offset;
  }
}

TEST(SetupConfig, OnlyOneSafeFileNameIsAUsableProductName) {
  // Blanks, hyphens and dots are fine inside a name.
  for (const char16_t* usable : {u"QOR Backup", u"Q", u"QOR-Backup 2.0"})
    EXPECT_TRUE(IsUsableProductName(usable));
  // Refused are the empty name, separators, dot names, a drive colon, device names in either case
  // and even with an extension, a final dot or blank, and control characters.
  for (const char16_t* unusable : {u"", u"QOR\\Backup", u"QOR/Backup", u"..", u".", u"C:Backup", u"CON",
                                   u"nul.x", u"Backup.", u"Backup ", u"a\tb"})
    EXPECT_FALSE(IsUsableProductName(unusable)) << std::u16string(unusable).size();
}

TEST(SetupConfig, TextsStopAtTheirFieldAndAtTheRecordsEnd) {
  // A product name filling all 256 units without a NUL, followed by the
  // product id: the name is 256 units and does not run into the id.
  std::vector<uint8_t> record(kSetupConfigSize, 0);
  PutText(record, 0, std::u16string(256, u'n'));
  // The id's bytes are two letters "A", so a name running past its field would show as 258 units.
  WriteLe32(record.data() + 2560, 0x00410041);
  SSetupConfig config;
  ASSERT_TRUE(ParseSetupConfig(record.data(), record.size(), config));
  EXPECT_EQ(config.ProductName, std::u16string(256, u'n'));

  // The last text field cut by the end of a short record, at an odd size.
  std::vector<uint8_t> cut(5180 + 7, 0);
  // Seven bytes hold three whole units and one spare byte, which must be ignored.
  PutText(cut, 5180, u"abc");
  ASSERT_TRUE(ParseSetupConfig(cut.data(), cut.size(), config));
  EXPECT_EQ(config.LanguageRegKey, u"abc");
  // The target lies at 5720, past the end at 5187, and so reads as 0.
  EXPECT_EQ(config.Target, 0);
  // The arguments are the bytes left and the field's limit in units, and the smaller one decides:
  // 7 bytes give three units, 5 give two, and a limit of 1 gives one.
  EXPECT_EQ(ReadFixedText(cut.data() + 5180, 7, 256), u"abc");
  EXPECT_EQ(ReadFixedText(cut.data() + 5180, 5, 256), u"ab");
  EXPECT_EQ(ReadFixedText(cut.data() + 5180, 7, 1), u"a");
}

TEST(SetupConfig, OnlyTargetsOneToThreeAreSymbian) {
  // The values just outside the range, 0 and 4, fix both of its ends.
  for (int target : {-1, 0, 1, 2, 3, 4}) {
    SSetupConfig config;
    config.Target = target;
    EXPECT_EQ(IsSymbianTarget(config), target >= 1 && target <= 3) << target;
  }
}

}  // namespace
