#pragma once
// The window-free decisions of the viewer's extraction and export flows:
// where an extracted path lands on disk, which registry key a "\REG:" folder
// names, what Extract All writes, and the filter lists of the file dialogs.
//
// Paths inside a backup are outside input: a name taken from one becomes a
// file name on disk only after the checks of the extraction engine
// (content/safe_path.h), so no flow writes outside the folder it was given.

#include <cstdint>

#include "content/extract/unpacker.h"
#include "content/registry/reg_tree.h"
#include "foundation/array.h"
#include "foundation/string.h"

// The target on disk of extracting source (a path inside the backup that
// begins with a backslash) into folder: the files root "\" is extracted into
// folder itself; any other source becomes an entry of its own name (the part
// after its last backslash) in folder. False, and target empty, when folder
// is empty, source does not begin with a backslash, or its name is no safe
// path component (IsSafePathComponent: empty, ".", "..", ":", a device
// name...).
bool MakeExtractTarget(const CString& source, const CString& folder, CString& target);

// The target of viewing the file source through viewFolder: as
// MakeExtractTarget, but the files root is refused (only a file is viewed).
bool MakeViewTarget(const CString& source, const CString& viewFolder, CString& target);

// The extension name is opened by: the part after its last dot once
// trailing dots and blanks are dropped, as Windows drops them ("a.exe. "
// opens as "a.exe"); empty without a dot.
CString GetOpenedExtension(const CString& name);

// Whether opening name (a file name from a backup) with its registered
// program would run code: program, installer and patch, shortcut and link,
// script, registry, help and Java types (exe, com, bat, cmd, scr, pif, msi,
// msp, msc, lnk, url, scf, application, appref-ms, vbs, vbe, vb, js, jse,
// wsf, wsh, ws, wsc, sct, shs, shb, ps1, psm1, hta, cpl, gadget, reg, chm,
// hlp, jar), compared without regard to case. Such a file is opened only
// after the user agreed. The Win32 shell also asks the system
// (viewer/win32/open_safety.h).
bool IsProgramFileName(const CString& name);

// Replaces orders by the one order {source, target}. False (orders empty)
// when the array cannot grow.
bool MakeSingleOrder(const CString& source, const CString& target, CUnpacker::CExtractOrders& orders);

// The registry key that a registry folder path names: path must begin with
// "\REG:" (any case); key is the rest without one backslash that follows
// ("\REG:" gives the empty key, the whole tree; "\REG:\HKEY_USERS\S-1" gives
// "HKEY_USERS\S-1"). False, and key empty, for any other path.
bool GetRegistryKeyOfPath(const CString& path, CString& key);

// The registry files of Extract All, in the order they are written.
struct SHiveFile {
  const char16_t* key;       // root key name in the registry tree
  const char16_t* fileName;  // file in the chosen folder
};
inline constexpr int kHiveFileCount = 4;
inline constexpr SHiveFile kHiveFiles[kHiveFileCount] = {
    {u"HKEY_CLASSES_ROOT", u"hkcr.reg"},
    {u"HKEY_CURRENT_USER", u"hkcu.reg"},
    {u"HKEY_LOCAL_MACHINE", u"hklm.reg"},
    {u"HKEY_USERS", u"hku.reg"},
};

// One job of Extract All: the files ("\" into the folder itself) or one
// registry hive into its file.
struct SExtractAllStep {
  bool files = false;
  CString keyPath;  // hive steps: the root key name
  CString target;   // files: the folder; hives: the .reg file
};
using CExtractAllPlan = CJyxObjArray<SExtractAllStep>;

// The jobs of Extract All into folder: the files when withFiles, then a .reg
// file for each hive that registry (null: none) holds. A hive the backup
// does not hold gets no step, so it makes no file and no error. False (plan
// empty) when folder is empty or the array cannot grow.
bool MakeExtractAllPlan(const CString& folder, bool withFiles, const CRegTree* registry,
                        CExtractAllPlan& plan);

// Copies the non-null entries of from into to (emptied first), in order; the
// entries stay owned by from's owner. False when to cannot grow (it is left
// empty then).
template <typename T>
bool CollectNonNull(const CJyxArray<T*>& from, CJyxArray<T*>& to) {
  to.RemoveAll();
  for (int i = 0; i < from.count; ++i) {
    if (!from.data[i]) continue;
    if (to.Add(from.data[i]) < 0) {
      to.RemoveAll();
      return false;
    }
  }
  return true;
}
