#include "archive/verifier.h"

bool CStorageFileVerifier::Verify(CStorageFile& archive) {
  if (!archive.IsOpen()) return true;
  CKeepaliveCallback callback;
  for (int i = 0; i < archive.GetStreamCount(); ++i)
    if (!archive.VerifyStream(i, &callback)) return false;
  return true;
}
