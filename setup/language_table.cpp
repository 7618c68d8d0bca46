// Decoding the language table.

#include "setup/language_table.h"

#include "foundation/endian.h"
#include "setup/setup_config.h"

// Decodes fixed-size little-endian records into a vector and looks them up by code. Dividing the
// bytes left, not multiplying the count, keeps the check free of overflow: size 44 allows (44 - 4)
// / 20 = 2 records.
bool ParseLanguageTable(const uint8_t* data, size_t size, std::vector<SLanguageRecord>& records) {
  records.clear();
  if (!data || size < 4) return false;
  const uint64_t count = ReadLe32(data);
  // The count is checked against the bytes before anything is reserved.
  if (count > (size - 4) / kLanguageRecordSize) return false;
  records.reserve(size_t(count));
  for (size_t i = 0; i < count; ++i) {
    // Record 1 starts at byte 24, after the 4-byte count and record 0.
    const uint8_t* record = data + 4 + i * kLanguageRecordSize;
    SLanguageRecord language;
    language.Code = ReadFixedText(record, 8, kLanguageCodeUnits);
    language.WelcomeFileId = ReadLe32(record + 8);
    language.EulaFileId = ReadLe32(record + 12);
    language.StringsFileId = ReadLe32(record + 16);
    records.push_back(std::move(language));
  }
  return true;
}

int FindLanguageRecord(const std::vector<SLanguageRecord>& records, const std::u16string& code) {
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].Code == code) return int(i);
  return -1;
}
