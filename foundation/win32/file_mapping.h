#pragma once
// CFileMapping: a read-only view of a whole file, unmapped by the destructor.

#include <windows.h>

#include <cstdint>

class CFileMapping {
 public:
  CFileMapping() = default;
  // Close.
  virtual ~CFileMapping();
  CFileMapping(const CFileMapping&) = delete;
  CFileMapping& operator=(const CFileMapping&) = delete;

  // Closes what is held, then maps the whole file at path for reading
  // (others may read it too). False, with everything closed again, for a null
  // or empty path, a missing or unreadable file, an empty file (which cannot
  // be mapped), a file larger than kMaxSize, or a failed mapping.
  bool Open(const wchar_t* path);
  // Unmaps the view and closes the handles, each only when held.
  void Close();

  // The mapped bytes, null while closed; valid until Close.
  const uint8_t* GetData() const { return view; }
  // The file's size in bytes, 0 while closed.
  uint32_t GetSize() const { return size; }
  bool IsOpen() const { return view != nullptr; }

  // Largest file mapped: sizes are 32-bit, and a 32-bit process could not
  // map more than its address space anyway.
  static constexpr uint64_t kMaxSize = sizeof(void*) >= 8 ? 0xFFFFFFFFull : 0x7FFFFFFFull;

 private:
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;
  const uint8_t* view = nullptr;
  uint32_t size = 0;
};
