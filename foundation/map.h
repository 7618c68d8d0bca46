#pragma once
// CGenericMap<K, V>: an insert-only open-addressing hash map.
//
// 2^bits slots in blocks of 32, each block a 32-bit occupancy mask followed by
// its slots, all in one zero-filled C-heap block. Start slot by Fibonacci
// hashing, linear probing, at most half full (a free slot always ends a
// probe), bits between 5 and 24. Entries are inserted or overwritten and
// looked up, never removed; the table is freed with the map.
//
// Keys are constructed in their slot when stored and destroyed when the
// table is freed, so a reference-counted key (CString) is kept alive by the
// map. Values are copied as raw bytes.
//
// Kinds: CScalarMap (integer keys), CStringMap (CString keys, exact unit
// comparison), CStringPtrMap (pointers to NUL-terminated texts the map does
// not own).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "foundation/block_alloc.h"
#include "foundation/string.h"
#include "foundation/wstr.h"

template <class K, class V>
class CGenericMap {
  static_assert(std::is_trivially_copyable_v<V>, "map values are copied as raw bytes");

 public:
  using HashFn = uint32_t (*)(const K* key);
  using EqualFn = bool (*)(const K* stored, const K* given);

  struct SSlot {
    alignas(K) unsigned char key[sizeof(K)];
    alignas(V) unsigned char value[sizeof(V)];
  };
  struct SBlock {
    uint32_t mask;  // bit i set: slots[i] is used
    SSlot slots[32];
  };

  static constexpr int kMinBits = 5;
  static constexpr int kMaxBits = 24;

  // A map without a table; the first SetAt makes one of 2^initial_bits slots.
  CGenericMap(HashFn hash, EqualFn equal, int initial_bits)
      : m_hash(hash), m_equal(equal), m_initialBits(initial_bits) {}
  CGenericMap(const CGenericMap&) = delete;
  CGenericMap& operator=(const CGenericMap&) = delete;
  // Destroys the stored keys and frees the table.
  virtual ~CGenericMap() {
    FreeTable(m_table, m_bits);
    m_table = nullptr;
    m_bits = 0;
    m_count = 0;
  }

  // Inserts the pair, or overwrites the value of an equal key. false (map
  // unchanged) when a callback is missing, the table cannot be made or
  // grown (more than 2^23 entries), or the key cannot be copied.
  bool SetAt(const K* key, const V* value) {
    if (!m_hash || !m_equal) return false;
    if (!m_table && !Resize(m_initialBits)) return false;
    for (;;) {
      const uint32_t mask = SlotCount() - 1;
      uint32_t s = StartSlot(key);
      for (; IsUsed(s); s = (s + 1) & mask) {
        if (m_equal(KeyAt(s), key)) {
          std::memcpy(SlotAt(s).value, value, sizeof(V));
          return true;
        }
      }
      if (m_count + 1 <= (1 << (m_bits - 1))) return Store(s, key, value);
      if (!Resize(m_bits + 1)) return false;
    }
  }

  // true and *value when an equal key is stored; false when not, when there
  // is no table or a callback is missing (*value untouched).
  bool Lookup(const K* key, V* value) const {
    const int s = FindSlot(key);
    if (s < 0) return false;
    std::memcpy(value, SlotAt(uint32_t(s)).value, sizeof(V));
    return true;
  }

  // Rebuilds the table with 2^new_bits slots, inserting every used slot
  // again in slot order. true without work when new_bits equals the current
  // bits. false (map unchanged) when new_bits is outside 5..24, the entries
  // would fill more than half the new table, or memory runs out.
  bool Resize(int new_bits) {
    if (new_bits == m_bits && m_table) return true;
    if (new_bits < kMinBits || new_bits > kMaxBits) return false;
    if (m_count > (1 << (new_bits - 1))) return false;
    const size_t blocks = (size_t(1) << new_bits) / 32;
    SBlock* fresh = static_cast<SBlock*>(jyx_detail::CallocBlock(blocks, sizeof(SBlock)));
    if (!fresh) return false;
    SBlock* old = m_table;
    const int old_bits = m_bits;
    m_table = fresh;
    m_bits = new_bits;
    m_count = 0;
    if (old) {
      const uint32_t old_slots = uint32_t(1) << old_bits;
      for (uint32_t s = 0; s < old_slots; ++s) {
        const SBlock& b = old[s / 32];
        if (b.mask & (1u << (s % 32)))
          SetAt(Key(b.slots[s % 32]), reinterpret_cast<const V*>(b.slots[s % 32].value));
      }
    }
    FreeTable(old, old_bits);
    return true;
  }

  // Value forms of SetAt and Lookup.
  bool SetValue(const K& key, const V& value) { return SetAt(&key, &value); }
  bool LookupValue(const K& key, V& value) const { return Lookup(&key, &value); }

