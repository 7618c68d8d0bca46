#pragma once
// The Symbian phones' platforms as the setup tells them apart: the word
// for a device type of the phone-connectivity library, and the bit of a
// word that the configuration record's SymbianPlatforms accepts.

#include <cstdint>
#include <string>

// The platform word of a device type (kConnDeviceType*): "Unknown" for 0,
// "Symbian-S40", "Symbian-S60-2", "Symbian-S60-3", "Symbian-S80",
// "Nokia-7710"; empty for any other type.
std::u16string GetSymbianPlatformWord(uint32_t deviceType);

// The platform bit of a word (compared without regard to case): 1
// Symbian-S40, 2 Symbian-S60-2, 4 Symbian-S60-3, 8 Symbian-S80, 16
// Nokia-7710; 0 for "Unknown", an empty or any other word.
uint32_t GetSymbianPlatformMask(const std::u16string& word);
