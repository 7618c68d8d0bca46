#pragma once
// Ids of the FILE resources a setup build carries (the resource generator,
// resources/setup/setup_tables.py, writes the same ids). Optional ones are
// missing from builds without the feature.

#include <cstdint>

inline constexpr uint32_t kFilePackage = 103;          // the device package (CAB or SIS)
inline constexpr uint32_t kFileInstallIni = 104;       // its application-manager ini file
inline constexpr uint32_t kFileConfig = 111;           // the configuration record
inline constexpr uint32_t kFileAnsiLicence = 112;      // licence agreement, 8-bit text
inline constexpr uint32_t kFileAnsiWelcome = 113;      // welcome text, 8-bit text
inline constexpr uint32_t kFileUninstaller = 115;
inline constexpr uint32_t kFileDesktopInstaller = 117;
inline constexpr uint32_t kFileSingleLanguage = 119;   // the one language file of a one-language build
inline constexpr uint32_t kFileComponents = 126;
inline constexpr uint32_t kFileScreenTypes = 127;
inline constexpr uint32_t kFileSpaceNeeded = 128;
inline constexpr uint32_t kFileLanguageTable = 129;
inline constexpr uint32_t kFileLanguageNames = 130;
inline constexpr uint32_t kFileProducts = 131;
inline constexpr uint32_t kFileScreenSizes = 132;
inline constexpr uint32_t kFileCustomStep = 133;
inline constexpr uint32_t kFileComponentPackageBase = 256;  // + component index
inline constexpr uint32_t kFileComponentIniBase = 512;
inline constexpr uint32_t kFileWelcomeBase = 768;           // + language index
inline constexpr uint32_t kFileLicenceBase = 1024;
inline constexpr uint32_t kFileStringsBase = 1280;
inline constexpr uint32_t kFileProductIconBase = 1536;      // + product index
inline constexpr uint32_t kFileProductPackageBase = 1792;
inline constexpr uint32_t kFileProductIniBase = 2048;

// The 8-bit texts: every other text resource is UTF-16LE with a mark.
inline bool IsAnsiTextFile(uint32_t id) {
  return id == kFileAnsiLicence || id == kFileAnsiWelcome;
}
