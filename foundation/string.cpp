/*
 * Keeps each text behind a single character pointer with a counted header just in front, so
 * copying a string normally only raises a count. Code about to write first checks that count: at 1
 * or below it may work in place, otherwise it fills a new block and only then drops its hold on
 * the old one. A negative count marks both locked buffers and the static empty value, so in-place
 * writers must also rule out the latter by pointer or by length. Blocks come from AllocBlock and
 * go back through ReleaseData.
 */
#include "foundation/string.h"

#include <cstring>
#include <new>

#include "foundation/wstr.h"

namespace {

// nul must directly follow the header, because EmptyData takes the address just past the header as
// the text.
struct SEmptyValue {
  CString::SHeader header;
  char16_t nul;
};

static_assert(sizeof(CString::SHeader) == 12, "header is three 32-bit fields");

// Read-only: a write to the empty value would be a fault, and faults loudly.
constinit const SEmptyValue kEmptyValue = {{-1, 0, 0}, 0};

char16_t* EmptyData() {
  return const_cast<char16_t*>(reinterpret_cast<const char16_t*>(&kEmptyValue.header + 1));
}

CString::SHeader* HeaderOf(char16_t* data) {
  return reinterpret_cast<CString::SHeader*>(data) - 1;
}

// A new block for n characters (n may be 0): refs 1, length = capacity = n,
// NUL at n. Null when n is out of range or memory runs out.
char16_t* AllocBlock(int n) {
  // The limit keeps the byte count within a signed 32-bit value: 1073741816 characters need 12 + 2
  // * 1073741817 = 2147483646 bytes.
  if (n < 0 || n > CString::kMaxLength) return nullptr;
  const size_t bytes = sizeof(CString::SHeader) + 2 * (size_t(n) + 1);
  void* block = ::operator new(bytes, std::nothrow);
  if (!block) return nullptr;
  auto* header = ::new (block) CString::SHeader{{1}, n, n};
  char16_t* data = reinterpret_cast<char16_t*>(header + 1);
  data[n] = 0;
  return data;
}

// Uses memmove because ranges may overlap, as when Delete slides a tail down or AssignCopy gets
// part of its own text. With n of 0, src is not touched and may be null.
void Copy16(char16_t* dst, const char16_t* src, int n) {
  if (n > 0) std::memmove(dst, src, size_t(n) * 2);
}

}  // namespace

void CString::ReleaseData(char16_t* data) {
  if (data == EmptyData()) return;
  SHeader* header = HeaderOf(data);
  // fetch_sub returns the old count, hence the extra - 1. Going from 2 to 1 keeps the block; 1 to
  // 0 frees it, and so does a locked -1 to -2, since a locked buffer has one holder.
  if (header->refs.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0) {
    header->~SHeader();
    ::operator delete(static_cast<void*>(header));
  }
}

void CString::Release() {
  ReleaseData(m_pchData);
  m_pchData = EmptyData();
}

bool CString::IsSharedEmpty() const {
  return m_pchData == EmptyData();
}

CString::CString() : m_pchData(EmptyData()) {}

CString::CString(const char16_t* text) : CString(text, JyxStrLen(text)) {}

CString::CString(const char16_t* text, int n) : m_pchData(EmptyData()) {
  if (text && n > 0 && AllocBuffer(n)) Copy16(m_pchData, text, n);
}

CString::CString(const CString& other) : m_pchData(EmptyData()) {
  if (other.Header()->refs.load(std::memory_order_relaxed) >= 0) {
    other.Header()->refs.fetch_add(1, std::memory_order_relaxed);
    m_pchData = other.m_pchData;
    return;
  }
  // Locked (or the empty value): copy the whole text, embedded NULs included.
  const int n = other.GetLength();
  if (n > 0 && AllocBuffer(n)) Copy16(m_pchData, other.m_pchData, n);
}

// The hold moves along with the pointer, so the count stays as it is. A locked buffer stays locked
// and keeps its address.
CString::CString(CString&& other) noexcept : m_pchData(other.m_pchData) {
  other.m_pchData = EmptyData();
}

CString::~CString() {
  ReleaseData(m_pchData);
}

CString& CString::operator=(const CString& other) {
  // Covers self-assignment and two strings already sharing a block; neither needs a count change.
  if (m_pchData == other.m_pchData) return *this;
  // The empty value also has a negative count, but a string pointing at it is free to share the
  // source's block.
  const bool locked = !IsSharedEmpty() && Header()->refs.load(std::memory_order_relaxed) < 0;
  if (locked || other.Header()->refs.load(std::memory_order_relaxed) < 0) {
    AssignCopy(other.GetLength(), other.m_pchData);
    return *this;
  }
  // The new hold is taken before the old one is dropped.
  other.Header()->refs.fetch_add(1, std::memory_order_relaxed);
  ReleaseData(m_pchData);
  m_pchData = other.m_pchData;
  return *this;
}

