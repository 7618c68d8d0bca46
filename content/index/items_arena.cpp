#include "content/index/items_arena.h"

#include <cstdint>
#include <cstdlib>

void* CItemsArena::Allocate(size_t size, size_t align) {
  if (size == 0 || align == 0 || (align & (align - 1)) != 0 || align > alignof(std::max_align_t))
    return nullptr;
  const uintptr_t next = (uintptr_t(m_pNext) + (align - 1)) & ~uintptr_t(align - 1);
  if (m_pNext && next <= uintptr_t(m_pEnd) && size <= uintptr_t(m_pEnd) - next) {
    m_pNext = reinterpret_cast<unsigned char*>(next + size);
    return reinterpret_cast<void*>(next);
  }
  if (size > kMaxBlockBytes) {
    // A block of its own, chained behind the current one so that the rest
    // of the current block is still used.
    if (size > SIZE_MAX - kHeaderBytes) return nullptr;
    SBlock* block = static_cast<SBlock*>(std::malloc(kHeaderBytes + size));
    if (!block) return nullptr;
    block->size = size;
    if (m_pBlocks) {
      block->next = m_pBlocks->next;
      m_pBlocks->next = block;
    } else {
      block->next = nullptr;
      m_pBlocks = block;
    }
    ++m_blockCount;
    m_reservedBytes += kHeaderBytes + size;
    return DataOf(block);
  }
  if (!AddBlock(size)) return nullptr;
  void* piece = m_pNext;  // a fresh block is aligned for any align allowed here
  m_pNext += size;
  return piece;
}

bool CItemsArena::AddBlock(size_t size) {
  size_t bytes = m_nextBlockBytes;
  while (bytes < size) bytes *= 2;
  SBlock* block = static_cast<SBlock*>(std::malloc(kHeaderBytes + bytes));
  if (!block) return false;
  block->next = m_pBlocks;
  block->size = bytes;
  m_pBlocks = block;
  m_pNext = DataOf(block);
  m_pEnd = m_pNext + bytes;
  if (m_nextBlockBytes < kMaxBlockBytes) m_nextBlockBytes *= 2;
  ++m_blockCount;
  m_reservedBytes += kHeaderBytes + bytes;
  return true;
}

void CItemsArena::Release() {
  while (m_pBlocks) {
    SBlock* block = m_pBlocks;
    m_pBlocks = block->next;
    std::free(block);
  }
  m_pNext = nullptr;
  m_pEnd = nullptr;
  m_nextBlockBytes = kFirstBlockBytes;
  m_blockCount = 0;
  m_reservedBytes = 0;
}
