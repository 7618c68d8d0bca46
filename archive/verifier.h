#pragma once
// CStorageFileVerifier: checks the CRC of every stream of an opened archive
// before its content is trusted.

#include <cstdint>

#include "archive/storage_file.h"

class CStorageFileVerifier {
 public:
  // The progress callback of the check: it never stops it.
  class CKeepaliveCallback : public CStorageFile::IVerifyCallback {
   public:
    bool OnVerifyProgress(uint32_t, uint32_t, uint32_t) override { return true; }
  };

  // VerifyStream of every row in table order; the first failure (or the
  // callback answering false) stops the check and gives false. Without a
  // callback the check is not stopped. True with no archive open (nothing
  // to check).
  static bool Verify(CStorageFile& archive, CStorageFile::IVerifyCallback* callback = nullptr);
};
