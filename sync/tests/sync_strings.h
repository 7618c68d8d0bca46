#pragma once
// The tray program's texts for LoadLocalizedString in the tests: natively
// from the generated table, on Win32 from the test program's STRINGTABLE.

#include "foundation/sys/localized_string.h"
#include "resources/sync/strings_table.h"

inline void UseSyncStrings() {
#ifndef _WIN32
  SetNativeStringTable(kSyncStringTable, kSyncStringTableSize);
#endif
}

inline void ForgetSyncStrings() {
#ifndef _WIN32
  SetNativeStringTable(nullptr, 0);
#endif
}
