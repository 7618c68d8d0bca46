#include "content/index/items_arena.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "content/index/page_prefaulter.h"

namespace {

// The size class of a table: log2 of size; -1 when size is no power of two
// of at least kMinTableBytes.
int TableClass(size_t size) {
  if (size < CItemsArena::kMinTableBytes || (size & (size - 1)) != 0) return -1;
  int sizeClass = 0;
  while ((size_t(1) << sizeClass) != size) ++sizeClass;
  return sizeClass;
}

}  // namespace

void* CItemsArena::Allocate(size_t size, size_t align) {
  if (size == 0 || align == 0 || (align & (align - 1)) != 0 || align > alignof(std::max_align_t))
    return nullptr;
  const uintptr_t next = (uintptr_t(m_pNext) + (align - 1)) & ~uintptr_t(align - 1);
  if (m_pNext && next <= uintptr_t(m_pEnd) && size <= uintptr_t(m_pEnd) - next) {
    m_pNext = reinterpret_cast<unsigned char*>(next + size);
    return reinterpret_cast<void*>(next);
  }
  // A piece of its own leaves the current block current, so that its rest
  // is still used.
  if (size > kMaxBlockBytes) return AddOwnBlock(size);
  if (!AddBlock(size)) return nullptr;
  void* piece = m_pNext;  // a block starts on a page, aligned for any align allowed here
  m_pNext += size;
  return piece;
}

void* CItemsArena::AllocateTable(size_t size) {
  const int sizeClass = TableClass(size);
  if (sizeClass < 0) return nullptr;
  void* table = m_pFreeTables[sizeClass];
  if (table) {
    std::memcpy(&m_pFreeTables[sizeClass], table, sizeof(void*));
  } else {
    table = Allocate(size, alignof(std::max_align_t));
    if (!table) return nullptr;
  }
  std::memset(table, 0, size);
  return table;
}

void CItemsArena::RecycleTable(void* table, size_t size) {
  const int sizeClass = TableClass(size);
  if (!table || sizeClass < 0) return;
  std::memcpy(table, &m_pFreeTables[sizeClass], sizeof(void*));
  m_pFreeTables[sizeClass] = table;
}

template <class F>
CItemsArena::SBlock* CItemsArena::TakeKept(F fit) {
  for (int i = 0; i < m_kept.count; ++i) {
    if (!fit(m_kept.data[i].size)) continue;
    const int at = m_blocks.Add(m_kept.data[i]);
    if (at < 0) return nullptr;
    m_kept.RemoveAt(i);
    return &m_blocks.data[at];
  }
  return nullptr;
}

bool CItemsArena::AddBlock(size_t size) {
  SBlock* block = TakeKept([size](size_t kept) { return kept >= size && kept <= kMaxBlockBytes; });
  if (!block) {
    size_t bytes = m_nextBlockBytes;
    while (bytes < size) bytes *= 2;
    block = NewBlock(bytes);
    if (!block) return false;
    if (m_nextBlockBytes < kMaxBlockBytes) m_nextBlockBytes *= 2;
  }
  m_pNext = block->data;
  m_pEnd = block->data + block->size;
  return true;
}

unsigned char* CItemsArena::AddOwnBlock(size_t size) {
  if (size > SIZE_MAX - kJyxLargePageBytes) return nullptr;
  SBlock* block = TakeKept([size](size_t kept) { return kept >= size && kept > kMaxBlockBytes; });
  if (!block) block = NewBlock((size + kJyxLargePageBytes - 1) & ~(kJyxLargePageBytes - 1));
  return block ? block->data : nullptr;
}

CItemsArena::SBlock* CItemsArena::NewBlock(size_t size) {
  unsigned char* data = nullptr;
  if (m_bPrefaulting && size == CPagePrefaulter::kBlockBytes) {
    if (!m_pPrefaulter) m_pPrefaulter = new (std::nothrow) CPagePrefaulter();
    if (m_pPrefaulter) data = static_cast<unsigned char*>(m_pPrefaulter->Take());
  }
  if (!data) data = static_cast<unsigned char*>(JyxAllocatePages(size));
  if (!data) return nullptr;
  const int at = m_blocks.Add(SBlock{data, size});
  if (at < 0) {
    JyxFreePages(data, size);
    return nullptr;
  }
  m_reservedBytes += size;
  return &m_blocks.data[at];
}

void CItemsArena::FreeBlocks(CJyxArray<SBlock>& blocks) {
  for (int i = 0; i < blocks.count; ++i) {
    JyxFreePages(blocks.data[i].data, blocks.data[i].size);
    m_reservedBytes -= blocks.data[i].size;
  }
  blocks.RemoveAll();
}

void CItemsArena::SetPrefaulting(bool on) {
  if (on) {
    m_bPrefaulting = true;
    return;
  }
  StopPrefaulter();
}

void CItemsArena::StopPrefaulter() {
  m_bPrefaulting = false;
  if (!m_pPrefaulter) return;
  void* made[CPagePrefaulter::kAhead];
  const int count = m_pPrefaulter->Stop(made);
  // Blocks made beyond the fill's end would only be held while the fill's
  // pieces are in use.
  for (int i = 0; i < count; ++i) JyxFreePages(made[i], CPagePrefaulter::kBlockBytes);
}

void CItemsArena::Reset() {
  StopPrefaulter();
  // What the last fill did not reach is more than the next one is likely to
  // need; what it used, in the order it was used, serves the next one.
  FreeBlocks(m_kept);
  std::swap(m_kept.data, m_blocks.data);
  std::swap(m_kept.count, m_blocks.count);
  std::swap(m_kept.capacity, m_blocks.capacity);
  m_pNext = nullptr;
  m_pEnd = nullptr;
  for (void*& head : m_pFreeTables) head = nullptr;
}

void CItemsArena::Release() {
  StopPrefaulter();
  delete m_pPrefaulter;
  m_pPrefaulter = nullptr;
  FreeBlocks(m_blocks);
  FreeBlocks(m_kept);
  m_pNext = nullptr;
  m_pEnd = nullptr;
  m_nextBlockBytes = kFirstBlockBytes;
  for (void*& head : m_pFreeTables) head = nullptr;
}
