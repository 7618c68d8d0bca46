// Registry key holder: opening, typed reads with growing buffers, writes.

#include "foundation/win32/reg_key.h"

#include <algorithm>
#include <cstring>

#include "foundation/sys/win32/wide.h"

namespace {

// Holds one registry key and reads or writes its values. Opening, creating, writing and flushing
// store the system's result in lastResult; the read methods leave it alone. Strings are read in
// two calls, size first and then data, while binary values and subkey names are read in loops that
// enlarge the buffer until the result fits. The string and DWORD writers all end in SetBinary.
constexpr REGSAM kReadAccess = KEY_READ;
constexpr REGSAM kWriteAccess = KEY_READ | KEY_WRITE;
// Registry key names hold at most 255 characters; the loop stops well above.
constexpr DWORD kMaxKeyNameChars = 32767;

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The next buffer size after a read that did not fit: past the reported
// length, and by half again when the read filled the buffer exactly.
DWORD GrowBinarySize(DWORD tried, DWORD reported) {
  // Computed in 64 bits so that neither the + 1 nor the * 3 wraps. Tried 100 and reported 400
  // gives 401; tried 100 and reported 100 gives 150. For tried 1 and reported 1 the half again is
  // still 1, so the maximum with 2 keeps the buffer growing.
  const uint64_t past = uint64_t(reported) + 1;
  const uint64_t grown = reported == tried ? uint64_t(tried) * 3 / 2 : past;
  return DWORD(std::min<uint64_t>(std::max(past, grown), 0xFFFFFFFFull));
}

}  // namespace

CJyxRegKey::~CJyxRegKey() {
  Close();
}

void CJyxRegKey::Close() {
  if (!key) return;
  // The flush needs the handle, so it comes before RegCloseKey.
  if (flushOnClose) RegFlushKey(key);
  RegCloseKey(key);
  key = nullptr;
}

bool CJyxRegKey::Flush() const {
  lastResult = key ? RegFlushKey(key) : ERROR_INVALID_HANDLE;
  return lastResult == ERROR_SUCCESS;
}

bool CJyxRegKey::OpenWithAccess(HKEY root, const wchar_t* subkey, REGSAM access) {
  // The old key goes first, so a failed open leaves the object closed and not still on the
  // previous key.
  Close();
  HKEY opened = nullptr;
  lastResult = RegOpenKeyExW(root, subkey, 0, access, &opened);
  if (lastResult != ERROR_SUCCESS) return false;
  key = opened;
  return true;
}

bool CJyxRegKey::Open(HKEY root, const wchar_t* subkey) {
  return OpenWithAccess(root, subkey, kReadAccess);
}

bool CJyxRegKey::OpenForWriting(HKEY root, const wchar_t* subkey) {
  return OpenWithAccess(root, subkey, kWriteAccess);
}

bool CJyxRegKey::Create(HKEY root, const wchar_t* subkey) {
  Close();
  HKEY created = nullptr;
  lastResult = RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, kWriteAccess, nullptr, &created,
                               nullptr);
  if (lastResult != ERROR_SUCCESS) return false;
  key = created;
  return true;
}

bool CJyxRegKey::QueryString(const wchar_t* name, CString& out) const {
  out.Empty();
  if (!key) return false;
  DWORD type = 0;
  DWORD bytes = 0;
  // A null data pointer asks for type and size only, so a value of another type is refused before
  // any buffer is made.
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || !IsStringType(type))
    return false;
  if (bytes < sizeof(wchar_t)) return true;
  // Room for every byte the value holds (an odd count rounds up) and a NUL
  // of our own, since the stored text need not end with one.
  const DWORD chars = (bytes + 1) / 2;
  // Keeps the count within what a CString holds before it is cast to int.
  if (chars > DWORD(CString::kMaxLength)) return false;
  char16_t* buffer = out.GetBuffer(int(chars));
  if (!buffer) return false;
  DWORD read = chars * sizeof(wchar_t);
  // The value may change between the two calls. One that grew no longer fits and fails with
  // ERROR_MORE_DATA, and the type is checked again below.
  const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &read);
  if (rc != ERROR_SUCCESS || !IsStringType(type)) {
    out.ReleaseBuffer(0);
    out.Empty();
    return false;
  }
  // read now counts the bytes stored. Six bytes without a NUL give chars 3 and the NUL at index 3;
  // seven bytes give chars 4 and the NUL again at 3, dropping the odd byte.
  buffer[std::min<DWORD>(read / 2, chars)] = 0;
  // -1 measures the text up to its first NUL, which cuts a REG_MULTI_SZ after its first string.
  out.ReleaseBuffer(-1);
  return true;
}

