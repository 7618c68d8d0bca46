#pragma once
// CVolumeStreamCursor: one volume stream kept open while the positions read
// from it grow, as the item index lists records in stream order; a position
// behind the stream's reopens it from its start.

#include <cstdint>

class CJyxStream;
class CStorageFile;
class CStorageStream;

class CVolumeStreamCursor {
 public:
  // archive must outlive the cursor.
  explicit CVolumeStreamCursor(CStorageFile& archive) : m_archive(archive) {}
  // Close.
  ~CVolumeStreamCursor();
  CVolumeStreamCursor(const CVolumeStreamCursor&) = delete;
  CVolumeStreamCursor& operator=(const CVolumeStreamCursor&) = delete;

  // The volume stream id (CUnpacker::OpenVolumeStream), moved forward to
  // position; reopened from its start when the position lies behind, or for
  // another id. Null when it cannot be opened or reached. The stream stays
  // the cursor's.
  CJyxStream* At(uint32_t id, uint32_t position);
  // Closes the open stream, if any.
  void Close();

 private:
  CStorageFile& m_archive;
  CStorageStream* m_pStream = nullptr;
  uint32_t m_id = 0;
};
