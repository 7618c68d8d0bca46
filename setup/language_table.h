#pragma once
// The language table of a many-language build (resource FILE 129): a
// uint32 count, then count records of kLanguageRecordSize bytes, each a
// language code (4 UTF-16 units, NUL-terminated, what follows the NUL is
// not read) and the FILE ids of that language's welcome text, licence
// agreement and UI-strings file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kLanguageRecordSize = 20;
inline constexpr size_t kLanguageCodeUnits = 4;

struct SLanguageRecord {
  std::u16string Code;
  uint32_t WelcomeFileId = 0;
  uint32_t EulaFileId = 0;
  uint32_t StringsFileId = 0;  // used as a 16-bit resource id
};

// Decodes the table into records (emptied first). False, with records
// empty, when data is null, shorter than the count, or the count names more
// records than the bytes hold (trailing bytes after the records are
// allowed).
bool ParseLanguageTable(const uint8_t* data, size_t size, std::vector<SLanguageRecord>& records);

// The index of the first record whose code equals code exactly (case
// matters), or -1.
int FindLanguageRecord(const std::vector<SLanguageRecord>& records, const std::u16string& code);
