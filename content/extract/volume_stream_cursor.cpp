#include "content/extract/volume_stream_cursor.h"

#include "archive/storage_file.h"
#include "archive/storage_stream.h"
#include "content/extract/unpacker.h"

CVolumeStreamCursor::~CVolumeStreamCursor() {
  Close();
}

CJyxStream* CVolumeStreamCursor::At(uint32_t id, uint32_t position) {
  if (!m_pStream || m_id != id || m_pStream->GetPosition() > position) {
    Close();
    m_pStream = CUnpacker::OpenVolumeStream(m_archive, id);
    m_id = id;
    if (!m_pStream) return nullptr;
  }
  if (!m_pStream->Skip(position - m_pStream->GetPosition(), m_pProgress)) return nullptr;
  return m_pStream;
}

bool CVolumeStreamCursor::RanOutOfMemory() const {
  return m_pStream ? m_pStream->GetLastError() == kStreamErrorOutOfMemory
                   : m_archive.IsLastFailureOutOfMemory();
}

void CVolumeStreamCursor::Close() {
  m_archive.CloseStream(m_pStream);
  m_pStream = nullptr;
  m_id = 0;
}
