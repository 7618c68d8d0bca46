/*
 * Runs VerifyStream over an open archive's streams in index order, stopping at the first failure.
 */
#include "archive/verifier.h"

bool CStorageFileVerifier::Verify(CStorageFile& archive, CStorageFile::IVerifyCallback* callback) {
  if (!archive.IsOpen()) return true;
  CKeepaliveCallback keepalive;
  if (!callback) callback = &keepalive;
  for (int i = 0; i < archive.GetStreamCount(); ++i)
    if (!archive.VerifyStream(i, callback)) return false;
  return true;
}
