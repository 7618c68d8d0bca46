// The ANSI code page on Win32: the system's own conversions with CP_ACP.
// UTF-8 is converted by utf.cpp, the same on every system.

#include <climits>

#include "foundation/sys/codepage.h"
#include "foundation/sys/win32/win32_util.h"

std::u16string JyxAnsiToUtf16(const char* text, size_t length) {
  std::u16string out;
  // The system takes int lengths; a text that long is not one of ours.
  if (!text || length == 0 || length > INT_MAX) return out;
  const int need = MultiByteToWideChar(CP_ACP, 0, text, int(length), nullptr, 0);
  if (need <= 0) return out;
  out.resize(size_t(need));
  const int got = MultiByteToWideChar(CP_ACP, 0, text, int(length), W(out.data()), need);
  out.resize(got > 0 ? size_t(got) : 0);
  return out;
}

std::string JyxUtf16ToAnsi(const char16_t* text, size_t length) { return JyxUtf16ToAnsi(text, length, nullptr); }

std::string JyxUtf16ToAnsi(const char16_t* text, size_t length, bool* lost) {
  std::string out;
  if (lost) *lost = false;
  if (!text || length == 0) return out;
  if (length > INT_MAX) {
    if (lost) *lost = true;
    return out;
  }
  // Without best-fit mapping a character the code page lacks becomes the
  // default '?', instead of a look-alike letter. A system whose ANSI code
  // page is UTF-8 holds every character, and refuses both the flag and the
  // question whether the default was used.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* used = lost && !utf8 ? &usedDefault : nullptr;
  const wchar_t* wide = W(text);
  const int need = WideCharToMultiByte(CP_ACP, flags, wide, int(length), nullptr, 0, nullptr, used);
  int got = 0;
  if (need > 0) {
    out.resize(size_t(need));
    got = WideCharToMultiByte(CP_ACP, flags, wide, int(length), out.data(), need, nullptr, used);
  }
  out.resize(got > 0 ? size_t(got) : 0);
  if (lost) *lost = got <= 0 || usedDefault;
  return out;
}
