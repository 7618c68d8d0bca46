// String-table texts on Win32: LoadStringW from the program's instance, then
// the translation (none for the texts used as stored).

#include "foundation/sys/win32/localizer_api.h"

#include <atomic>

#include "foundation/sys/win32/instance.h"
#include "foundation/sys/win32/wide.h"

namespace {

std::atomic<const CQorLocalizerAPI*> g_stringLocalizer{nullptr};

}  // namespace

CQorLocalizerAPI::~CQorLocalizerAPI() {
  const CQorLocalizerAPI* self = this;
  // Clears the pointer only if it still names this object, so destroying another localizer leaves
  // the registered one in place. The exchange writes to its first argument on failure, hence the
  // local copy of this.
  g_stringLocalizer.compare_exchange_strong(self, nullptr);
}

CString CQorLocalizerAPI::LoadString(UINT id) const {
  return LoadTableString(id, this);
}

CString CQorLocalizerAPI::LoadTableString(UINT id, const CQorLocalizerAPI* translator) {
  CString text;
  char16_t* buffer = text.GetBuffer(kLoadStringChars);
  if (!buffer) return text;
  int length = ::LoadStringW(GetProgramInstance(), id, W(buffer), kLoadStringChars);
  // The translation is made in place in the same buffer and returns the new length. A missing id
  // gives length 0, skips this and ends as an empty text.
  if (length > 0 && translator) length = translator->TranslateBuffer(buffer, length, kLoadStringChars);
  text.ReleaseBuffer(length > 0 ? length : 0);
  return CString(text.GetString(), text.GetLength());
}

void SetStringLocalizer(const CQorLocalizerAPI* localizer) {
  g_stringLocalizer.store(localizer);
}

const CQorLocalizerAPI* GetStringLocalizer() {
  return g_stringLocalizer.load();
}
