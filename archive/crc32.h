#pragma once
// CRC-32/BZIP2 of the archive format: polynomial 0x04C11DB7, most significant
// bit first, register started at 0xFFFFFFFF, result complemented, no
// reflection.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;

// Running update of reg over size bytes, without the final complement.
// data may be null only when size is 0.
// Takes the fastest form this processor runs (carry-less multiply where
// there is one, else the sliced tables), chosen once per process.
uint32_t UpdateCrc32(uint32_t reg, const void* data, size_t size);
// The same result sixteen bytes per step through sliced tables.
uint32_t UpdateCrc32Sliced(uint32_t reg, const void* data, size_t size);
// The same result one byte at a time (the plain table method), kept as the
// reference the sliced method is checked against.
uint32_t UpdateCrc32Bytewise(uint32_t reg, const void* data, size_t size);

// The register after bytes zero bytes starting from reg: reg times
// x^(8 bytes) modulo the polynomial. It joins CRCs of pieces taken apart:
// UpdateCrc32(reg, A then B) = ShiftCrc32(UpdateCrc32(reg, A), |B|) ^
// UpdateCrc32(0, B).
uint32_t ShiftCrc32(uint32_t reg, uint64_t bytes);

// The complete CRC of one buffer: ~UpdateCrc32(kCrc32Start, data, size).
inline uint32_t ComputeCrc32(const void* data, size_t size) { return ~UpdateCrc32(kCrc32Start, data, size); }
