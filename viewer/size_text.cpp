// Summary size texts.

#include "viewer/size_text.h"

#include "foundation/sys/localized_string.h"
#include "resources/viewer/strings.h"

// Picks the unit by comparing the whole byte count with the last value below each power of 1024,
// then divides as double, so 1536 gives 1.50 in KB.
CString FormatSummarySize(uint64_t size) {
  CString text;
  if (size <= 1023) {
    // The cast to int loses nothing, since this branch holds 1023 at most.
    text.Format(LoadLocalizedString(IDS_SIZE_BYTES).GetString(), int(size));
  } else if (size <= 0xFFFFF) {
    text.Format(LoadLocalizedString(IDS_SIZE_KB).GetString(), double(size) / 1024.0);
  } else if (size <= 0x3FFFFFFF) {
    text.Format(LoadLocalizedString(IDS_SIZE_MB).GetString(), double(size) / 1048576.0);
  } else {
    text.Format(LoadLocalizedString(IDS_SIZE_GB).GetString(), double(size) / 1073741824.0);
  }
  return text;
}
