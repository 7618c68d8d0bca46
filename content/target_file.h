#pragma once
// CTargetFile: a file written beside its target under a temporary name and
// put in place with a replacing move only once everything was written, so
// that a failed or cancelled write never destroys the file that was there:
// extracted files, volume files, exports.
//
// The temporary file is created (or truncated) in the target's folder under
// the name given (for a bare file name, the current folder). Commit closes
// it and moves it over the target; Discard, a failed Commit and the
// destructor of an uncommitted file close and delete it, and the target
// stays as it was. One thread at a time.
//
// In a folder that the caller itself created for this run (freshFolder),
// neither a read-only leftover of the temporary file nor a read-only target
// can be there, so the attributes are neither cleared nor read: two system
// calls fewer per file, for extractions of many small files.

#include "archive/file_stream.h"
#include "foundation/string.h"

class CTargetFile {
 public:
  // Creates the temporary file tempName in the folder of target. IsOpen is
  // false when it could not be created.
  CTargetFile(const CString& target, const char16_t* tempName, bool freshFolder = false);
  // Discard unless committed.
  ~CTargetFile();
  CTargetFile(const CTargetFile&) = delete;
  CTargetFile& operator=(const CTargetFile&) = delete;

  bool IsOpen() const { return m_pFile && m_pFile->IsOpen(); }
  // The stream to write the new content to; valid until Commit or Discard.
  CJyxStream* GetStream() const { return m_pFile; }
  const CString& GetTempPath() const { return m_temp; }

  // Closes the temporary file and moves it over the target; a read-only
  // target is made writable for the move (and keeps its attributes when
  // the move fails). True when the new file is in place. False when the
  // close or the move failed: the temporary file is then deleted and the
  // target is untouched.
  bool Commit();
  // Closes and deletes the temporary file; the target is untouched.
  void Discard();

 private:
  CString m_target;
  CString m_temp;
  CFileStream* m_pFile = nullptr;
  bool m_bFreshFolder;
};
