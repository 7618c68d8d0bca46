#pragma once
// Texts of the list's cells: file sizes, registry value types and registry
// value data.

#include <cstdint>

#include "foundation/binary_buffer.h"
#include "foundation/string.h"

// Below 1024 "%i bytes"; below 1 MiB "%.2f KB"; below 1 GiB "%.2f MB";
// above "%.2f GB" (localized formats). The whole 64-bit size counts, so a
// file of 4 GiB or more is not shown by its low 32 bits.
CString FormatFileSize(uint64_t size);

// "REG_NONE", "REG_SZ", "REG_EXPAND_SZ", "REG_BINARY", "REG_DWORD",
// "REG_MULTI_SZ" for 0 to 4 and 7; any other type as "0x%04X".
CString GetRegistryTypeName(uint32_t type);

// The value column: a REG_DWORD of exactly 4 bytes as "0x%08lx (%lu)"; the
// string types as text up to the first zero unit (an odd last byte
// dropped), REG_MULTI_SZ with "..." after its first string; anything else
// as up to 16 upper-case hex byte pairs separated by blanks, with "..."
// after the last pair when there are more bytes (no data: empty). Empty
// when memory runs out.
CString FormatRegistryValue(const CJyxBinaryBuffer& data, uint32_t type);
