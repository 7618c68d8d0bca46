// The Symbian platforms and how a phone installation's end is reported.

#include <gtest/gtest.h>

#include "platform/connapi/connapi_values.h"
#include "setup/install_outcome.h"
#include "setup/symbian_platforms.h"

namespace {

TEST(SymbianPlatforms, EachDeviceTypeHasItsWordAndEachWordItsBit) {
  struct SCase {
    uint32_t deviceType;
    const char16_t* word;
    uint32_t bit;
  };
  const SCase cases[] = {
      {0, u"Unknown", 0},
      {0x01000001, u"Symbian-S40", 1},
      {0x02000010, u"Symbian-S60-2", 2},
      {0x02000020, u"Symbian-S60-3", 4},
      {0x02000100, u"Symbian-S80", 8},
      {0x02001000, u"Nokia-7710", 16},
      {0x02000040, u"", 0},
      {0xFFFFFFFF, u"", 0},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(GetSymbianPlatformWord(c.deviceType), c.word) << std::hex << c.deviceType;
    EXPECT_EQ(GetSymbianPlatformMask(c.word), c.bit) << std::hex << c.deviceType;
  }
  EXPECT_EQ(GetSymbianPlatformMask(u"symbian-s60-3"), 4u);
  EXPECT_EQ(GetSymbianPlatformMask(u"NOKIA-7710"), 16u);
  EXPECT_EQ(GetSymbianPlatformMask(u"Symbian-S60-3 "), 0u);
  EXPECT_EQ(GetSymbianPlatformMask(u"Symbian-S6"), 0u);
  EXPECT_EQ(GetSymbianPlatformMask(std::u16string(u"Symbian-S40\0x", 13)), 0u);
  EXPECT_EQ(GetSymbianPlatformMask(std::u16string(u"Symbian-S4\0", 11)), 0u);
}

TEST(SymbianOutcome, OnlyAnInstalledPackageCountsAsInstalled) {
  EXPECT_EQ(GetSymbianInstallOutcome(kConnResultOk, 2), EInstallOutcome::kInstalled);
  EXPECT_EQ(GetSymbianInstallOutcome(kConnResultOk, 3), EInstallOutcome::kInstalled);
  EXPECT_EQ(GetSymbianInstallOutcome(kConnResultOk, 1), EInstallOutcome::kNothingInstalled);
  EXPECT_EQ(GetSymbianInstallOutcome(kConnResultInstallFailed, 2), EInstallOutcome::kFailed);
  EXPECT_EQ(GetSymbianInstallOutcome(kConnResultDeviceNotFound, 1), EInstallOutcome::kFailed);
}

}  // namespace
