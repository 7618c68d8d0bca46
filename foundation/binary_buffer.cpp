/*
 * Passes one heap block between owners: a move empties its source, so the block is freed once, and
 * SetSize reallocates only when the block is missing or too small.
 */
#include "foundation/binary_buffer.h"

#include <cstdlib>

#include "foundation/block_alloc.h"

CJyxBinaryBuffer::~CJyxBinaryBuffer() { Free(); }

CJyxBinaryBuffer::CJyxBinaryBuffer(CJyxBinaryBuffer&& other) noexcept
    : data(other.data), capacity(other.capacity), size(other.size) {
  other.data = nullptr;
  other.capacity = 0;
  other.size = 0;
}

CJyxBinaryBuffer& CJyxBinaryBuffer::operator=(CJyxBinaryBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    data = other.data;
    capacity = other.capacity;
    size = other.size;
    other.data = nullptr;
    other.capacity = 0;
    other.size = 0;
  }
  return *this;
}

bool CJyxBinaryBuffer::SetSize(uint64_t n) {
  if (n > UINT32_MAX) return false;
  if (data && capacity >= n) {
    size = uint32_t(n);
    return true;
  }
  // realloc may return null for zero bytes, so SetSize(0) without a block allocates 1: capacity 1,
  // size 0.
  const uint64_t bytes = n == 0 ? 1 : n;
  if (bytes > SIZE_MAX) return false;
  void* block = jyx_detail::ReallocBlock(data, size_t(bytes));
  // A failed realloc keeps the old block, which data still owns.
  if (!block) return false;
  data = static_cast<uint8_t*>(block);
  capacity = uint32_t(bytes);
  size = uint32_t(n);
  return true;
}

void CJyxBinaryBuffer::Free() {
  std::free(data);
  data = nullptr;
  capacity = 0;
  size = 0;
}
