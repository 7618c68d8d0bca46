#pragma once
// The configuration record of a setup build (resource FILE 111): what kind
// of setup this is. A record of at most kSetupConfigSize bytes, decoded
// field by field from fixed offsets (little-endian); a shorter record
// leaves the fields it does not reach zero. Texts are fields of
// kConfigTextChars UTF-16 units, read up to their first NUL and never past
// the field or the record. A flag is on when its 32-bit field is not zero.
//
// The record comes from the program's own resources; it is still read as
// bytes of unknown length, so a damaged build fails cleanly.

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kSetupConfigSize = 5732;
inline constexpr size_t kConfigTextChars = 256;

// Where the setup installs: Windows Mobile through the CE application
// manager, or a Symbian phone through the phone-connectivity library.
inline constexpr int32_t kTargetWindowsMobile = 0;

struct SSetupConfig {
  std::u16string ProductName;
  int32_t ProductId = 0;
  std::u16string CabFileName;
  std::u16string InstallFolderName;
  bool HasDesktopPart = false;
  bool UseSingleLocalization = false;
  bool DesktopPartSelectable = false;
  bool ShowShortcutOptions = false;
  std::u16string DesktopPartName;
  bool CheckActiveSyncVersion = false;
  bool HideWebLinks = false;
  bool MultiLanguage = false;
  std::u16string WelcomeTitle;
  uint32_t LanguageRegRoot = 0;  // a predefined device key (0x80000000 ...); 0: the default key
  std::u16string LanguageRegKey;
  bool SkipToInstall = false;
  bool ScreenSizeFlagA = false;
  bool ScreenSizeFlagB = false;
  bool SkipActiveSyncChecks = false;
  bool AutoDetectLanguage = false;
  int32_t Target = kTargetWindowsMobile;
  uint32_t SymbianPlatforms = 0;
};

// Decodes a record of size bytes into config (an empty record gives all
// fields zero). False, with config reset to all zero, when size is more
// than kSetupConfigSize or data is null with a size.
bool ParseSetupConfig(const uint8_t* data, size_t size, SSetupConfig& config);

// True for the Symbian targets 1, 2 and 3.
bool IsSymbianTarget(const SSetupConfig& config);

// Whether name may be the product name, which becomes the uninstall key's
// last part, a device registry key's and the desktop part's folder's:
// one safe file name (foundation's IsSafePathComponent: not empty, no
// backslash, slash, colon or control character, no "." or "..", no
// trailing dot or space, no reserved device name).
bool IsUsableProductName(const std::u16string& name);

// Reads a NUL-terminated text of at most maxUnits UTF-16LE units from
// data (size bytes): it ends at the first NUL, after maxUnits units, or
// at the last whole unit of the bytes, whichever comes first.
std::u16string ReadFixedText(const uint8_t* data, size_t size, size_t maxUnits);
