#pragma once
// Growable arrays.
//
// CJyxArray<T, ARG>: a block of values or pointers copied as raw bytes; it
// never runs constructors or destructors of T and does not own what pointers
// point to. Elements are reached directly (data[i], count).
// CJyxCopyableArray<T>: the same with whole-array Copy.
// CJyxObjArray<T>: an array of pointers to elements it creates, owns and
// destroys (use it for elements holding CString or arrays).
//
// No operation throws. Failures are results (-1 / false) and leave the
// array as it was, except that a failed CJyxObjArray::SetSize may leave the
// pointer block larger than count.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "foundation/block_alloc.h"

namespace jyx_detail {

// Byte size of n elements of size elem, or 0 when n < 0 or the block would
// not fit in a signed pointer-sized count.
inline size_t BlockBytes(int64_t n, size_t elem) {
  if (n < 0) return 0;
  const uint64_t limit = uint64_t(PTRDIFF_MAX);
  if (elem != 0 && uint64_t(n) > limit / elem) return 0;
  return size_t(uint64_t(n) * elem);
}

// Capacity after growing from capacity to hold need elements:
// need + capacity * 30 / 100, or -1 when it does not fit an int.
inline int GrownCapacity(int64_t need, int capacity) {
  const int64_t grown = need + int64_t(capacity) * 30 / 100;
  if (need < 0 || grown > INT32_MAX) return -1;
  return int(grown);
}

}  // namespace jyx_detail

template <class T, class ARG = const T&>
class CJyxArray {
  static_assert(std::is_trivially_copyable_v<T>,
                "CJyxArray copies elements as raw bytes; use CJyxObjArray for this type");

 public:
  CJyxArray() = default;
  CJyxArray(const CJyxArray&) = delete;
  CJyxArray& operator=(const CJyxArray&) = delete;
  // Frees the block; elements are not touched.
  virtual ~CJyxArray() { RemoveAll(); }

  // Appends a copy of element (which may be an element of this array).
  // Returns its index; -1 (array unchanged) when the block cannot grow.
  int Add(ARG element) {
    const T copy = element;  // taken before the block may move
    if (count + 1 > capacity && !Grow(jyx_detail::GrownCapacity(int64_t(count) + 1, capacity))) return -1;
    std::memcpy(static_cast<void*>(data + count), &copy, sizeof(T));
    return count++;
  }

  // count = n; grows the block to n + capacity * 30 / 100 first when it holds
  // fewer than n. Elements past the old count are zero bytes. false (array
  // unchanged) when n < 0 or the block cannot grow.
  bool SetSize(int n) {
    if (n < 0) return false;
    if (n > capacity && !Grow(jyx_detail::GrownCapacity(n, capacity))) return false;
    if (n > count) std::memset(static_cast<void*>(data + count), 0, size_t(n - count) * sizeof(T));
    count = n;
    return true;
  }

  // Frees the block: data null, capacity and count 0.
  void RemoveAll() {
    std::free(data);
    data = nullptr;
    capacity = 0;
    count = 0;
  }

  // Removes n elements at index by moving the rest down. false (nothing
  // done) when index < 0, n < 0 or index + n > count.
  bool RemoveAt(int index, int n = 1) {
    if (index < 0 || n < 0 || int64_t(index) + n > count) return false;
    std::memmove(static_cast<void*>(data + index), data + index + n, size_t(count - index - n) * sizeof(T));
    count -= n;
    return true;
  }

  int GetCount() const { return count; }
  T& operator[](int i) { return data[i]; }
  const T& operator[](int i) const { return data[i]; }

  T* data = nullptr;
  int capacity = 0;
  int count = 0;

 protected:
  // Reallocates the block to new_capacity elements (-1: refused).
  bool Grow(int new_capacity) {
    const size_t bytes = jyx_detail::BlockBytes(new_capacity, sizeof(T));
    if (new_capacity <= 0 || bytes == 0) return false;
    void* block = jyx_detail::ReallocBlock(static_cast<void*>(data), bytes);
    if (!block) return false;
    data = static_cast<T*>(block);
    capacity = new_capacity;
    return true;
  }
};

