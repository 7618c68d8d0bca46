#pragma once
// CVolumeStreamCursor: one volume stream kept open while the positions read
// from it grow, as the item index lists records in stream order; a position
// behind the stream's reopens it from its start. A move forward passes whole
// segments by their checkpoints, so a position in a later segment is reached
// even after a read in a damaged one failed (one in the same segment past
// the damage fails at once, without decoding it again).

#include <cstdint>

class CJyxStream;
class IStreamProgressCallback;
class CStorageFile;
class CStorageStream;

class CVolumeStreamCursor {
 public:
  // archive must outlive the cursor. progress (may be null; not owned) is
  // told how every move forward goes and may stop it (CJyxStream::Skip).
  explicit CVolumeStreamCursor(CStorageFile& archive, IStreamProgressCallback* progress = nullptr)
      : m_archive(archive), m_pProgress(progress) {}
  // Close.
  ~CVolumeStreamCursor();
  CVolumeStreamCursor(const CVolumeStreamCursor&) = delete;
  CVolumeStreamCursor& operator=(const CVolumeStreamCursor&) = delete;

  // The volume stream id (CUnpacker::OpenVolumeStream), moved forward to
  // position; reopened from its start when the position lies behind, or for
  // another id. Null when it cannot be opened or reached, or the progress
  // callback stopped the move (IsOpen then tells whether the stream was
  // opened and only the position not reached). The stream stays the
  // cursor's.
  CJyxStream* At(uint32_t id, uint32_t position);
  // Whether a stream is open.
  bool IsOpen() const { return m_pStream != nullptr; }
  // After an At that gave null: whether memory ran out (the stream could
  // not be opened for it, or its reading failed with the sticky error 14).
  bool RanOutOfMemory() const;
  // Closes the open stream, if any.
  void Close();

 private:
  CStorageFile& m_archive;
  IStreamProgressCallback* m_pProgress;
  CStorageStream* m_pStream = nullptr;
  uint32_t m_id = 0;
};
