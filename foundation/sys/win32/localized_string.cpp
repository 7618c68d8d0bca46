// Program texts on Win32: the string table of the program's instance,
// translated by the process-wide localizer once it is built.

#include "foundation/sys/localized_string.h"

#include "foundation/sys/win32/localizer_api.h"

CString LoadLocalizedString(uint32_t id) {
  if (const CQorLocalizerAPI* localizer = GetStringLocalizer()) return localizer->LoadString(UINT(id));
  // No language file can have been loaded yet: the English text.
  static const CQorLocalizerAPI english;
  return english.LoadString(UINT(id));
}

CString LoadUntranslatedString(uint32_t id) {
  return CQorLocalizerAPI::LoadTableString(UINT(id), nullptr);
}
