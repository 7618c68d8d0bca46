#pragma once
// CItemsArena: memory for the many small objects of one item index. It
// hands out pieces of large blocks and frees the blocks all at once, so a
// load of a million records makes a few hundred allocations instead of
// millions, and the objects lie densely in memory. Reset keeps the blocks
// for the next fill: a process that loads again reuses memory it touched
// already instead of paying for fresh pages.
//
// The arena runs no destructors: whoever constructed an object in it
// destroys it explicitly before Reset or Release. Pieces are never moved, so
// pointers stay valid until Reset or Release. Nothing here throws; a failed
// allocation is a null result. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "foundation/array.h"
#include "foundation/sys/memory.h"

class CPagePrefaulter;

class CItemsArena {
 public:
  // Blocks start at kFirstBlockBytes and double up to kMaxBlockBytes; a
  // larger piece gets a block of its own, a whole number of large pages.
  // Blocks come from the system in whole pages, those of the largest size
  // and up in large pages where it offers them. The arena's own records of
  // its blocks live on the heap, so that no block holds a pointer to the
  // heap (leak checkers do not look inside such memory).
  static constexpr size_t kFirstBlockBytes = size_t(16) << 10;
  static constexpr size_t kMaxBlockBytes = kJyxLargePageBytes;

  CItemsArena() = default;
  CItemsArena(const CItemsArena&) = delete;
  CItemsArena& operator=(const CItemsArena&) = delete;
  // Release.
  ~CItemsArena() { Release(); }

  // size bytes aligned to align (a power of two, at most
  // alignof(std::max_align_t)); valid until Reset or Release. Null when size
  // is 0, align is not such a power of two, or memory runs out (the arena is
  // then as it was).
  void* Allocate(size_t size, size_t align);

  // A T constructed in place from args, or null when memory runs out.
  // T's constructor must not throw; the caller destroys the object with
  // ~T (or a virtual destructor) before Reset or Release.
  template <class T, class... A>
  T* New(A&&... args) {
    void* p = Allocate(sizeof(T), alignof(T));
    return p ? ::new (p) T(std::forward<A>(args)...) : nullptr;
  }

  // size bytes of zeros aligned for any value, for a table that is
  // replaced by a larger one as it grows: size is a power of two of at
  // least kMinTableBytes. A table of that size given back by RecycleTable
  // is handed out again before new memory is used. Null when size is not
  // such a power of two or memory runs out.
  static constexpr size_t kMinTableBytes = sizeof(void*);
  void* AllocateTable(size_t size);
  // Gives back a table of AllocateTable (of that size) that is no longer
  // used; its memory is handed out by a later AllocateTable of the size.
  void RecycleTable(void* table, size_t size);

  // While on, blocks of the largest size are made ahead of their use by a
  // CPagePrefaulter thread, which starts at the first such block (a small
  // fill starts none). Off stops and waits for the thread and frees the
  // blocks it made that the arena did not use. Reset and Release turn it
  // off.
  void SetPrefaulting(bool on);

  // Forgets every piece but keeps the blocks for the next fill, so that a
  // fill no larger than the last one touches no fresh memory: the blocks
  // the last fill used stay, those it did not reach are freed (the arena
  // never holds more than its last two fills used together).
  // Objects still constructed are not destroyed.
  void Reset();
  // Frees every block. Objects still constructed in them are not destroyed.
  void Release();

  // Blocks held (in use or kept by Reset), and their bytes; for tests.
  size_t GetBlockCount() const { return size_t(m_blocks.count) + size_t(m_kept.count); }
  size_t GetReservedBytes() const { return m_reservedBytes; }

 private:
  struct SBlock {
    unsigned char* data;
    size_t size;
  };
  static constexpr int kTableClasses = int(sizeof(size_t) * 8);

  // Makes a block with room for at least size bytes (at most
  // kMaxBlockBytes) current: a kept one when one is large enough, else a
  // new one. False (arena unchanged) when memory runs out.
  bool AddBlock(size_t size);
  // A block of its own for a piece of size bytes (more than
  // kMaxBlockBytes), kept or new; null when memory runs out.
  unsigned char* AddOwnBlock(size_t size);
  // Moves the first kept block that fit accepts into the blocks in use;
  // null when there is none or memory runs out.
  template <class F>
  SBlock* TakeKept(F fit);
  // A new block of size bytes, in use; null (nothing changed) when memory
  // runs out.
  SBlock* NewBlock(size_t size);
  void FreeBlocks(CJyxArray<SBlock>& blocks);
  void StopPrefaulter();

  CJyxArray<SBlock> m_blocks;  // in use since the last Reset, oldest first
  CJyxArray<SBlock> m_kept;    // kept by Reset and not used again yet, oldest first
  unsigned char* m_pNext = nullptr;
  unsigned char* m_pEnd = nullptr;
  size_t m_nextBlockBytes = kFirstBlockBytes;
  size_t m_reservedBytes = 0;
  void* m_pFreeTables[kTableClasses] = {};  // per size class, linked through the first word
  bool m_bPrefaulting = false;
  CPagePrefaulter* m_pPrefaulter = nullptr;  // made at the first block it serves
};

// CArenaArray<T>: a growing array of trivially copyable values kept in
// chunks of an arena. Elements never move and growing copies nothing; an
// element is reached through the chunk table. The arena must outlive the
// array's use of it: Reset before the arena's Reset or Release.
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
