#pragma once
// The UTF-8 codec behind codepage.h, for the rest of foundation/sys (file
// names on POSIX need the strict form). Other code uses codepage.h.

#include <cstddef>
#include <cstdint>
#include <string>

namespace jyx_sys {

// UTF-16 to UTF-8 into out. With strict set an unpaired surrogate makes the
// call fail (out then holds a partial result); otherwise it becomes U+FFFD.
bool Utf16ToUtf8(const char16_t* text, size_t length, bool strict, std::string& out);
// UTF-8 to UTF-16: one U+FFFD for every maximal ill-formed part.
std::u16string Utf8ToUtf16(const char* text, size_t length);
// The same into out, which must hold length units (UTF-8 never needs more
// UTF-16 units than it has bytes); returns the units written. Allocates
// nothing.
size_t Utf8ToUtf16Units(const char* text, size_t length, char16_t* out);

}  // namespace jyx_sys
