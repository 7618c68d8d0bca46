// The per-process folder of viewed files.

#include "viewer/view_temp_folder.h"

#include <vector>

#include "foundation/path.h"
#include "foundation/sys/file.h"

namespace {

// Names, recognises and removes per-process temporary folders, whose names are a fixed prefix plus
// the process id as eight hex digits. MakeViewTempFolderPath writes that form and
// ParseViewTempFolderName reads it back. DeleteStaleViewTempFolders uses the parsed id to ask its
// predicate whether the owner still runs, and passes the folders of ended processes to
// DeleteViewTempFolder.
constexpr char16_t kViewFolderPrefix[] = u"temp_167A4487CF41403693B393D6F2CA68DF_";
// Less one for the terminating zero that sizeof counts.
constexpr int kViewFolderPrefixLength = int(sizeof(kViewFolderPrefix) / sizeof(char16_t)) - 1;
constexpr int kProcessIdDigits = 8;

int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

bool ParseViewTempFolderName(const CString& name, uint32_t* processId) {
  // The exact length leaves eight digits, so the id fits 32 bits: 0000001F gives 1 * 16 + 15 = 31.
  if (name.GetLength() != kViewFolderPrefixLength + kProcessIdDigits) return false;
  if (name.Left(kViewFolderPrefixLength) != CString(kViewFolderPrefix)) return false;
  uint32_t id = 0;
  for (int i = kViewFolderPrefixLength; i < name.GetLength(); ++i) {
    const int digit = HexDigitValue(name[i]);
    if (digit < 0) return false;
    id = id * 16 + uint32_t(digit);
  }
  // Written only on success; callers may pass null to test the name alone.
  if (processId) *processId = id;
  return true;
}

void DeleteStaleViewTempFolders(const CString& systemTemp, ProcessRunningPredicate isRunning) {
  if (systemTemp.IsEmpty() || !isRunning) return;
  std::vector<SJyxFolderEntry> entries;
  if (!JyxListFolder(systemTemp.GetString(), entries)) return;
  const CString prefix = AddBackslash(systemTemp.GetString());
  for (const SJyxFolderEntry& entry : entries) {
    uint32_t processId = 0;
    if (!entry.isFolder || !ParseViewTempFolderName(CString(entry.name.c_str()), &processId)) continue;
    if (!isRunning(processId)) DeleteViewTempFolder(prefix + entry.name.c_str());
  }
}

CString MakeViewTempFolderPath(const CString& systemTemp, uint32_t processId) {
  if (systemTemp.IsEmpty()) return CString();
  CString name;
  // Must repeat kViewFolderPrefix exactly, or the parser would no longer recognise these folders.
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
      // Windows refuses to delete a read-only file, so the attributes are reset first.
      JyxSetFileAttributes(file.GetString(), kJyxAttrNormal);
      JyxDeleteFile(file.GetString());
    }
  }
  JyxRemoveFolder(folder.GetString());
}
