#pragma once
// CItemsArena: memory for the many small objects of one item index. It
// hands out pieces of large blocks and frees the blocks all at once, so a
// load of a million records makes a few hundred allocations instead of
// millions, and the objects lie densely in memory.
//
// The arena runs no destructors: whoever constructed an object in it
// destroys it explicitly before Release. Pieces are never moved, so
// pointers stay valid until Release. Nothing here throws; a failed
// allocation is a null result. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "foundation/array.h"

class CItemsArena {
 public:
  // Blocks start at kFirstBlockBytes and double up to kMaxBlockBytes; a
  // piece larger than that gets a block of its own.
  static constexpr size_t kFirstBlockBytes = size_t(16) << 10;
  static constexpr size_t kMaxBlockBytes = size_t(1) << 20;

  CItemsArena() = default;
  CItemsArena(const CItemsArena&) = delete;
  CItemsArena& operator=(const CItemsArena&) = delete;
  // Release.
  ~CItemsArena() { Release(); }

  // size bytes aligned to align (a power of two, at most
  // alignof(std::max_align_t)); valid until Release. Null when size is 0,
  // align is not such a power of two, or memory runs out (the arena is then
  // as it was).
  void* Allocate(size_t size, size_t align);

  // A T constructed in place from args, or null when memory runs out.
  // T's constructor must not throw; the caller destroys the object with
  // ~T (or a virtual destructor) before Release.
  template <class T, class... A>
  T* New(A&&... args) {
    void* p = Allocate(sizeof(T), alignof(T));
    return p ? ::new (p) T(std::forward<A>(args)...) : nullptr;
  }

  // Frees every block. Objects still constructed in them are not destroyed.
  void Release();

  // Blocks held, and their bytes (headers included); for tests.
  size_t GetBlockCount() const { return m_blockCount; }
  size_t GetReservedBytes() const { return m_reservedBytes; }

 private:
  struct SBlock {
    SBlock* next;
    size_t size;  // bytes after the header
  };
  static constexpr size_t kHeaderBytes =
      (sizeof(SBlock) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

  // Chains a new block of at least size bytes (and align) in front and makes
  // it current; false when memory runs out.
  bool AddBlock(size_t size);
  static unsigned char* DataOf(SBlock* block) {
    return reinterpret_cast<unsigned char*>(block) + kHeaderBytes;
  }

  SBlock* m_pBlocks = nullptr;  // newest first; the newest is being filled
  unsigned char* m_pNext = nullptr;
  unsigned char* m_pEnd = nullptr;
  size_t m_nextBlockBytes = kFirstBlockBytes;
  size_t m_blockCount = 0;
  size_t m_reservedBytes = 0;
};

// CArenaArray<T>: a growing array of trivially copyable values kept in
// chunks of an arena. Elements never move and growing copies nothing; an
// element is reached through the chunk table. The arena must outlive the
// array's use of it: Reset before the arena's Release.
template <class T>
class CArenaArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements are kept as raw bytes");

 public:
  static constexpr int kChunkShift = 13;
  static constexpr int kChunkSize = 1 << kChunkShift;

  explicit CArenaArray(CItemsArena& arena) : m_arena(arena) {}
  CArenaArray(const CArenaArray&) = delete;
  CArenaArray& operator=(const CArenaArray&) = delete;

  // Appends value; its index, or -1 (array unchanged) when memory runs out
  // or the count would pass INT32_MAX.
  int Add(const T& value) {
    if (m_count == INT32_MAX) return -1;
    if ((m_count & (kChunkSize - 1)) == 0 && m_count / kChunkSize == m_chunks.count) {
      T* chunk = static_cast<T*>(m_arena.Allocate(sizeof(T) * kChunkSize, alignof(T)));
      if (!chunk || m_chunks.Add(chunk) < 0) return -1;
    }
    m_chunks.data[m_count >> kChunkShift][m_count & (kChunkSize - 1)] = value;
    return m_count++;
  }
  int GetCount() const { return m_count; }
  // Element i (0 <= i < GetCount()).
  T& operator[](int i) const { return m_chunks.data[i >> kChunkShift][i & (kChunkSize - 1)]; }
  // Forgets every element and chunk (the chunks' memory belongs to the arena).
  void Reset() {
    m_chunks.RemoveAll();
    m_count = 0;
  }

 private:
  CItemsArena& m_arena;
  CJyxArray<T*> m_chunks;
  int m_count = 0;
};
