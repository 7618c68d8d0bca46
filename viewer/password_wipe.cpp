// Password texts overwritten in place before they are freed.

#include "viewer/password_wipe.h"

void OverwriteHeldText(CString& text) {
  if (text.IsSharedEmpty() || text.GetRefs() != 1) return;
  // The only holder: GetBuffer hands out this very buffer, and writing
  // through it changes no one else's text.
  const int length = text.GetLength();
  volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(text.GetBuffer(0));
  if (!bytes) return;
  for (size_t i = 0; i < size_t(text.GetCapacity()) * sizeof(char16_t); ++i) bytes[i] = kWipeByte;
  text.ReleaseBuffer(length);
}

void WipeString(CString& text) {
  OverwriteHeldText(text);
  text.Empty();
}
