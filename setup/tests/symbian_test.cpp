// The Symbian platforms and how a phone installation's end is reported.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "platform/connapi/connapi_values.h"
#include "setup/install_outcome.h"
#include "setup/symbian_platforms.h"

namespace {

// Checks two lookups and one decision for Symbian phones. A device type gives a platform word, and
// that word gives the bit to hold against a platform mask. The outcome test then combines the
// library's result, the target it reports and the number of items left out into one ending.
TEST(SymbianPlatforms, EachDeviceTypeHasItsWordAndEachWordItsBit) {
  struct SCase {
    uint32_t deviceType;
    const char16_t* word;
    uint32_t bit;
  };
  // Type 0 has a word but no bit, while an unlisted type gives an empty word, which has no bit
  // either.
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
  // Case is ignored, but the whole word must match: a trailing blank or a mere beginning gives no
  // bit.
  EXPECT_EQ(GetSymbianPlatformMask(u"symbian-s60-3"), 4u);
  EXPECT_EQ(GetSymbianPlatformMask(u"NOKIA-7710"), 16u);
  EXPECT_EQ(GetSymbianPlatformMask(u"Symbian-S60-3 "), 0u);
  EXPECT_EQ(GetSymbianPlatformMask(u"Symbian-S6"), 0u);
  // Explicit lengths keep the embedded NUL. A comparison that stopped there would accept this
  // 13-unit text as "Symbian-S40".
  EXPECT_EQ(GetSymbianPlatformMask(std::u16string(u"Symbian-S40\0x", 13)), 0u);
  // Eleven units, as long as "Symbian-S40", but with a NUL in place of the final 0.
  EXPECT_EQ(GetSymbianPlatformMask(std::u16string(u"Symbian-S4\0", 11)), 0u);
}

TEST(SymbianOutcome, OnlyAnInstalledPackageCountsAsInstalledAndOnlyWithEverythingChosen) {
  // The result is judged first: a failure stays a failure whatever the target. With an OK result,
  // target 1 means nothing was installed, even when items were left out. Only for targets 2 and 3
  // does the number left out decide between full and partial.
  const struct {
    uint32_t result;
    int32_t target;
    size_t leftOut;  // chosen items not installed
    EInstallOutcome outcome;
  } cases[] = {
      {kConnResultOk, 2, 0, EInstallOutcome::kInstalled},
      {kConnResultOk, 3, 0, EInstallOutcome::kInstalled},
      {kConnResultOk, 2, 1, EInstallOutcome::kPartlyInstalled},
      {kConnResultOk, 3, 2, EInstallOutcome::kPartlyInstalled},
      {kConnResultOk, 1, 0, EInstallOutcome::kNothingInstalled},
      {kConnResultOk, 1, 1, EInstallOutcome::kNothingInstalled},
      {kConnResultInstallFailed, 2, 0, EInstallOutcome::kFailed},
      {kConnResultInstallFailed, 2, 1, EInstallOutcome::kFailed},
      {kConnResultDeviceNotFound, 1, 0, EInstallOutcome::kFailed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetSymbianInstallOutcome(c.result, c.target, c.leftOut), c.outcome)
        << std::hex << c.result << " target " << c.target << " left out " << c.leftOut;
  }
}

}  // namespace
