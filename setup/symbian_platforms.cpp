// The Symbian platform table.

#include "setup/symbian_platforms.h"

#include "foundation/wstr.h"
#include "platform/connapi/connapi_values.h"

namespace {

struct SPlatform {
  uint32_t deviceType;
  const char16_t* word;
  uint32_t bit;
};

constexpr SPlatform kPlatforms[] = {
    {kConnDeviceTypeUnknown, u"Unknown", 0},         {kConnDeviceTypeS40, u"Symbian-S40", 1},
    {kConnDeviceTypeS60Second, u"Symbian-S60-2", 2}, {kConnDeviceTypeS60Third, u"Symbian-S60-3", 4},
    {kConnDeviceTypeS80, u"Symbian-S80", 8},         {kConnDeviceType7710, u"Nokia-7710", 16},
};

// The whole word without regard to case: a word with a NUL inside never
// matches by the part before it.
bool SameWord(const std::u16string& word, const char16_t* tableWord) {
  return word.size() == static_cast<size_t>(JyxStrLen(tableWord)) &&
         JyxStrNICmp(word.c_str(), tableWord, static_cast<int>(word.size())) == 0;
}

}  // namespace

std::u16string GetSymbianPlatformWord(uint32_t deviceType) {
  for (const SPlatform& platform : kPlatforms)
    if (platform.deviceType == deviceType) return platform.word;
  return std::u16string();
}

uint32_t GetSymbianPlatformMask(const std::u16string& word) {
  for (const SPlatform& platform : kPlatforms)
    if (SameWord(word, platform.word)) return platform.bit;
  return 0;
}
