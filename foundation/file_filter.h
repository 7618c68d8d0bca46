#pragma once
// The filter list of the common Open and Save dialogs, made from the one-line
// text that the programs keep in their string tables.

#include "foundation/array.h"
#include "foundation/string.h"

// The system's filter list of a file dialog from a text such as "All
// Files|*.*||": every "|" becomes a NUL, and the list always ends with two
// NULs, whatever the (translated) text holds, so the dialog never reads past
// it. False (list empty) when the array cannot grow.
bool MakeFilterList(const CString& filter, CJyxArray<char16_t>& list);
