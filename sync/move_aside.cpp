/*
 * Moves a file to a numbered free name beside it, compares creation times with a tolerance, and
 * remembers per folder whether the volume keeps such times. File access goes through
 * IDesktopFiles.
 */
#include "sync/move_aside.h"

#include "foundation/path.h"

bool MoveFileAside(IDesktopFiles& files, const CString& path) {
  if (!files.Exists(path)) return false;
  CString name;
  CString extension;
  SplitFileExtension(path, name, extension);
  for (int i = 1; i <= 32767; ++i) {
    CString candidate;
    if (!candidate.Format(u"%s_%i%s", name.GetString(), i, extension.GetString())) return false;
    if (!files.Exists(candidate) && files.Move(path, candidate)) return true;
  }
  return false;
}

bool IsSameCreationTime(uint64_t a, uint64_t b) {
  // Subtracts the smaller from the larger, since an unsigned difference could wrap: 5 and 7 give
  // 2. A difference of exactly 20000000 still counts as equal.
  return (a > b ? a - b : b - a) <= kCreationTimeTolerance;
}

bool CDesktopTimeChecks::KeepsCreationTime(IDesktopFiles& files, const CString& folder) {
  {
    CJyxLockGuard guard(m_lock);
    for (const SAnswer& answer : m_answers) {
      if (answer.folder.CompareNoCase(folder) == 0) return answer.keeps;
    }
  }
  // The volume is asked outside the lock: it creates and deletes a file.
  SAnswer answer;
  answer.folder = folder;
  answer.keeps = files.KeepsCreationTime(folder);
  CJyxLockGuard guard(m_lock);
  // Threads that miss together may each add an answer for one folder; the search returns the
  // first.
  m_answers.push_back(answer);
  return answer.keeps;
}

void CDesktopTimeChecks::Forget() {
  CJyxLockGuard guard(m_lock);
  m_answers.clear();
}
