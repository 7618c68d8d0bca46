#pragma once
// The error codes of the OS layer. Every call of foundation/sys that can fail
// returns a bool and, where asked, says why with one of these. Only the cases
// that callers act on are told apart; everything else is Other.

enum class EJyxSysError : int {
  Ok = 0,
  NotFound,      // no such file or folder, or a folder on the way is missing
  AccessDenied,  // permissions, a read-only file, or a file in use
  Exists,        // the target exists and the call does not replace it
  DiskFull,      // no space left, or a short write
  OutOfMemory,   // the system had no memory (or no resources) for the call
  Other,         // anything else, including a path that cannot be converted
};

// Stores code through an optional out pointer; the one way sys calls report.
inline void JyxSetSysError(EJyxSysError* out, EJyxSysError code) {
  if (out) *out = code;
}