  int GetCount() const { return m_count; }
  // Current table size as a power of two; 0 while there is no table.
  int GetBits() const { return m_bits; }
  // Start slot of key in the current table (bits must be > 0).
  uint32_t StartSlot(const K* key) const { return (m_hash(key) * 0x9E3779B9u) >> (32 - m_bits); }
  // Slot holding a key equal to key, or -1.
  int FindSlot(const K* key) const {
    if (!m_table || !m_hash || !m_equal) return -1;
    const uint32_t mask = SlotCount() - 1;
    for (uint32_t s = StartSlot(key); IsUsed(s); s = (s + 1) & mask)
      if (m_equal(KeyAt(s), key)) return int(s);
    return -1;
  }

 private:
  uint32_t SlotCount() const { return uint32_t(1) << m_bits; }
  SSlot& SlotAt(uint32_t s) const { return m_table[s / 32].slots[s % 32]; }
  bool IsUsed(uint32_t s) const { return (m_table[s / 32].mask >> (s % 32)) & 1u; }
  static K* Key(const SSlot& slot) {
    return std::launder(reinterpret_cast<K*>(const_cast<unsigned char*>(slot.key)));
  }
  K* KeyAt(uint32_t s) const { return Key(SlotAt(s)); }

  // Constructs the key in free slot s and marks it used. A key whose copy
  // does not compare equal (its allocation failed) is refused.
  bool Store(uint32_t s, const K* key, const V* value) {
    SSlot& slot = SlotAt(s);
    K* stored = ::new (static_cast<void*>(slot.key)) K(*key);
    if (!m_equal(stored, key)) {
      stored->~K();
      return false;
    }
    std::memcpy(slot.value, value, sizeof(V));
    m_table[s / 32].mask |= 1u << (s % 32);
    ++m_count;
    return true;
  }

  static void FreeTable(SBlock* table, int bits) {
    if (!table) return;
    if constexpr (!std::is_trivially_destructible_v<K>) {
      const uint32_t slots = uint32_t(1) << bits;
      for (uint32_t s = 0; s < slots; ++s)
        if (table[s / 32].mask & (1u << (s % 32))) Key(table[s / 32].slots[s % 32])->~K();
    }
    std::free(table);
  }

  HashFn m_hash;
  EqualFn m_equal;
  int m_initialBits;
  int m_bits = 0;
  int m_count = 0;
  SBlock* m_table = nullptr;
};

// h = h * 5 + c * 37 over n units (32-bit, wrapping).
inline uint32_t JyxHashUnits(const char16_t* p, int n) {
  uint32_t h = 0;
  for (int i = 0; i < n; ++i) h = h * 5u + uint32_t(p[i]) * 37u;
  return h;
}

template <class K, class V>
class CScalarMap : public CGenericMap<K, V> {
  static_assert(std::is_integral_v<K> || std::is_enum_v<K>, "CScalarMap keys are integers");

 public:
  explicit CScalarMap(int initial_bits = 5) : CGenericMap<K, V>(HashScalar, EqualScalars, initial_bits) {}

  // The key's value (a 64-bit key folds its halves).
  static uint32_t HashScalar(const K* key) {
    const uint64_t v = uint64_t(*key);
    return sizeof(K) > 4 ? uint32_t(v ^ (v >> 32)) : uint32_t(v);
  }
  static bool EqualScalars(const K* stored, const K* given) { return *stored == *given; }
};

template <class K, class V>
class CStringMap : public CGenericMap<K, V> {
  static_assert(std::is_same_v<K, CString>, "CStringMap keys are CString");

 public:
  explicit CStringMap(int initial_bits = 5) : CGenericMap<K, V>(HashCString, EqualCStrings, initial_bits) {}

  // Over the string's stored length.
  static uint32_t HashCString(const CString* key) { return JyxHashUnits(key->GetString(), key->GetLength()); }
  // Same length and the same units (agrees with the hash).
  static bool EqualCStrings(const CString* stored, const CString* given) {
    const int n = stored->GetLength();
    return n == given->GetLength() &&
           std::memcmp(stored->GetString(), given->GetString(), size_t(n) * 2) == 0;
  }
};

// Keys are const C* (C = char16_t) to NUL-terminated texts that must outlive
// the map; a null pointer counts as the empty text.
template <class C, class V>
class CStringPtrMap : public CGenericMap<const C*, V> {
  static_assert(std::is_same_v<C, char16_t>, "CStringPtrMap keys point to UTF-16 texts");

 public:
  explicit CStringPtrMap(int initial_bits = 10)
      : CGenericMap<const C*, V>(HashWideString, EqualWideStrings, initial_bits) {}

  // Over the units up to the NUL; 0 for a null pointer.
  static uint32_t HashWideString(const C* const* key) { return JyxHashUnits(*key, JyxStrLen(*key)); }
  static bool EqualWideStrings(const C* const* stored, const C* const* given) {
    return JyxStrCmp(*stored, *given) == 0;
  }
};
