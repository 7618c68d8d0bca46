#pragma once
// Overwriting key material before it is let go.

#include "archive/storage_file.h"
#include "foundation/string.h"

// The byte that wiped key material is overwritten with.
inline constexpr unsigned char kWipeByte = 0xBA;

// Overwrites every unit of text's buffer with kWipeByte when text is its only
// holder. A shared buffer (or the empty value) is left alone: its other
// holders still read it.
void OverwriteHeldText(const CString& text);

// OverwriteHeldText, then empties text.
void WipeString(CString& text);

// Overwrites the password the storage holds (its own copy, made by
// SetPassword) and empties it.
void WipeStoragePassword(CStorageFile& storage);
