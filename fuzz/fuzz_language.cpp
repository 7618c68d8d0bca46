// Language file decoding (byte order marks, code page text) and parsing.
#include <cstddef>
#include <cstdint>

#include "foundation/localizer_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t length = 0;
  char16_t* text = DecodeLanguageFileBytes(data, size, &length);
  if (text == nullptr) return 0;
  CQorLocalizerCore core;
  core.LoadText(text, length);
  return 0;
}
