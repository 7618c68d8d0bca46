/*
 * Reads checksums, packed map entries and slot positions straight from page bytes, with no state
 * kept between calls. GetSlot builds on EdbSlotCount and EdbSlotEntry and tests what they return
 * before giving out a position; the other readers leave bounds to the caller.
 */
#include "content/db/edb_pages.h"

#include "foundation/endian.h"

namespace {

uint32_t Fold(uint32_t x) {
  while (x > 0xFFFF) x = (x & 0xFFFF) + (x >> 16);
  return x;
}

}  // namespace

uint32_t ComputePageChecksum(const uint8_t* bytes, size_t length) {
  uint32_t a = 0;
  uint32_t b = 0;
  size_t i = 0;
  for (; i + 1 < length; i += 2) {
    a = Fold(a + ReadLe16(bytes + i));
    b = Fold(b + a);
  }
  if (i < length) {
    a = Fold(a + bytes[i]);
    b = Fold(b + a);
  }
  // Fold turns 0x1FFFE into 0xFFFF, not 0, so a sum divisible by 65535 can end in either form;
  // this leaves one.
  if (a == 0xFFFF) a = 0;
  if (b == 0xFFFF) b = 0;
  return a * 0xFFFFu + b;
}

uint32_t ComputeStoredPageChecksum(const uint8_t* page) {
  // Zero words leave A at 0 and so add nothing to B either: summing from
  // byte 4 on gives the sum of the page with its checksum zeroed.
  return ComputePageChecksum(page + 4, kEdbPageSize - 4);
}

uint32_t GetPacked20(const uint8_t* bytes, uint32_t index) {
  // Entry 4 is in group 1, so it starts in the high half of byte 10.
  const uint8_t* p = bytes + size_t(index / 3) * 8;
  switch (index % 3) {
    case 0:
      return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2] & 0x0F) << 16);
    case 1:
      return uint32_t(p[2] >> 4) | (uint32_t(p[3]) << 4) | (uint32_t(p[4]) << 12);
    default:
      return uint32_t(p[5]) | (uint32_t(p[6]) << 8) | (uint32_t(p[7] & 0x0F) << 16);
  }
}

uint32_t EdbSlotCount(const uint8_t* page) { return ReadLe32(page + 20) & 0xFFF; }

uint32_t EdbSlotEntry(const uint8_t* page, uint32_t slot) { return ReadLe32(page + kEdbPageSize - 4 - 4 * size_t(slot)); }

bool GetSlot(const uint8_t* page, uint32_t slot, uint32_t* offset, uint32_t* size) {
  const uint32_t count = EdbSlotCount(page);
  if (count > kEdbMaxSlots || slot >= count) return false;
  const uint32_t entry = EdbSlotEntry(page, slot);
  const uint32_t start = (entry & 0xFFF) + kEdbDataAreaOffset;
  const uint32_t length = (entry >> 12) & 0xFFF;
  // At 1018 slots the directory starts at 4096 - 4072 = 24, exactly where the data area begins.
  if (start + length > kEdbPageSize - 4 * count) return false;
  *offset = start;
  *size = length;
  return true;
}
