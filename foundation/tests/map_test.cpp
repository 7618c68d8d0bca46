/*
 * Checks an open-addressing hash table with scalar keys, string object keys and plain text pointer
 * keys. Random insertions run side by side with std::unordered_map, and both must agree on count,
 * hits and values; fixed seeds repeat the same sequence on each run. The other tests pin the rules
 * beneath: a table appears with the first insertion or an explicit Resize, doubles before it gets
 * more than half full and wraps its probes from the last slot to the first. String objects are
 * kept alive by references, whereas pointer keys stay the caller's responsibility.
 */
#include "foundation/map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/string.h"

namespace {

TEST(CScalarMapTest, ModelAgreesWithUnorderedMap) {
  CScalarMap<unsigned long, unsigned long> map(5);
  std::unordered_map<unsigned long, unsigned long> model;
  std::mt19937 rng(1234);
  for (int i = 0; i < 50000; ++i) {
    const unsigned long key = rng() % 30000;  // many overwrites
    const unsigned long value = rng();
    ASSERT_TRUE(map.SetAt(&key, &value));
    model[key] = value;
    ASSERT_EQ(int(model.size()), map.GetCount());
  }
  // With 2^bits slots at most half full, the count cannot pass 2^(bits - 1). For up to 30000 keys
  // 16 bits are enough, as 2^15 is 32768.
  EXPECT_LE(map.GetCount(), 1 << (map.GetBits() - 1));
  // Keys from 30000 up were never inserted, so this range checks misses too.
  for (unsigned long key = 0; key < 40000; ++key) {
    // The marker must survive a miss: Lookup may write the value just when it finds the key.
    unsigned long value = 0xDEAD;
    const auto it = model.find(key);
    ASSERT_EQ(it != model.end(), map.Lookup(&key, &value)) << key;
    EXPECT_EQ(it != model.end() ? it->second : 0xDEADul, value);
  }
}

TEST(CScalarMapTest, PointerValues) {
  CScalarMap<uint32_t, const int*> map(5);
  std::unordered_map<uint32_t, const int*> model;
  // Only the addresses of these cells matter; their contents are not read.
  static int cells[64];
  std::mt19937 rng(99);
  for (int i = 0; i < 3000; ++i) {
    const uint32_t key = rng();
    const int* value = &cells[rng() % 64];
    ASSERT_TRUE(map.SetValue(key, value));
    model[key] = value;
  }
  for (const auto& [key, value] : model) {
    const int* got = nullptr;
    ASSERT_TRUE(map.LookupValue(key, got));
    EXPECT_EQ(value, got);
  }
  EXPECT_EQ(int(model.size()), map.GetCount());
}

// Gives 0 to 11 units from "A" (0x41) to "h" (0x68). The empty text can come up, and short texts
// repeat, which brings in overwrites.
std::u16string RandomText(std::mt19937& rng) {
  std::u16string s;
  const int n = int(rng() % 12);
  for (int i = 0; i < n; ++i) s += char16_t(u'A' + rng() % 40);  // upper, lower and signs
  return s;
}

TEST(CStringMapTest, ModelAgreesWithUnorderedMap) {
  CStringMap<CString, unsigned long> map(5);
  std::unordered_map<std::u16string, unsigned long> model;
  std::mt19937 rng(77);
  std::vector<std::u16string> keys;
  for (int i = 0; i < 20000; ++i) {
    const std::u16string text = RandomText(rng);
    const unsigned long value = rng();
    const CString key(text.c_str());
    ASSERT_TRUE(map.SetAt(&key, &value));
    model[text] = value;
    keys.push_back(text);
  }
  EXPECT_EQ(int(model.size()), map.GetCount());
  // Fresh texts add keys that may be absent, so misses are compared as well.
  for (int i = 0; i < 5000; ++i) keys.push_back(RandomText(rng));
  for (const auto& text : keys) {
    const CString key(text.c_str());
    unsigned long value = 0;
    const auto it = model.find(text);
    ASSERT_EQ(it != model.end(), map.Lookup(&key, &value));
    if (it != model.end()) {
      EXPECT_EQ(it->second, value);
    }
  }
}

TEST(CStringPtrMapTest, ModelAgreesWithUnorderedMap) {
  CStringPtrMap<char16_t, const char16_t*> map(10);
  std::unordered_map<std::u16string, const char16_t*> model;
  std::mt19937 rng(5);
  std::vector<std::u16string> texts;
  // Without the reserve a growing vector would move its strings. A short std::u16string usually
  // keeps its characters inside the object, so the stored c_str() pointers would then dangle.
  texts.reserve(12000);  // the map keeps pointers into these
  for (int i = 0; i < 12000; ++i) texts.push_back(RandomText(rng));
  for (const auto& text : texts) {
    const char16_t* key = text.c_str();
    // The address doubles as the value, which tells which copy of a repeated text was set last.
    ASSERT_TRUE(map.SetAt(&key, &key));
    model[text] = key;
  }
  EXPECT_EQ(int(model.size()), map.GetCount());
  for (int i = 0; i < 3000; ++i) {
    const std::u16string probe = RandomText(rng);
    // The probe text has a buffer of its own, so a hit proves that contents are compared and not
    // addresses.
    const char16_t* key = probe.c_str();
    const char16_t* value = nullptr;
    const auto it = model.find(probe);
    ASSERT_EQ(it != model.end(), map.Lookup(&key, &value));
    if (it != model.end()) {
      EXPECT_EQ(it->second, value);
    }
  }
}

// Inserts keys 1..n into a map with initial bits 5.
template <class Map, class MakeKey>
void Fill(Map& map, int n, MakeKey make_key) {
  for (int i = 1; i <= n; ++i) {
    const auto key = make_key(i);
    const unsigned long value = unsigned(i);
    // A failed ASSERT leaves just this helper, not the test that called it.
    ASSERT_TRUE(map.SetAt(&key, &value));
  }
}

TEST(CGenericMapTest, SeventeenthInsertionDoublesTheTable) {
  CScalarMap<unsigned long, unsigned long> scalars(5);
  // Zero bits mean that there is no table yet; the 5 is the size to start with.
  EXPECT_EQ(0, scalars.GetBits());
  // 16 entries fill exactly half of 32 slots, which is still allowed.
  Fill(scalars, 16, [](int i) { return (unsigned long)(i * 7919); });
  EXPECT_EQ(5, scalars.GetBits());
  // Keys 1 to 16 are overwritten and add nothing, so the seventeenth is the single new one. It
  // would pass the half and moves the table to 64 slots.
  Fill(scalars, 17, [](int i) { return (unsigned long)(i * 7919); });
  EXPECT_EQ(6, scalars.GetBits());
  EXPECT_EQ(17, scalars.GetCount());

  CStringMap<CString, unsigned long> strings(5);
  auto text = [](int i) {
    CString s;
    s.Format(u"key %d", i);
    return s;
  };
  Fill(strings, 16, text);
  EXPECT_EQ(5, strings.GetBits());
  Fill(strings, 17, text);
  EXPECT_EQ(6, strings.GetBits());
  // Growing places the entries anew, so each key must still lead to its own value.
  for (int i = 1; i <= 17; ++i) {
    const CString key = text(i);
    unsigned long value = 0;
    ASSERT_TRUE(strings.Lookup(&key, &value));
    EXPECT_EQ(unsigned(i), value);
  }
}

TEST(CGenericMapTest, SettingAnExistingKeyOverwrites) {
  CScalarMap<int, int> map(5);
  ASSERT_TRUE(map.SetValue(3, 30));
  ASSERT_TRUE(map.SetValue(3, 31));
  EXPECT_EQ(1, map.GetCount());
  int value = 0;
  ASSERT_TRUE(map.LookupValue(3, value));
  EXPECT_EQ(31, value);
}

TEST(CGenericMapTest, ProbesWrapAroundToSlotZero) {
  CScalarMap<uint32_t, int> map(5);
  // Makes the 32 slots before the first insertion, so that the start slots found below belong to
  // the table in use.
  ASSERT_TRUE(map.Resize(5));
  std::vector<uint32_t> last_slot_keys;
  // Looks for two keys that both start at slot 31, the last one. The first takes it, and the
  // second must go on at slot 0 instead of running past the end.
  for (uint32_t k = 1; last_slot_keys.size() < 2; ++k)
    if (map.StartSlot(&k) == 31) last_slot_keys.push_back(k);
  ASSERT_TRUE(map.SetValue(last_slot_keys[0], 1));
  ASSERT_TRUE(map.SetValue(last_slot_keys[1], 2));
  EXPECT_EQ(31, map.FindSlot(&last_slot_keys[0]));
  EXPECT_EQ(0, map.FindSlot(&last_slot_keys[1]));
  int value = 0;
  ASSERT_TRUE(map.LookupValue(last_slot_keys[1], value));
  EXPECT_EQ(2, value);
  // A resize in between would have changed the slots, so the size must still be 5 bits.
  EXPECT_EQ(5, map.GetBits());
}

TEST(CGenericMapTest, LookupWithoutTableIsFalse) {
  CScalarMap<int, int> map(5);
  int value = 7;
  const int key = 0;
  EXPECT_FALSE(map.Lookup(&key, &value));
  EXPECT_EQ(7, value);
  // Slot 0 is a valid result, so -1 stands for "not found".
  EXPECT_EQ(-1, map.FindSlot(&key));
}

TEST(CGenericMapTest, MissingCallbacksFail) {
  CGenericMap<int, int> map(nullptr, nullptr, 5);
  const int key = 1, value = 2;
  int out = 0;
  EXPECT_FALSE(map.SetAt(&key, &value));
  EXPECT_FALSE(map.Lookup(&key, &out));
  // The insertion must fail before a table is made.
  EXPECT_EQ(0, map.GetBits());
}

TEST(CGenericMapTest, ResizeLimits) {
  CScalarMap<int, int> map(5);
  // 5 bits is the smallest size accepted and 25 is already too large. A refused size leaves the
  // map without a table.
  EXPECT_FALSE(map.Resize(4));
  EXPECT_FALSE(map.Resize(0));
  EXPECT_FALSE(map.Resize(-3));
  EXPECT_FALSE(map.Resize(25));
  EXPECT_EQ(0, map.GetBits());
  ASSERT_TRUE(map.Resize(5));
  EXPECT_TRUE(map.Resize(5));
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(map.SetValue(i, i));
  // Going to 256 slots and back to 32 moves the entries twice, and none may get lost.
  ASSERT_TRUE(map.Resize(8));
  EXPECT_EQ(8, map.GetBits());
  ASSERT_TRUE(map.Resize(5));  // 16 entries still fit half of 32 slots
  EXPECT_EQ(16, map.GetCount());
  for (int i = 0; i < 16; ++i) {
    int value = -1;
    ASSERT_TRUE(map.LookupValue(i, value));
    EXPECT_EQ(i, value);
  }
}

TEST(CGenericMapTest, InitialBitsBelowFiveMakeNoTable) {
  // The constructor accepts a size out of range; the failure shows at the first insertion, when no
  // table can be made.
  CScalarMap<int, int> map(4);
  EXPECT_FALSE(map.SetValue(1, 1));
  EXPECT_EQ(0, map.GetCount());
  CScalarMap<int, int> big(25);
  EXPECT_FALSE(big.SetValue(1, 1));
}

TEST(CStringMapTest, KeysStayAliveInTheMap) {
  unsigned long value = 0;
  CString lookup(u"Contacts");
  {
    CStringMap<CString, unsigned long> map(5);
    {
      CString key(u"Contacts");
      const unsigned long stored = 42;
      ASSERT_TRUE(map.SetAt(&key, &stored));
      // The map shares the text buffer instead of copying it: one reference is the key's, one the
      // map's.
      EXPECT_EQ(2, key.GetRefs());
      // Append has to move key to a buffer of its own. Changing the shared one would leave an
      // entry whose text no longer fits its hash.
      key.Append(u"XYZ");  // the map's copy must not change
      EXPECT_EQ(1, key.GetRefs());
    }
    ASSERT_TRUE(map.Lookup(&lookup, &value));
    EXPECT_EQ(42ul, value);
    const CString changed(u"ContactsXYZ");
    EXPECT_FALSE(map.Lookup(&changed, &value));
  }
  CString key(u"shared");
  {
    CStringMap<CString, unsigned long> map(5);
    ASSERT_TRUE(map.SetValue(key, 1ul));
    // 101 entries in all need more than 128 slots to stay at most half full, so the table doubles
    // three times, from 32 to 256.
    for (int i = 0; i < 100; ++i) {  // growth takes references to the new table
      CString other;
      other.Format(u"k%d", i);
      ASSERT_TRUE(map.SetValue(other, 2ul));
    }
    // Old tables must give their references back, or the count would rise with each doubling.
    EXPECT_EQ(2, key.GetRefs());
  }
  EXPECT_EQ(1, key.GetRefs());
}

TEST(CStringMapTest, LockedKeyIsStoredAsACopy) {
  CStringMap<CString, unsigned long> map(5);
  CString key(u"locked");
  // A locked buffer can be written to directly, so the map must not share it.
  key.LockBuffer();
  ASSERT_TRUE(map.SetValue(key, 9ul));
  key = u"gone";
  unsigned long value = 0;
  ASSERT_TRUE(map.LookupValue(CString(u"locked"), value));
  EXPECT_EQ(9ul, value);
}

TEST(CStringMapTest, KeysCompareExactly) {
  CStringMap<CString, unsigned long> map(5);
  ASSERT_TRUE(map.SetValue(CString(u"Name"), 1ul));
  ASSERT_TRUE(map.SetValue(CString(u"NAME"), 2ul));
  // The explicit length keeps the zero inside the text. A comparison that stops at the zero would
  // see just "Na".
  ASSERT_TRUE(map.SetValue(CString(u"Na\0me", 5), 3ul));
  EXPECT_EQ(3, map.GetCount());
  unsigned long value = 0;
  ASSERT_TRUE(map.LookupValue(CString(u"Na\0me", 5), value));
  EXPECT_EQ(3ul, value);
  ASSERT_TRUE(map.LookupValue(CString(u"Name"), value));
  EXPECT_EQ(1ul, value);
}

TEST(CStringPtrMapTest, NullKeyCountsAsEmptyText) {
  CStringPtrMap<char16_t, int> map(10);
  const char16_t* null_key = nullptr;
  const char16_t* empty_key = u"";
  ASSERT_TRUE(map.SetValue(null_key, 5));
  int value = 0;
  ASSERT_TRUE(map.LookupValue(empty_key, value));
  EXPECT_EQ(5, value);
  using PtrMap = CStringPtrMap<char16_t, int>;
  // The hash starts at 0 and an empty text adds nothing, so null must hash to 0 as well to meet
  // the same entry.
  EXPECT_EQ(0u, PtrMap::HashWideString(&null_key));
}

TEST(CStringMapTest, HashRuleIsTimesFivePlusThirtySevenTimesUnit) {
  const CString key(u"ab");
  // For "ab" this is 97 * 37 = 3589, then 3589 * 5 + 98 * 37 = 21571. Both kinds of map must give
  // the same number.
  const uint32_t expected = (0u * 5 + u'a' * 37u) * 5 + u'b' * 37u;
  using StrMap = CStringMap<CString, int>;
  EXPECT_EQ(expected, StrMap::HashCString(&key));
  const char16_t* text = u"ab";
  using PtrMap = CStringPtrMap<char16_t, int>;
  EXPECT_EQ(expected, PtrMap::HashWideString(&text));
}

}  // namespace
