#pragma once
// Carry-less multiply forms of the archive CRC for x86 processors: the
// message is folded 16 bytes at a time with PCLMULQDQ, and the last 16
// bytes are reduced by the table method. Each form gives exactly the
// register of UpdateCrc32Bytewise for any input.
//
// The Can... functions tell whether this processor (and its operating
// system) runs a form; they are always false on other processors and in
// builds without the form. A form that cannot run must not be called.

#include <cstddef>
#include <cstdint>

// 128-bit folding (PCLMULQDQ and SSSE3).
bool CanUpdateCrc32Clmul();
uint32_t UpdateCrc32Clmul(uint32_t reg, const void* data, size_t size);

// 512-bit folding (VPCLMULQDQ with AVX-512 F and BW); short inputs and the
// rest of long ones go through the 128-bit form.
bool CanUpdateCrc32Clmul512();
uint32_t UpdateCrc32Clmul512(uint32_t reg, const void* data, size_t size);