CString& CString::operator=(const char16_t* text) {
  AssignCopy(JyxStrLen(text), text);
  return *this;
}

// The callers here are constructors and ConcatCopy, whose strings still point at the empty value,
// so overwriting the pointer leaks nothing.
bool CString::AllocBuffer(int n) {
  if (n < 0 || n > kMaxLength) return false;
  if (n == 0) {
    m_pchData = EmptyData();
    return true;
  }
  char16_t* data = AllocBlock(n);
  if (!data) return false;
  m_pchData = data;
  return true;
}

bool CString::AssignCopy(int n, const char16_t* src) {
  if (n < 0) return false;
  if (IsSharedEmpty() && n == 0) return true;
  const SHeader* header = Header();
  // A count of -1 passes too, so a locked buffer is rewritten in place while it is large enough.
  // If it is too small, the replacement block starts at count 1 and the lock is gone.
  const bool keep =
      !IsSharedEmpty() && header->refs.load(std::memory_order_relaxed) <= 1 && header->capacity >= n;
  if (keep) {
    Copy16(m_pchData, src, n);
    Header()->length = n;
    m_pchData[n] = 0;
    return true;
  }
  // src may point into the shared buffer, whose other holders may let it go
  // at any time once this string has: copy first, release after.
  char16_t* data = n > 0 ? AllocBlock(n) : EmptyData();
  if (!data) {
    Release();
    return false;
  }
  Copy16(data, src, n);
  ReleaseData(m_pchData);
  m_pchData = data;
  return true;
}

bool CString::CopyBeforeWrite() {
  // The acquire load pairs with the release in ReleaseData, so former holders are done with the
  // block before it is written. The empty value passes as well, so callers must keep from writing
  // to it.
  if (Header()->refs.load(std::memory_order_acquire) <= 1) return true;
  // The copy is sized by length, so spare capacity is lost.
  const int n = GetLength();
  char16_t* data = AllocBlock(n);
  if (!data) return false;
  Copy16(data, m_pchData, n + 1);
  ReleaseData(m_pchData);
  m_pchData = data;
  return true;
}

char16_t* CString::GetBuffer(int n) {
  if (n < 0) return nullptr;
  const SHeader* header = Header();
  if (!IsSharedEmpty() && header->refs.load(std::memory_order_acquire) <= 1 && header->capacity >= n)
    return m_pchData;
  const int length = header->length;
  char16_t* data = AllocBlock(n > length ? n : length);
  if (!data) return nullptr;
  Copy16(data, m_pchData, length + 1);
  // AllocBlock set length to the full capacity. For a 3-character text and GetBuffer(10), this
  // puts length back to 3 while capacity stays 10.
  HeaderOf(data)->length = length;
  ReleaseData(m_pchData);
  m_pchData = data;
  return data;
}

void CString::ReleaseBuffer(int n) {
  // CopyBeforeWrite succeeds on the empty value, so the second test is what prevents a write to
  // read-only memory.
  if (!CopyBeforeWrite() || IsSharedEmpty()) return;
  SHeader* header = Header();
  const int capacity = header->capacity;
  if (n == -1) {
    n = 0;
    while (n < capacity && m_pchData[n]) ++n;
  } else if (n < 0) {
    n = 0;
  } else if (n > capacity) {
    n = capacity;
  }
  header->length = n;
  m_pchData[n] = 0;
}

char16_t* CString::LockBuffer() {
  char16_t* data = GetBuffer(0);
  // GetBuffer(0) has just made this string the sole holder, so overwriting the count loses no
  // other hold.
  if (data) Header()->refs.store(-1, std::memory_order_relaxed);
  return data;
}

bool CString::Append(const char16_t* src, int n) {
  if (n < 0) return false;
  if (n == 0) return true;
  SHeader* header = Header();
  const int length = header->length;
  // Adding in 64 bits keeps the check itself from overflowing, and passing it means length + n
  // fits an int below.
  if (int64_t(length) + n > kMaxLength) return false;
  if (!IsSharedEmpty() && header->refs.load(std::memory_order_acquire) <= 1 &&
      length + n <= header->capacity) {
    Copy16(m_pchData + length, src, n);
    header->length = length + n;
    m_pchData[length + n] = 0;
    return true;
  }
  // The old buffer is released only after the copy, so src may lie in it.
  char16_t* data = AllocBlock(length + n);
  // Growth is exact, with no spare room, so an append beyond capacity copies the whole text again.
  if (!data) return false;
  Copy16(data, m_pchData, length);
  Copy16(data + length, src, n);
  ReleaseData(m_pchData);
  m_pchData = data;
  return true;
}

