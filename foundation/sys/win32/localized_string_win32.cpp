// The localizer singleton and string-table texts on Win32: LoadStringW from
// the program's instance, then the translation (none for the texts used as
// stored). Part of the portable library's Win32 side so that window-free
// code calling LoadLocalizedString links on its own; the window translation
// is in foundation/win32.

#include "foundation/localized_string.h"
#include "foundation/win32/instance.h"
#include "foundation/win32/localizer.h"
#include "foundation/win32/wide.h"

namespace {

INT_PTR CALLBACK IgnoreAllDialogProc(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

// LoadStringW of id into a buffer of kLoadStringChars, then translated when
// translator is given.
CString LoadTableString(UINT id, const CQorLocalizerAPI* translator) {
  CString text;
  char16_t* buffer = text.GetBuffer(CQorLocalizerAPI::kLoadStringChars);
  if (!buffer) return text;
  int length = ::LoadStringW(GetProgramInstance(), id, W(buffer), CQorLocalizerAPI::kLoadStringChars);
  if (length > 0 && translator)
    length = translator->TranslateBuffer(buffer, length, CQorLocalizerAPI::kLoadStringChars);
  text.ReleaseBuffer(length > 0 ? length : 0);
  return CString(text.GetString(), text.GetLength());
}

}  // namespace

CString CQorLocalizerAPI::LoadString(UINT id) const {
  return LoadTableString(id, this);
}

HWND CQorLocalizerAPI::CreateDialogFromTemplate(HINSTANCE instance, UINT templateId, HWND parent) {
  return CreateDialogParamW(instance, MAKEINTRESOURCEW(templateId), parent, IgnoreAllDialogProc, 0);
}

CQorLocalizerWTL& GetLocalizer() {
  static CQorLocalizerWTL localizer;
  return localizer;
}

CString LoadLocalizedString(uint32_t id) {
  return GetLocalizer().LoadString(UINT(id));
}

CString LoadUntranslatedString(uint32_t id) {
  return LoadTableString(UINT(id), nullptr);
}
