// Native builds: program texts come from the table generated from the
// program's strings.txt, in English (there is no localizer without windows).

#include "foundation/sys/localized_string.h"

namespace {

const SStringTableEntry* g_entries = nullptr;
size_t g_count = 0;

}  // namespace

void SetNativeStringTable(const SStringTableEntry* entries, size_t count) {
  g_entries = count ? entries : nullptr;
  g_count = entries ? count : 0;
}

CString LoadLocalizedString(uint32_t id) {
  for (size_t i = 0; i < g_count; ++i)
    if (g_entries[i].id == id) return CString(g_entries[i].text);
  return CString();
}

CString LoadUntranslatedString(uint32_t id) {
  return LoadLocalizedString(id);
}
