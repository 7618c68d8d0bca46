#pragma once
// CJyxBinaryBuffer: an owned, resizable block of bytes from the C heap
// (registry value data, database properties, volume images).

#include <cstdint>

class CJyxBinaryBuffer {
 public:
  CJyxBinaryBuffer() = default;
  // Frees the block; capacity and size become 0.
  virtual ~CJyxBinaryBuffer();
  CJyxBinaryBuffer(const CJyxBinaryBuffer&) = delete;
  CJyxBinaryBuffer& operator=(const CJyxBinaryBuffer&) = delete;
  // Takes other's block; other is left without one.
  CJyxBinaryBuffer(CJyxBinaryBuffer&& other) noexcept;
  CJyxBinaryBuffer& operator=(CJyxBinaryBuffer&& other) noexcept;

  // Makes size n. When the block already holds n bytes (and exists) only
  // size changes; the block is never shrunk. Otherwise the block is
  // reallocated to exactly max(n, 1) bytes, keeping its old content; new
  // bytes are not cleared. The size is taken as 64 bits so that a request
  // computed by the caller cannot wrap: n above 0xFFFFFFFF is refused. False
  // when refused or when the allocation fails; the buffer is then unchanged.
  bool SetSize(uint64_t n);
  // Frees the block: no block, capacity and size 0.
  void Free();

  uint8_t* data = nullptr;  // null while nothing was ever allocated
  uint32_t capacity = 0;    // bytes allocated
  uint32_t size = 0;        // bytes in use
};
