#pragma once
// Overwriting key material before it is let go.

#include "foundation/string.h"

// The byte that wiped key material is overwritten with.
inline constexpr unsigned char kWipeByte = 0xBA;

// Overwrites every unit of text's buffer with kWipeByte when text is its only
// holder (its length stays). A shared buffer (or the empty value) is left
// alone: its other holders still read it. The archive wipes its own
// password (CStorageFile::WipePassword).
void OverwriteHeldText(CString& text);

// OverwriteHeldText, then empties text.
void WipeString(CString& text);
