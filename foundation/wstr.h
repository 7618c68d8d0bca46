#pragma once
// Small helpers over NUL-terminated UTF-16 texts.
//
// Case folding is deliberately simple and locale-free: it lowers ASCII,
// Latin-1 (U+00C0..U+00DE except U+00D7) and the pairs of Latin Extended-A
// (U+0100..U+017F). Other units compare as they stand. That covers the
// paths, key names and value names this program compares; a surrogate pair
// is compared unit by unit.

#include <cstddef>

// Number of units before the first NUL; 0 for a null pointer.
int JyxStrLen(const char16_t* text);

// Lower case of one unit by the folding described above.
char16_t JyxCharLower(char16_t c);

// Exact comparison unit by unit; a null pointer counts as the empty text.
// Returns < 0, 0 or > 0.
int JyxStrCmp(const char16_t* a, const char16_t* b);

// Case-insensitive comparison (folding above); null counts as empty.
// Returns < 0, 0 or > 0 by the folded units.
int JyxStrICmp(const char16_t* a, const char16_t* b);

// As JyxStrICmp but looks at no more than n units of each text
// (n <= 0 compares nothing and gives 0).
int JyxStrNICmp(const char16_t* a, const char16_t* b, int n);
