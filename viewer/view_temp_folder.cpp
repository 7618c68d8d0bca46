// The per-process folder of viewed files.

#include "viewer/view_temp_folder.h"

#include <vector>

#include "foundation/path.h"
#include "foundation/sys/file.h"

CString MakeViewTempFolderPath(const CString& systemTemp, uint32_t processId) {
  if (systemTemp.IsEmpty()) return CString();
  CString name;
  name.Format(u"temp_167A4487CF41403693B393D6F2CA68DF_%08X", processId);
  return AddBackslash(systemTemp.GetString()) + name;
}

void DeleteViewTempFolder(const CString& folder) {
  if (folder.IsEmpty() || !JyxIsFolder(folder.GetString())) return;
  std::vector<SJyxFolderEntry> entries;
  if (JyxListFolder(folder.GetString(), entries)) {
    const CString prefix = AddBackslash(folder.GetString());
    for (const SJyxFolderEntry& entry : entries) {
      if (entry.isFolder) continue;
      const CString file = prefix + entry.name.c_str();
      JyxSetFileAttributes(file.GetString(), kJyxAttrNormal);
      JyxDeleteFile(file.GetString());
    }
  }
  JyxRemoveFolder(folder.GetString());
}
