// The per-folder table of entry names of CItemsList.
//
// Entries arrive in runs of one folder, so a table per folder stays small
// and warm in the cache where one table over every entry of the index would
// be large and probed at random.

#include <cstdint>
#include <cstring>

#include "content/index/items_list.h"
#include "foundation/wstr.h"

namespace {

constexpr uint32_t kFirstSlots = 8;
constexpr uint32_t kQuickGrowthSlots = 4096;

// JyxCharLower with the common ASCII case inline.
inline char16_t FoldUnit(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  return JyxCharLower(c);
}

// Four units in the lanes of a word (lane i = unit i on any byte order
// within this process, which is all the hash needs).
inline uint64_t LoadUnits(const char16_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The four units of w folded as FoldUnit folds them; the common case of
// four ASCII units without a branch per unit.
inline uint64_t FoldUnits(uint64_t w) {
  constexpr uint64_t kLanes = 0x0001000100010001ull;
  if ((w & (0xFF80 * kLanes)) == 0) {
    // Per lane (all below 0x80, so no carry leaves a lane): bit 7 of
    // c + 0x80 - 'A' says c >= 'A', bit 7 of c + 0x80 - 'Z' - 1 says c > 'Z'.
    const uint64_t atLeastA = w + (0x80 - u'A') * kLanes;
    const uint64_t aboveZ = w + (0x80 - u'Z' - 1) * kLanes;
    return w | (((atLeastA & ~aboveZ) & (0x80 * kLanes)) >> 2);
  }
  uint64_t folded = 0;
  for (int lane = 0; lane < 4; ++lane)
    folded |= uint64_t(FoldUnit(char16_t(w >> (16 * lane)))) << (16 * lane);
  return folded;
}

bool EqualFolded(const char16_t* p, uint32_t n, const char16_t* q, uint32_t m) {
  if (n != m) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (p[i] != q[i] && FoldUnit(p[i]) != FoldUnit(q[i])) return false;
  return true;
}

}  // namespace

// Multiply-xorshift over the folded units, four at a time, and a final
// mix: names of one folder often differ only in a digit or two, and the
// table probes linearly from the low bits.
uint32_t CItemsList::CEntryNames::Hash(const char16_t* text, uint32_t length) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = uint64_t(length) * kMul;
  uint32_t i = 0;
  for (; i + 4 <= length; i += 4) {
    h = (h ^ FoldUnits(LoadUnits(text + i))) * kMul;
    h ^= h >> 29;
  }
  if (i < length) {
    uint64_t rest = 0;
    for (int lane = 0; i < length; ++i, ++lane) rest |= uint64_t(FoldUnit(text[i])) << (16 * lane);
    h = (h ^ rest) * kMul;
  }
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return uint32_t(h);
}

int CItemsList::CEntryNames::Find(uint32_t hash, const char16_t* name, uint32_t length,
                                  const CArenaArray<CItem*>& items) const {
  if (!m_pSlots) return -1;
  uint32_t s = hash & m_dwMask;
  for (; m_pSlots[s].item != 0; s = (s + 1) & m_dwMask) {
    if (m_pSlots[s].hash != hash) continue;
    const auto* entry = static_cast<const CTreeEntryItem*>(items[int(m_pSlots[s].item - 1)]);
    if (EqualFolded(entry->GetNameText(), entry->GetNameLength(), name, length)) return -1;
  }
  return int(s);
}

int CItemsList::CEntryNames::Lookup(uint32_t hash, const char16_t* name, uint32_t length,
                                    const CArenaArray<CItem*>& items) const {
  if (!m_pSlots) return -1;
  for (uint32_t s = hash & m_dwMask; m_pSlots[s].item != 0; s = (s + 1) & m_dwMask) {
    if (m_pSlots[s].hash != hash) continue;
    const int index = int(m_pSlots[s].item - 1);
    const auto* entry = static_cast<const CTreeEntryItem*>(items[index]);
    if (EqualFolded(entry->GetNameText(), entry->GetNameLength(), name, length)) return index;
  }
  return -1;
}

bool CItemsList::CEntryNames::Contains(uint32_t hash, const char16_t* name, uint32_t length,
                                       const CArenaArray<CItem*>& items) const {
  return m_pSlots && Find(hash, name, length, items) < 0;
}

bool CItemsList::CEntryNames::Insert(uint32_t hash, int itemIndex, const CArenaArray<CItem*>& items,
                                     CItemsArena& arena, bool* present) {
  *present = false;
  if (itemIndex < 0) return false;
  const auto* entry = static_cast<const CTreeEntryItem*>(items[itemIndex]);
  const char16_t* name = entry->GetNameText();
  const uint32_t length = entry->GetNameLength();
  int free = Find(hash, name, length, items);
  if (m_pSlots && free < 0) {
    *present = true;
    return true;
  }
  // At most three quarters full: a free slot ends every probe soon, and a
  // probe compares only the hashes of the slots it passes.
  if (size_t(m_dwCount) + 1 > (size_t(m_dwMask) + 1) / 4 * 3) {
    if (!Grow(arena)) return false;
    free = Find(hash, name, length, items);
  }
  m_pSlots[free] = SSlot{hash, uint32_t(itemIndex) + 1};
  ++m_dwCount;
  return true;
}

bool CItemsList::CEntryNames::Grow(CItemsArena& arena) {
  // Small tables grow faster: most folders are small, and every growth
  // moves every name.
  const size_t current = size_t(m_dwMask) + 1;
  const size_t slots = !m_pSlots ? kFirstSlots : current < kQuickGrowthSlots ? 4 * current : 2 * current;
  if (slots > (size_t(1) << 31) || slots > SIZE_MAX / sizeof(SSlot)) return false;
  SSlot* fresh = static_cast<SSlot*>(arena.AllocateTable(slots * sizeof(SSlot)));
  if (!fresh) return false;
  const uint32_t mask = uint32_t(slots - 1);
  if (m_pSlots) {
    for (uint32_t i = 0; i <= m_dwMask; ++i) {
      if (m_pSlots[i].item == 0) continue;
      uint32_t s = m_pSlots[i].hash & mask;
      while (fresh[s].item != 0) s = (s + 1) & mask;
      fresh[s] = m_pSlots[i];
    }
  }
  // The old table goes to the next folder that grows to its size.
  if (m_pSlots) arena.RecycleTable(m_pSlots, current * sizeof(SSlot));
  m_pSlots = fresh;
  m_dwMask = mask;
  return true;
}
