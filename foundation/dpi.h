#pragma once
// Scaling of pixel sizes given for 96 DPI to another resolution.

#include <climits>
#include <cstdint>

// value * dpi / 96, rounded to the nearest integer with halves away from
// zero: the product is signed 64-bit, so it cannot overflow, and the division
// truncates. A negative value scales as the mirror of its positive (-16 at 96
// DPI stays -16). Results beyond the int range are clamped to it.
inline int ScaleForDpi(int value, int dpi) {
  const int64_t product = int64_t(value) * dpi;
  const int64_t scaled = (product >= 0 ? product + 48 : product - 48) / 96;
  if (scaled > INT_MAX) return INT_MAX;
  if (scaled < INT_MIN) return INT_MIN;
  return int(scaled);
}
