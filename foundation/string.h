#pragma once
// CString: a UTF-16 text whose characters are shared between copies by a
// reference count and copied only when one holder writes (copy on write).
//
// Layout: the object is one pointer to the first character. In front of the
// characters lies an SHeader {refs, length, capacity}; an allocated block holds
// the header, capacity characters and a NUL. Every empty string points at one
// shared read-only empty value, which is never freed, counted or written.
// refs < 0 marks a locked buffer (never shared) or the empty value.
//
// No operation throws. Allocation failures are reported by result; creating
// operations (constructors, operator+, Mid, Left, Right) give the empty string
// when they cannot allocate.
//
// Files: string.cpp (storage, copies, buffers, appending, parts, searching,
// comparison), string_format.cpp (Format and FormatV).

#include <atomic>
#include <cstdarg>
#include <cstdint>

class CString {
 public:
  struct SHeader {
    std::atomic<int32_t> refs;  // >= 1: holders sharing the buffer; < 0: locked or empty value
    int32_t length;             // characters, the NUL not counted
    int32_t capacity;           // characters the buffer holds, the NUL not counted
  };

  // The empty string (the shared empty value).
  CString();
  // A copy of text up to its NUL; null or "" gives the empty string.
  CString(const char16_t* text);  // NOLINT(google-explicit-constructor)
  // A copy of the first n units of text (n <= 0 or null text: empty).
  CString(const char16_t* text, int n);
  // Shares other's buffer; a locked source is copied (its length units).
  CString(const CString& other);
  // Takes other's buffer; other is left empty.
  CString(CString&& other) noexcept;
  // Releases the buffer (freed when the last holder goes).
  ~CString();

  // Shares other's buffer, or copies into this string when this one is locked
  // or the source is locked. A failed copy leaves this string empty.
  CString& operator=(const CString& other);
  // Copies text up to its NUL (null counts as empty). A failed copy leaves
  // this string empty.
  CString& operator=(const char16_t* text);

  int GetLength() const { return Header()->length; }
  bool IsEmpty() const { return Header()->length == 0; }
  // The characters, NUL-terminated; valid until this string changes.
  const char16_t* GetString() const { return m_pchData; }
  operator const char16_t*() const { return m_pchData; }  // NOLINT(google-explicit-constructor)
  // Unit at index i; i is not checked (i == length gives the NUL).
  char16_t GetAt(int i) const { return m_pchData[i]; }
  char16_t operator[](int i) const { return m_pchData[i]; }

  // Buffer primitives.

  // Points this string at a new block of exactly n characters (refs 1,
  // length = capacity = n, NUL at n); n == 0 gives the empty value. The old
  // buffer is NOT released (callers release first). false (string untouched)
  // when n < 0, the block is too large or the allocation fails.
  bool AllocBuffer(int n);
  // Makes this string hold n units copied from src. Keeps the current buffer
  // when it is not shared and holds n; otherwise releases it and allocates a
  // new one. n == 0 on a string without a block of its own gives the empty
  // value. false when n < 0 or the allocation fails (string left empty).
  bool AssignCopy(int n, const char16_t* src);
  // Gives a shared buffer an exact private copy; nothing otherwise. false
  // (string unchanged) when the copy cannot be allocated.
  bool CopyBeforeWrite();
  // A writable buffer of at least max(n, length) characters holding the text
  // and its NUL; the caller writes up to capacity characters and then calls
  // ReleaseBuffer. Never hands out the shared empty value (GetBuffer(0) on an
  // empty string allocates a block of capacity 0). Null when n < 0 or the
  // allocation fails (string unchanged).
  char16_t* GetBuffer(int n);
  // Ends writing through GetBuffer: length = n clamped to 0..capacity
  // (n = -1: units before the first NUL within the capacity), NUL written.
  void ReleaseBuffer(int n = -1);
  // Makes the buffer this string's own and locks it (never shared, pointer
  // stays valid until the string is destroyed or needs a larger buffer).
  // Null when the allocation fails.
  char16_t* LockBuffer();

  // Text operations.

  // Appends n units of src (src may point into this string). false (string
  // unchanged) when n < 0 or the allocation fails; n == 0 does nothing.
  bool Append(const char16_t* src, int n);
  // Appends a NUL-terminated text (null counts as empty).
  bool Append(const char16_t* text);
  bool Append(const CString& other) { return Append(other.m_pchData, other.GetLength()); }
  CString& operator+=(const CString& other);
  CString& operator+=(const char16_t* text);
  CString& operator+=(char16_t c);

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const char16_t* b);
  friend CString operator+(const char16_t* a, const CString& b);

  // count units from index (index, count < 0 count as 0; cut at the end).
  CString Mid(int index, int count) const;
  // From index to the end.
  CString Mid(int index) const;
  // First n units (n < 0: empty; n beyond the length: whole string).
  CString Left(int n) const;
  // Last n units, n clamped to 0..length.
  CString Right(int n) const;
  // Index of the first / last unit equal to c; -1 when absent. Steps by
  // UTF-16 unit (a surrogate half is a unit like any other).
  int Find(char16_t c) const;
  int ReverseFind(char16_t c) const;
  // Removes count units at index (index < 0 counts as 0; nothing when
  // count <= 0 or index >= length). Returns the length before the call.
  int Delete(int index, int count = 1);
  // Releases the text: the empty value, or a locked buffer cleared in place.
  void Empty();

  // printf-style formatting with Windows wide-printf conventions (see
  // string_format.cpp): %s wide text, %S narrow text, h/l/I64 prefixes.
  // On success the string holds the result and true is returned. false when
  // the format holds %n, is malformed, or memory runs out; the string is
  // then empty.
  bool Format(const char16_t* format, ...);
  bool FormatV(const char16_t* format, va_list args);

  // Exact unit comparison (null counts as empty): < 0, 0, > 0.
  int Compare(const char16_t* text) const;
  // Case-insensitive comparison by JyxStrICmp (wstr.h).
  int CompareNoCase(const char16_t* text) const;

  friend bool operator==(const CString& a, const CString& b);
  friend bool operator==(const CString& a, const char16_t* b);
  friend bool operator==(const char16_t* a, const CString& b) { return b == a; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char16_t* b) { return !(a == b); }
  friend bool operator!=(const char16_t* a, const CString& b) { return !(b == a); }

  // True when this string points at the shared empty value (for tests and
  // for code that must not write to it).
  bool IsSharedEmpty() const;
  // Current holder count (refs) of the buffer; for tests and diagnostics.
  int32_t GetRefs() const { return Header()->refs.load(std::memory_order_relaxed); }
  int GetCapacity() const { return Header()->capacity; }

  // Largest character count a block may hold.
  static constexpr int kMaxLength = (0x7FFFFFFF - 14) / 2;

 private:
  SHeader* Header() const { return reinterpret_cast<SHeader*>(m_pchData) - 1; }
  // Drops this string's hold on its buffer and points it at the empty value.
  void Release();
  // Releases the buffer at data (unless it is the empty value).
  static void ReleaseData(char16_t* data);
  // Builds the concatenation of two unit ranges into this (empty) string.
  void ConcatCopy(const char16_t* a, int na, const char16_t* b, int nb);

  char16_t* m_pchData;
};

// Element assignment of CJyxObjArray<CString> (found by argument-dependent
// lookup): false when a copy into a locked string could not be allocated.
inline bool JyxAssign(CString& dst, const CString& src) {
  dst = src;
  return dst.GetString() == src.GetString() || dst == src;
}
