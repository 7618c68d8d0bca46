#pragma once
// Program texts by string id. Every user-visible text of the viewer and the
// sync program comes through LoadLocalizedString.
//
// Each program keeps its ids and English texts in one file,
// resources/<program>/strings.txt; the build turns it into the program's
// STRINGTABLE (Win32) and into a table of SStringTableEntry (both builds),
// see resources/README.md.

#include <cstddef>
#include <cstdint>

#include "foundation/string.h"

// One id and its English text, as generated from a strings.txt.
struct SStringTableEntry {
  uint32_t id;
  const char16_t* text;
};

// The text of string id, translated by the localizer when a language file is
// loaded. Empty when the id is unknown (or its text cannot be allocated).
// Win32: LoadStringW from the program's instance (at most 2047 characters),
// then the localizer's translation. Native builds have no resources and no
// localizer: the English text from the table given to SetNativeStringTable.
// Safe from any thread once start-up has finished.
CString LoadLocalizedString(uint32_t id);

// The text of string id as the string table holds it, never translated: for
// the few texts a program shows or uses as stored (button captions drawn
// over pictures, a folder name). Empty when the id is unknown. Win32:
// LoadStringW from the program's instance (at most 2047 characters). Native
// builds: the same English text as LoadLocalizedString.
CString LoadUntranslatedString(uint32_t id);

// Native builds only: makes entries (count of them, not copied, must live as
// long as LoadLocalizedString may be called) the string table of the
// process, replacing any table given before; null or 0 removes it. Call it
// before other threads use LoadLocalizedString. Win32 programs get their
// texts from their resources instead and do not have this function.
void SetNativeStringTable(const SStringTableEntry* entries, size_t count);
