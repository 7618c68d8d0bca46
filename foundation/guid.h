#pragma once
// Device and interface identifiers (GUIDs), laid out as Windows lays out a GUID.

#include <cstdint>

#include "foundation/endian.h"

struct SJyxGuid {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};
};

// True when all 16 bytes are equal, as IsEqualGUID compares.
inline bool IsEqualGuid(const SJyxGuid& a, const SJyxGuid& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

// The GUID stored in 16 bytes in Windows memory order (the first three
// fields little-endian). The caller checks that 16 bytes are there.
inline SJyxGuid ReadGuidLe(const uint8_t* p) {
  SJyxGuid g;
  g.Data1 = ReadLe32(p);
  g.Data2 = ReadLe16(p + 4);
  g.Data3 = ReadLe16(p + 6);
  for (int i = 0; i < 8; ++i) g.Data4[i] = p[8 + i];
  return g;
}

// Writes the GUID as ReadGuidLe reads it, into 16 bytes at p.
inline void WriteGuidLe(uint8_t* p, const SJyxGuid& g) {
  WriteLe32(p, g.Data1);
  WriteLe16(p + 4, g.Data2);
  WriteLe16(p + 6, g.Data3);
  for (int i = 0; i < 8; ++i) p[8 + i] = g.Data4[i];
}
