// Decoding the configuration record.

#include "setup/setup_config.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/endian.h"
#include "foundation/file_name.h"

namespace {

// Field offsets of the record.
constexpr size_t kProductName = 0;
// The name takes 256 units, so bytes 512 to 2559 are not read.
constexpr size_t kProductId = 2560;
constexpr size_t kCabFileName = 2564;
constexpr size_t kInstallFolderName = 3076;
constexpr size_t kHasDesktopPart = 3588;
constexpr size_t kUseSingleLocalization = 3592;
constexpr size_t kDesktopPartSelectable = 3596;
constexpr size_t kShowShortcutOptions = 3600;
constexpr size_t kDesktopPartName = 3604;
constexpr size_t kCheckActiveSyncVersion = 4116;
constexpr size_t kHideWebLinks = 4656;
constexpr size_t kMultiLanguage = 4660;
constexpr size_t kWelcomeTitle = 4664;
constexpr size_t kLanguageRegRoot = 5176;
constexpr size_t kLanguageRegKey = 5180;
// The key's text ends at 5692; the eight bytes before this field are not read.
constexpr size_t kSkipToInstall = 5700;
constexpr size_t kScreenSizeFlagA = 5704;
constexpr size_t kScreenSizeFlagB = 5708;
constexpr size_t kSkipActiveSyncChecks = 5712;
constexpr size_t kAutoDetectLanguage = 5716;
constexpr size_t kTarget = 5720;
// The last field read: it ends at 5728, inside the 5732 bytes of the record, so Word needs no
// bounds check for these offsets.
constexpr size_t kSymbianPlatforms = 5724;

using CRecord = std::array<uint8_t, kSetupConfigSize>;

// The size passed reaches to the record's end, so it is kConfigTextChars that keeps a text without
// a NUL from running into the next field.
std::u16string Text(const CRecord& record, size_t offset) {
  return ReadFixedText(record.data() + offset, record.size() - offset, kConfigTextChars);
}
uint32_t Word(const CRecord& record, size_t offset) {
  return ReadLe32(record.data() + offset);
}
bool Flag(const CRecord& record, size_t offset) {
  return Word(record, offset) != 0;
}

}  // namespace

// Null data gives an empty text whatever the size, and the result holds no NUL.
std::u16string ReadFixedText(const uint8_t* data, size_t size, size_t maxUnits) {
  std::u16string text;
  if (!data) return text;
  // Halving drops an odd last byte: 7 bytes give 3 units, even when maxUnits is 256.
  const size_t units = std::min(size / 2, maxUnits);
  for (size_t i = 0; i < units; ++i) {
    const char16_t c = char16_t(ReadLe16(data + 2 * i));
    if (c == 0) break;
    text += c;
  }
  return text;
}

bool ParseSetupConfig(const uint8_t* data, size_t size, SSetupConfig& config) {
  // Reset before the checks, so that a refused record leaves no values of an earlier one in
  // config.
  config = SSetupConfig();
  // The size limit must hold before the copy below, which would otherwise write past the block.
  // Null with size 0 passes as an empty record.
  if ((!data && size) || size > kSetupConfigSize) return false;
  // The record is laid over a zero-filled block of the full size, so that a
  // short record reads as zero where it ends.
  CRecord record{};
  // memcpy must not get a null pointer, even for zero bytes. A record that ends inside a number
  // keeps that number's low bytes: with 2562 bytes, ProductId has its upper 16 bits zero.
  if (size) std::memcpy(record.data(), data, size);
  config.ProductName = Text(record, kProductName);
  config.ProductId = int32_t(Word(record, kProductId));
  config.CabFileName = Text(record, kCabFileName);
  config.InstallFolderName = Text(record, kInstallFolderName);
  config.HasDesktopPart = Flag(record, kHasDesktopPart);
  config.UseSingleLocalization = Flag(record, kUseSingleLocalization);
  config.DesktopPartSelectable = Flag(record, kDesktopPartSelectable);
  config.ShowShortcutOptions = Flag(record, kShowShortcutOptions);
  config.DesktopPartName = Text(record, kDesktopPartName);
  config.CheckActiveSyncVersion = Flag(record, kCheckActiveSyncVersion);
  config.HideWebLinks = Flag(record, kHideWebLinks);
  config.MultiLanguage = Flag(record, kMultiLanguage);
  config.WelcomeTitle = Text(record, kWelcomeTitle);
  config.LanguageRegRoot = Word(record, kLanguageRegRoot);
  config.LanguageRegKey = Text(record, kLanguageRegKey);
  config.SkipToInstall = Flag(record, kSkipToInstall);
  config.ScreenSizeFlagA = Flag(record, kScreenSizeFlagA);
  config.ScreenSizeFlagB = Flag(record, kScreenSizeFlagB);
  config.SkipActiveSyncChecks = Flag(record, kSkipActiveSyncChecks);
  config.AutoDetectLanguage = Flag(record, kAutoDetectLanguage);
  // Taken as it stands, without a range check; an empty record gives 0, which is
  // kTargetWindowsMobile.
  config.Target = int32_t(Word(record, kTarget));
  config.SymbianPlatforms = Word(record, kSymbianPlatforms);
  return true;
}

// Values outside 1 to 3, negative ones included, are not Symbian, but that does not make them
// kTargetWindowsMobile.
bool IsSymbianTarget(const SSetupConfig& config) {
  return config.Target >= 1 && config.Target <= 3;
}

// ParseSetupConfig does not apply this check: a decoded ProductName can still be empty or hold a
// backslash.
bool IsUsableProductName(const std::u16string& name) {
  return IsSafePathComponent(name.c_str(), int(name.size()));
}
