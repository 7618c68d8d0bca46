#pragma once
// CJyxRegKey: one open registry key, closed by the destructor.
//
// Keys are opened with the access the holder needs: Open asks for read
// access only, so values that a standard user may read (HKEY_LOCAL_MACHINE
// settings) stay readable; OpenForWriting and Create ask for read and write
// access. Every method that opens a key closes a held one first. Reads
// through a closed object fail.

#include <windows.h>

#include "foundation/binary_buffer.h"
#include "foundation/string.h"

class CJyxRegKey {
 public:
  // flushOnClose: RegFlushKey before closing (for holders that write).
  explicit CJyxRegKey(bool flushOnClose = false) : flushOnClose(flushOnClose) {}
  // Closes the key (flushing first when asked).
  virtual ~CJyxRegKey();
  CJyxRegKey(const CJyxRegKey&) = delete;
  CJyxRegKey& operator=(const CJyxRegKey&) = delete;

  // Opens root\subkey for reading. False (nothing held) when it cannot.
  bool Open(HKEY root, const wchar_t* subkey);
  // Opens an existing root\subkey for reading and writing.
  bool OpenForWriting(HKEY root, const wchar_t* subkey);
  // Opens root\subkey for reading and writing, creating it (and missing
  // keys above it) when needed; non-volatile.
  bool Create(HKEY root, const wchar_t* subkey);
  // Flushes when asked, closes, and forgets the key; nothing when closed.
  void Close();
  // Writes the held key's changes to the disk now (RegFlushKey); false when
  // no key is held or the flush fails.
  bool Flush() const;

  bool IsOpen() const { return key != nullptr; }
  // The held key for RegSetValueExW and friends; null while closed. Owned
  // by this object.
  HKEY GetHandle() const { return key; }

  // A REG_SZ, REG_EXPAND_SZ (unexpanded) or REG_MULTI_SZ (first string)
  // value up to its first NUL; a text stored without NUL is read whole. out
  // is emptied first. False when no key is held, the value is missing, of
  // another type, or cannot be read; out is then empty. A value under 2
  // bytes gives true and an empty text.
  bool QueryString(const wchar_t* name, CString& out) const;
  // QueryString, empty when it fails.
  CString GetString(const wchar_t* name) const;
  // A REG_DWORD value of exactly 4 bytes. out = 0 first; false otherwise.
  bool GetDword(const wchar_t* name, DWORD& out) const;
  // A REG_BINARY value of exactly 8 bytes as a FILETIME. False for a null
  // out (untouched) and otherwise leaves out untouched on failure.
  bool GetFileTime(const wchar_t* name, FILETIME* out) const;
  // The value's bytes and type. With no key held the buffer's block is freed
  // and type = 0. Otherwise asks the value's size and reads it with
  // ReadBinary. False when the value is missing or unreadable.
  bool GetBinary(const wchar_t* name, CJyxBinaryBuffer& out, DWORD& type) const;
  // Reads the value into out (size = its byte count) and its type, starting
  // with a buffer of guess + 1 bytes and growing past the value's size when
  // that is too small, so any guess (0 included) ends. type = 0 and out.size
  // = 0 first. False when no key is held, the read fails, or memory runs out
  // (out keeps its block).
  bool ReadBinary(const wchar_t* name, CJyxBinaryBuffer& out, DWORD& type, DWORD guess) const;
  // The name of the subkey at index, growing the buffer from guess
  // characters as needed. False, with name empty, at the end of the list, on
  // any other error and when no key is held.
  bool EnumSubKey(DWORD index, CString& name, DWORD guess) const;

  // Writes a REG_SZ value (with its NUL) / a REG_DWORD / bytes of the given
  // type. False when no key is held or the write fails.
  bool SetString(const wchar_t* name, const wchar_t* value) const;
  bool SetDword(const wchar_t* name, DWORD value) const;
  bool SetBinary(const wchar_t* name, const void* data, DWORD size, DWORD type = REG_BINARY) const;
  // The system's result of the last open, create, write or flush:
  // ERROR_SUCCESS, or why it failed (ERROR_INVALID_HANDLE when no key was
  // held), for telling the user.
  LONG GetLastResult() const { return lastResult; }

 private:
  bool OpenWithAccess(HKEY root, const wchar_t* subkey, REGSAM access);

  HKEY key = nullptr;
  bool flushOnClose;
  mutable LONG lastResult = ERROR_SUCCESS;
};
