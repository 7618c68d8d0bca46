#pragma once
// CFileStream: a stream over a disk file created for writing (extracted
// files, exports). Bytes are gathered in a 1 MiB buffer taken from a
// process-wide pool and written to the file only in whole buffers (and the
// rest at close). A file stream is one segment and never filtered.
//
// Nothing is reported as written that did not reach the file: a failed
// write to the file fails the Write (or Flush) that caused it and, sticky,
// the stream's Close.

#include <cstdint>

#include "archive/stream.h"
#include "foundation/array.h"
#include "foundation/sys/file.h"
#include "foundation/sys/sync.h"

// The stream error for a file operation that failed with error: 14 when the
// system ran out of memory, 112 for a full disk, else otherwise.
uint32_t StreamErrorOfFileFailure(EJyxSysError error, uint32_t otherwise);

class CFileStream : public CJyxStream {
 public:
  // The buffers of all file streams: at most kKeepCount are kept while not
  // in use, so opening a file stream costs no allocation while one is free.
  // Thread-safe.
  class CBufferPool {
   public:
    static constexpr uint32_t kBufferSize = 0x100000;
    static constexpr int kKeepCount = 3;

    // The process-wide pool, made on first use, destroyed at process exit.
    static CBufferPool& Instance();

    // A pool of its own (the program uses Instance; separate pools serve
    // tests). Frees every buffer when destroyed, in use or not.
    CBufferPool() = default;
    ~CBufferPool();
    CBufferPool(const CBufferPool&) = delete;
    CBufferPool& operator=(const CBufferPool&) = delete;

    // A buffer of kBufferSize bytes (plus one spare byte) owned by the pool:
    // the first unused one, or a new one. Null when allocation fails.
    void* Acquire();
    // Gives back a buffer from Acquire. False (nothing changes) when it is
    // not among those in use. Then frees unused buffers beyond
    // max(kKeepCount, buffers in use).
    bool Release(void* buffer);

    uint32_t GetBufferSize() const { return kBufferSize; }
    // Buffers the pool holds (in use or not) / in use.
    int GetBufferCount();
    int GetInUseCount();

   private:
    // Frees the entries from index max(kKeepCount, in-use count) on; the
    // lock is held.
    void Trim();

    CJyxLock m_lock;
    int m_nInUse = 0;
    CJyxArray<void*> m_buffers;  // those in use first
  };

  // Creates (or truncates) the file for writing, others may read it. A null
  // or empty name, or a file that cannot be created, gives a closed stream
  // (IsOpen false) whose every operation fails; error 14 when the system
  // had no memory to create it. A stream that got no buffer
  // from the pool is open but fails every write with error 14.
  explicit CFileStream(const char16_t* fileName);
  // Close (its result is lost: call Close first to learn it).
  ~CFileStream() override;

  // Adds size bytes to the buffer, writing it to the file each time it is
  // full. *done = size on success. False when closed, without a buffer
  // (error 14), or when writing to the file fails (error 112 for a full
  // disk, 14 when the system had no memory, else 29; the bytes of the failed buffer are dropped and *done
  // counts only what was accepted before).
  bool Write(const void* data, uint32_t size, uint32_t* done) override;
  // A file stream opened for writing fails every read.
  bool Read(void* data, uint32_t size, uint32_t* done) override;
  // True when closed; false while bytes are buffered; else whether the file
  // position has reached the file size.
  bool IsEOF() override;
  // Flush, give the buffer back, close the file. True only when every byte
  // ever accepted reached the file and the system closed it cleanly.
  bool CloseRaw() override;

  // Writes the buffered bytes to the file. True when there is nothing to
  // write or all of it was written; the buffer is empty afterwards either
  // way. False when closed, without a buffer (error 14), or on a failed
  // write (error as for Write).
  bool Flush();

  bool IsOpen() const { return m_file.IsOpen(); }

 private:
  enum class EMode { None, Writing };

  EMode m_mode = EMode::None;
  CJyxFile m_file;
  uint32_t m_dwBufferSize = 0;
  uint32_t m_dwBufferFill = 0;
  uint8_t* m_pBuffer = nullptr;
  bool m_bWriteFailed = false;  // sticky: some accepted byte was lost
};
