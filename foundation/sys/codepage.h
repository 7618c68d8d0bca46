#pragma once
// Text conversions between UTF-16 and the two byte encodings the programs
// meet: the ANSI code page of the system and UTF-8.
//
// The ANSI code page is the process's CP_ACP on Win32; on POSIX it is always
// Windows-1252. In that table the five bytes Windows leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as
// Windows does, and a character the code page lacks becomes '?'.
// UTF-8 is converted by our own code on every system, so that the result is
// the same everywhere: input that is not well formed gives one U+FFFD for each
// maximal bad part (as the Unicode standard recommends), and an unpaired
// surrogate in UTF-16 input gives U+FFFD in UTF-8 output.
//
// Each function converts length units of text (embedded NULs included) and
// returns the result in a new container; an empty input gives an empty
// result. A null text counts as empty. On Win32 an ANSI text of more than
// INT_MAX units, which the system cannot take, also gives an empty result.

#include <cstddef>
#include <string>
#include <string_view>

std::u16string JyxAnsiToUtf16(const char* text, size_t length);
std::string JyxUtf16ToAnsi(const char16_t* text, size_t length);
// As JyxUtf16ToAnsi; *lost (not null) is set when some character has no
// byte of its own in the code page (it became the default character) or the
// text could not be converted, and cleared otherwise: the result then does
// not hold the text.
std::string JyxUtf16ToAnsi(const char16_t* text, size_t length, bool* lost);
std::u16string JyxUtf8ToUtf16(const char* text, size_t length);
std::string JyxUtf16ToUtf8(const char16_t* text, size_t length);

inline std::u16string JyxAnsiToUtf16(std::string_view text) { return JyxAnsiToUtf16(text.data(), text.size()); }
inline std::string JyxUtf16ToAnsi(std::u16string_view text) { return JyxUtf16ToAnsi(text.data(), text.size()); }
inline std::u16string JyxUtf8ToUtf16(std::string_view text) { return JyxUtf8ToUtf16(text.data(), text.size()); }
inline std::string JyxUtf16ToUtf8(std::u16string_view text) { return JyxUtf16ToUtf8(text.data(), text.size()); }
