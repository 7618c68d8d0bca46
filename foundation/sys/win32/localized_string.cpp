// Program texts on Win32: the string table of the program's instance,
// translated by the process-wide localizer once it is built (none for the
// texts used as stored).

#include "foundation/sys/localized_string.h"

#include "foundation/sys/win32/localizer_api.h"

CString LoadLocalizedString(uint32_t id) {
  // Before the localizer is built no language file can have been loaded.
  const CQorLocalizerAPI* localizer = GetStringLocalizer();
  return localizer ? localizer->LoadString(UINT(id)) : CQorLocalizerAPI::LoadStoredString(UINT(id));
}

CString LoadUntranslatedString(uint32_t id) {
  return CQorLocalizerAPI::LoadStoredString(UINT(id));
}