bool CString::Append(const char16_t* text) {
  return Append(text, JyxStrLen(text));
}

CString& CString::operator+=(const CString& other) {
  Append(other);
  return *this;
}

CString& CString::operator+=(const char16_t* text) {
  Append(text);
  return *this;
}

CString& CString::operator+=(char16_t c) {
  Append(&c, 1);
  return *this;
}

// Needs a string that still points at the empty value, which also remains the result when the
// total is 0, too large or cannot be allocated.
void CString::ConcatCopy(const char16_t* a, int na, const char16_t* b, int nb) {
  const int64_t total = int64_t(na) + nb;
  if (total == 0 || total > kMaxLength || !AllocBuffer(int(total))) return;
  Copy16(m_pchData, a, na);
  Copy16(m_pchData + na, b, nb);
}

CString operator+(const CString& a, const CString& b) {
  CString result;
  result.ConcatCopy(a.m_pchData, a.GetLength(), b.m_pchData, b.GetLength());
  return result;
}

CString operator+(const CString& a, const char16_t* b) {
  CString result;
  result.ConcatCopy(a.m_pchData, a.GetLength(), b, JyxStrLen(b));
  return result;
}

CString operator+(const char16_t* a, const CString& b) {
  CString result;
  result.ConcatCopy(a, JyxStrLen(a), b.m_pchData, b.GetLength());
  return result;
}

CString CString::Mid(int index, int count) const {
  const int length = GetLength();
  if (index < 0) index = 0;
  if (count < 0) count = 0;
  if (index >= length) return CString();
  // Comparing with length - index avoids the overflow index + count could hit: length 5, index 2
  // and a huge count give 3.
  if (count > length - index) count = length - index;
  return CString(m_pchData + index, count);
}

CString CString::Mid(int index) const {
  if (index < 0) index = 0;
  // An index past the end makes the count negative, which the other overload turns into an empty
  // result.
  return Mid(index, GetLength() - index);
}

CString CString::Left(int n) const {
  if (n < 0) return CString();
  return CString(m_pchData, n < GetLength() ? n : GetLength());
}

CString CString::Right(int n) const {
  const int length = GetLength();
  if (n < 0) n = 0;
  if (n > length) n = length;
  return CString(m_pchData + length - n, n);
}

int CString::Find(char16_t c) const {
  const int length = GetLength();
  for (int i = 0; i < length; ++i)
    if (m_pchData[i] == c) return i;
  return -1;
}

int CString::ReverseFind(char16_t c) const {
  for (int i = GetLength() - 1; i >= 0; --i)
    if (m_pchData[i] == c) return i;
  return -1;
}

int CString::Delete(int index, int count) {
  const int length = GetLength();
  if (index < 0) index = 0;
  if (count <= 0 || index >= length) return length;
  if (!CopyBeforeWrite()) return length;
  if (count > length - index) count = length - index;
  // The extra unit carries the NUL along. Deleting 2 at index 1 of "abcdef" moves 4 units, "def"
  // and its NUL, giving "adef".
  Copy16(m_pchData + index, m_pchData + index + count, length - index - count + 1);
  Header()->length = length - count;
  return length;
}

void CString::Empty() {
  if (GetLength() == 0) return;
  // The empty value has already returned above, so a negative count here means locked; clearing in
  // place keeps the pointer from LockBuffer valid.
  if (Header()->refs.load(std::memory_order_relaxed) < 0) {
    Header()->length = 0;
    m_pchData[0] = 0;
    return;
  }
  Release();
}

int CString::Compare(const char16_t* text) const {
  return JyxStrCmp(m_pchData, text);
}

int CString::CompareNoCase(const char16_t* text) const {
  return JyxStrICmp(m_pchData, text);
}

bool operator==(const CString& a, const CString& b) {
  const int n = a.GetLength();
  // Compares by stored length, so units after an embedded NUL count too.
  return n == b.GetLength() && std::memcmp(a.m_pchData, b.m_pchData, size_t(n) * 2) == 0;
}

bool operator==(const CString& a, const char16_t* b) {
  const int n = a.GetLength();
  // The n == 0 test keeps a null b from reaching memcmp.
  return n == JyxStrLen(b) && (n == 0 || std::memcmp(a.m_pchData, b, size_t(n) * 2) == 0);
}
