#pragma once
// The localizer's window-free half on Win32: string-table texts of the
// program's instance, translated by the language file's map. Its window side
// (dialogs, combo boxes, menus) and the process-wide singleton are
// CQorLocalizerWTL in foundation/win32/localizer.h.

#include <windows.h>

#include "foundation/localizer_core.h"
#include "foundation/string.h"

class CQorLocalizerAPI : public CQorLocalizerCore {
 public:
  CQorLocalizerAPI() = default;
  // A localizer given to SetStringLocalizer takes itself back out.
  ~CQorLocalizerAPI() override;

  // Buffer of LoadString; longer resource strings and translations are cut
  // to kLoadStringChars - 1 characters.
  static constexpr int kLoadStringChars = 2048;

  // The string-table text of id from the program's instance, translated.
  // Empty for a missing id.
  CString LoadString(UINT id) const;

  // The string-table text of id, translated by translator when it is not
  // null, as stored otherwise. Empty for a missing id.
  static CString LoadTableString(UINT id, const CQorLocalizerAPI* translator);
};

// Makes localizer (not owned; null for none) the one whose translations
// LoadLocalizedString applies. The process-wide localizer registers itself
// when GetLocalizer first builds it, on the user-interface thread before any
// other thread exists; before that, texts stay English, as no language file
// can have been loaded.
void SetStringLocalizer(const CQorLocalizerAPI* localizer);

// The localizer of SetStringLocalizer, or null. Safe from any thread.
const CQorLocalizerAPI* GetStringLocalizer();
