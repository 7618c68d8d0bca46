// Password texts overwritten in place before they are freed.

#include "viewer/password_wipe.h"

void OverwriteHeldText(const CString& text) {
  if (text.IsSharedEmpty() || text.GetRefs() != 1) return;
  // The only holder: writing through the characters changes no one else's
  // text. The storage hands out its password only as a const reference.
  volatile unsigned char* bytes =
      reinterpret_cast<volatile unsigned char*>(const_cast<char16_t*>(text.GetString()));
  for (size_t i = 0; i < size_t(text.GetCapacity()) * sizeof(char16_t); ++i) bytes[i] = kWipeByte;
}

void WipeString(CString& text) {
  OverwriteHeldText(text);
  text.Empty();
}

void WipeStoragePassword(CStorageFile& storage) {
  OverwriteHeldText(storage.GetPassword());
  storage.SetPassword(nullptr);
}
