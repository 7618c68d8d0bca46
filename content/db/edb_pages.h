#pragma once
// Page-level pieces of the EDB volume format: the page checksum, the packed
// 20-bit page-map entries and the slot directory of a page.
//
// A volume is a run of 4096-byte pages. Every page starts with its checksum
// and its header word {bits 0-19 logical id, bits 20-23 kind}; data pages
// keep a slot directory that grows down from the end of the page, one u32
// per slot {bits 0-11 offset from the data area, bits 12-23 size, bit 25 the
// slot starts a record}.

#include <cstddef>
#include <cstdint>

constexpr size_t kEdbPageSize = 4096;
constexpr uint32_t kEdbDataAreaOffset = 24;
constexpr uint32_t kEdbMaxSlots = 1018;
constexpr uint32_t kEdbSlotStartsRecord = 0x02000000;
constexpr uint32_t kEdbPageKindTable = 3;
constexpr uint32_t kEdbPageKindTableData = 4;

// Fletcher sum over the little-endian 16-bit words of bytes[0, length): A is
// the sum of the words, B the sum of the running values of A, both modulo
// 65535 by folding; an odd length adds its last byte as a final word; a
// final 0xFFFF counts as 0. Returns A * 0xFFFF + B. A page's stored checksum
// is this sum over the page with its first four bytes taken as zero.
uint32_t ComputePageChecksum(const uint8_t* bytes, size_t length);

// The checksum of a whole page as stored in its first four bytes: the sum
// over the page with those four bytes taken as zero (page must hold
// kEdbPageSize bytes; it is not written).
uint32_t ComputeStoredPageChecksum(const uint8_t* page);

// Entry index of the packed 20-bit array at bytes (three entries per eight
// bytes). The caller makes sure bytes holds (index / 3 + 1) * 8 bytes.
uint32_t GetPacked20(const uint8_t* bytes, uint32_t index);

// Logical id (bits 0-19) and kind (bits 20-23) of a page header word.
inline uint32_t EdbPageLogicalId(uint32_t header) { return header & 0xFFFFF; }
inline uint32_t EdbPageKind(uint32_t header) { return (header >> 20) & 0xF; }

// Slot count of a page (the low 12 bits of the word at 20).
uint32_t EdbSlotCount(const uint8_t* page);

// Raw directory entry of slot i (i must be below 1024).
uint32_t EdbSlotEntry(const uint8_t* page, uint32_t slot);

// Finds the piece of slot i within page (kEdbPageSize bytes). true with
// *offset (from the page start) and *size when the slot count is at most
// kEdbMaxSlots, slot is below it and the piece ends at or before the slot
// directory; false otherwise (outputs untouched).
bool GetSlot(const uint8_t* page, uint32_t slot, uint32_t* offset, uint32_t* size);
