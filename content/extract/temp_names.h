#pragma once
// CExtractTempNames: the temporary file names of one extraction run.
//
// Files and volume files are written under a fixed temporary name in the
// folder of their target (CTargetFile) and moved over it when complete. A
// device file or folder may carry that very name; once it is in place, the
// next file written to that folder would create its temporary file over it
// (or fail to, for a folder) and move it away. So the run notes every target
// it puts in place under a name of the temporary names' families, and in a
// folder holding such a target a file gets the first name of its family that
// no noted target there carries: the fixed name, then the fixed name with
// "_1", "_2", ... before its extension. Every other folder keeps the fixed
// name. Names compare without regard to case, as on Windows (on POSIX this
// can only pick another name where none was needed).
//
// A file of such a name that was there before the run is not known to it: it
// is taken for a leftover temporary file, as always.
//
// One thread at a time (the unpacker's).

#include "foundation/map.h"
#include "foundation/string.h"

// Extracted files are written under this name in their folder first.
inline constexpr const char16_t* kFileTempName = u"temp_5C1E0F7A2B9D4E63A8F0C4D2B7E91A35.tmp";

class CExtractTempNames {
 public:
  CExtractTempNames() = default;
  ~CExtractTempNames() { Reset(); }
  CExtractTempNames(const CExtractTempNames&) = delete;
  CExtractTempNames& operator=(const CExtractTempNames&) = delete;

  // Forgets every noted target: the start of a run.
  void Reset();
  // Notes folder\name as a target of this run when name belongs to a
  // temporary name's family (kFileTempName, kVolumeTempFileName); nothing
  // otherwise. False when it could not be noted (memory): the target must
  // then not be put in place.
  bool NoteTarget(const CString& folder, const CString& name);
  // The temporary name of family base (kFileTempName or kVolumeTempFileName)
  // for a file written to folder: base itself unless a noted target in
  // folder carries it, else another name of the family held in storage
  // (valid while storage is unchanged). Null when memory runs out.
  const char16_t* TempNameIn(const CString& folder, const char16_t* base, CString& storage) const;

 private:
  // Folded "folder\name" of the noted targets; null until the first one.
  CStringMap<CString, bool>* m_pNoted = nullptr;
};