CString CJyxRegKey::GetString(const wchar_t* name) const {
  CString text;
  QueryString(name, text);
  return text;
}

bool CJyxRegKey::GetDword(const wchar_t* name, DWORD& out) const {
  out = 0;
  if (!key) return false;
  DWORD type = 0;
  DWORD value = 0;
  DWORD bytes = sizeof(value);
  // Read into a local, so out stays 0 on failure. A value longer than 4 bytes fails here, a
  // shorter one at the size check.
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS)
    return false;
  if (type != REG_DWORD || bytes != sizeof(value)) return false;
  out = value;
  return true;
}

bool CJyxRegKey::GetFileTime(const wchar_t* name, FILETIME* out) const {
  if (!out) return false;
  CJyxBinaryBuffer buffer;
  DWORD type = 0;
  if (!GetBinary(name, buffer, type) || type != REG_BINARY || buffer.size != sizeof(FILETIME)) return false;
  std::memcpy(out, buffer.data, sizeof(FILETIME));
  return true;
}

bool CJyxRegKey::GetBinary(const wchar_t* name, CJyxBinaryBuffer& out, DWORD& type) const {
  type = 0;
  if (!key) {
    out.Free();
    return false;
  }
  DWORD bytes = 0;
  if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return false;
  return ReadBinary(name, out, type, bytes);
}

bool CJyxRegKey::ReadBinary(const wchar_t* name, CJyxBinaryBuffer& out, DWORD& type, DWORD guess) const {
  type = 0;
  if (!out.SetSize(0) || !key) return false;
  // The extra byte lets a value of exactly guess bytes pass the reported < tried test at once; the
  // largest DWORD is kept as it is, since adding 1 would wrap to 0.
  DWORD tried = guess == 0xFFFFFFFFu ? guess : guess + 1;
  for (;;) {
    if (!out.SetSize(tried)) return false;
    DWORD reported = tried;
    const LONG rc = RegQueryValueExW(key, name, nullptr, &type, out.data, &reported);
    // Only a read that leaves room to spare is accepted. With guess 0 and an 8-byte value, the
    // first try has 1 byte and reports 8, the second has 9 and succeeds.
    if (rc == ERROR_SUCCESS && reported < tried) {
      out.SetSize(reported);
      return true;
    }
    // Gives up on real errors, on a reported size that gives no reason to grow, and once the size
    // cannot grow further.
    if ((rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) || reported < tried || tried == 0xFFFFFFFFu) {
      out.SetSize(0);
      type = 0;
      return false;
    }
    tried = GrowBinarySize(tried, reported);
  }
}

bool CJyxRegKey::EnumSubKey(DWORD index, CString& name, DWORD guess) const {
  name.Empty();
  if (!key) return false;
  DWORD chars = std::clamp<DWORD>(guess, 1, kMaxKeyNameChars);
  for (;;) {
    char16_t* buffer = name.GetBuffer(int(chars));
    if (!buffer) return false;
    // RegEnumKeyExW takes the size with the NUL and returns the length without it, hence the + 1
    // here and none at ReleaseBuffer.
    DWORD length = chars + 1;
    const LONG rc = RegEnumKeyExW(key, index, W(buffer), &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_SUCCESS) {
      name.ReleaseBuffer(int(std::min(length, chars)));
      return true;
    }
    name.ReleaseBuffer(0);
    name.Empty();
    // The end of the list (ERROR_NO_MORE_ITEMS) also leaves here.
    if (rc != ERROR_MORE_DATA || chars >= kMaxKeyNameChars) return false;
    // The + 1 makes even a size of 1 grow: 1, 2, 4, 7, 11.
    chars = std::min<DWORD>(chars * 3 / 2 + 1, kMaxKeyNameChars);
  }
}

bool CJyxRegKey::SetString(const wchar_t* name, const wchar_t* value) const {
  const wchar_t* text = value ? value : L"";
  // The stored size includes the NUL: "abc" takes 8 bytes.
  const DWORD bytes = DWORD((wcslen(text) + 1) * sizeof(wchar_t));
  return SetBinary(name, text, bytes, REG_SZ);
}

bool CJyxRegKey::SetDword(const wchar_t* name, DWORD value) const {
  return SetBinary(name, &value, sizeof(value), REG_DWORD);
}

bool CJyxRegKey::SetBinary(const wchar_t* name, const void* data, DWORD size, DWORD type) const {
  lastResult = key ? RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size) : ERROR_INVALID_HANDLE;
  return lastResult == ERROR_SUCCESS;
}
