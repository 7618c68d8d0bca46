#pragma once
// The size of the open file as the summary pane shows it.

#include <cstdint>

#include "foundation/string.h"

// Below 1024 "%i bytes"; below 1 MiB "%.2f KB"; below 1 GiB "%.2f MB";
// above "%.2f GB" (localized formats). Sizes of 4 GiB and more stay exact:
// the size is 64-bit and the divisions are in floating point.
CString FormatSummarySize(uint64_t size);
