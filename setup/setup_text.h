#pragma once
// Formatting of the setup's texts.

#include <string>

// printf-style formatting with the Windows wide conventions (%s takes a
// const char16_t*, see CString::FormatV); empty when the format is refused
// (an unknown conversion, %n) or memory runs out.
std::u16string FormatText(const char16_t* format, ...);

// text with every two-character sequence backslash-r-backslash-n, as
// build tables write line breaks, replaced by CR LF.
std::u16string ExpandLineBreaks(const std::u16string& text);
