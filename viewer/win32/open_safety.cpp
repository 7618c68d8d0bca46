// The viewer's and the system's views of dangerous file types.

#include "viewer/win32/open_safety.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlwapi.h>

#include "foundation/sys/win32/wide.h"
#include "viewer/extract_plan.h"

namespace {

CDangerousTypeQuery g_query = nullptr;

bool AskTheSystem(const CString& extension) {
  return AssocIsDangerous(W(extension)) != FALSE;
}

}  // namespace

void SetDangerousTypeQuery(CDangerousTypeQuery query) {
  g_query = query;
}

bool IsDangerousToOpen(const CString& name) {
  if (IsProgramFileName(name)) return true;
  const CString extension = GetOpenedExtension(name);
  if (extension.IsEmpty()) return false;
  // A dot that memory could not be had for would ask about the wrong type:
  // the file is then taken for dangerous.
  const CString dotted = CString(u".") + extension;
  if (dotted.GetLength() != extension.GetLength() + 1) return true;
  return g_query ? g_query(dotted) : AskTheSystem(dotted);
}