template <class T>
class CJyxCopyableArray : public CJyxArray<T, const T&> {
 public:
  CJyxCopyableArray() = default;
  CJyxCopyableArray(const CJyxCopyableArray&) = delete;
  CJyxCopyableArray& operator=(const CJyxCopyableArray&) = delete;

  // Makes this array hold other's elements (raw bytes), growing the block to
  // other.count + capacity * 30 / 100 when it is too small. false (array
  // unchanged) when the block cannot grow.
  bool Copy(const CJyxCopyableArray& other) {
    if (&other == this) return true;
    if (other.count > this->capacity && !this->Grow(jyx_detail::GrownCapacity(other.count, this->capacity)))
      return false;
    if (other.count > 0)
      std::memcpy(static_cast<void*>(this->data), other.data, size_t(other.count) * sizeof(T));
    this->count = other.count;
    return true;
  }
};

// Assigns src to dst for CJyxObjArray::Add / Append; false when the copy
// failed. Element types whose assignment can fail provide an overload found
// by argument-dependent lookup (as the one for CJyxCopyableArray below).
template <class T>
bool JyxAssign(T& dst, const T& src) {
  dst = src;
  return true;
}

template <class T>
bool JyxAssign(CJyxCopyableArray<T>& dst, const CJyxCopyableArray<T>& src) {
  return dst.Copy(src);
}

template <class T>
class CJyxObjArray {
 public:
  CJyxObjArray() = default;
  CJyxObjArray(const CJyxObjArray&) = delete;
  CJyxObjArray& operator=(const CJyxObjArray&) = delete;
  // Destroys every element and frees the pointer block.
  virtual ~CJyxObjArray() { RemoveAll(); }

  // Grow: reallocates the pointer block to exactly n entries and creates
  // default elements count..n-1. Shrink: destroys elements n..count-1 (the
  // block keeps its size). false when n < 0 or memory runs out; then count
  // and the elements are as before (the block may have grown).
  bool SetSize(int n) {
    if (n < 0) return false;
    if (n <= count) {
      for (int i = n; i < count; ++i) delete data[i];
      count = n;
      return true;
    }
    const size_t bytes = jyx_detail::BlockBytes(n, sizeof(T*));
    if (bytes == 0) return false;
    void* block = jyx_detail::ReallocBlock(static_cast<void*>(data), bytes);
    if (!block) return false;
    data = static_cast<T**>(block);
    for (int i = count; i < n; ++i) {
      data[i] = new (std::nothrow) T();
      if (!data[i]) {
        for (int j = count; j < i; ++j) delete data[j];
        return false;
      }
    }
    count = n;
    return true;
  }

  // Appends a copy of element (which may be an element of this array).
  // Returns the new index; -1 (array unchanged) on failure.
  int Add(const T& element) {
    const int index = count;
    if (!SetSize(count + 1)) return -1;
    if (!JyxAssign(*data[index], element)) {
      SetSize(index);
      return -1;
    }
    return index;
  }

  // Appends copies of other's elements in order (other may be this array).
  // Returns the first new index; -1 (array unchanged) on failure.
  int Append(const CJyxObjArray& other) {
    const int first = count;
    const int n = other.count;
    if (int64_t(first) + n > INT32_MAX || !SetSize(first + n)) return -1;
    for (int i = 0; i < n; ++i) {
      if (!JyxAssign(*data[first + i], *other.data[i])) {
        SetSize(first);
        return -1;
      }
    }
    return first;
  }

  // Destroys every element, frees the pointer block, count 0.
  void RemoveAll() {
    for (int i = 0; i < count; ++i) delete data[i];
    std::free(static_cast<void*>(data));
    data = nullptr;
    count = 0;
  }

  // Element i as a copy; i is not checked.
  T GetAt(int i) const { return *data[i]; }
  int GetCount() const { return count; }
  T& operator[](int i) { return *data[i]; }
  const T& operator[](int i) const { return *data[i]; }

  T** data = nullptr;
  int count = 0;
};
