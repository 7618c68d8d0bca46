// The window-free decisions of the extraction and export flows.

#include "viewer/extract_plan.h"

#include "content/safe_path.h"
#include "foundation/path.h"
#include "foundation/wstr.h"

namespace {

constexpr char16_t kRegistryPrefix[] = u"\\REG:";
constexpr int kRegistryPrefixLength = 5;

bool IsFilesRoot(const CString& source) {
  return source.GetLength() == 1 && source[0] == u'\\';
}

}  // namespace

bool MakeExtractTarget(const CString& source, const CString& folder, CString& target) {
  target.Empty();
  if (folder.IsEmpty() || source.IsEmpty() || source[0] != u'\\') return false;
  if (IsFilesRoot(source)) {
    target = folder;
    return !target.IsEmpty();
  }
  CString parent;
  CString name;
  SplitPath(source, parent, name);
  // The same rules as for every name the extraction engine writes below its
  // order's target: one checked component, confirmed to stay in folder.
  return JoinSafeTargetPath(folder, name, target);
}

bool MakeViewTarget(const CString& source, const CString& viewFolder, CString& target) {
  target.Empty();
  if (IsFilesRoot(source)) return false;
  return MakeExtractTarget(source, viewFolder, target);
}

CString GetOpenedExtension(const CString& name) {
  // Windows drops trailing dots and blanks from a file name, so "a.exe. "
  // is written and run as "a.exe".
  int length = name.GetLength();
  while (length > 0 && (name[length - 1] == u'.' || name[length - 1] == u' ')) --length;
  const CString trimmed = name.Left(length);
  const int dot = trimmed.ReverseFind(u'.');
  return dot < 0 ? CString() : trimmed.Mid(dot + 1);
}

bool IsProgramFileName(const CString& name) {
  // What the shell runs, installs, merges or hands to a script host, and
  // what shows pages or applets that can run code.
  static const char16_t* const kProgramExtensions[] = {
      u"exe", u"com", u"bat", u"cmd", u"scr", u"pif",         u"msi",       u"msp",    u"msc",
      u"lnk", u"url", u"scf", u"vbs", u"vbe", u"vb",          u"js",        u"jse",    u"wsf",
      u"wsh", u"ws",  u"wsc", u"sct", u"shs", u"shb",         u"ps1",       u"psm1",   u"hta",
      u"cpl", u"reg", u"chm", u"hlp", u"jar", u"application", u"appref-ms", u"gadget",
  };
  const CString extension = GetOpenedExtension(name);
  if (extension.IsEmpty()) return false;
  for (const char16_t* known : kProgramExtensions)
    if (extension.CompareNoCase(known) == 0) return true;
  return false;
}

bool MakeSingleOrder(const CString& source, const CString& target, CUnpacker::CExtractOrders& orders) {
  orders.RemoveAll();
  CUnpacker::SExtractFileInfo order;
  order.source = source;
  order.target = target;
  if (order.source != source || order.target != target || orders.Add(order) < 0) {
    orders.RemoveAll();
    return false;
  }
  return true;
}

bool GetRegistryKeyOfPath(const CString& path, CString& key) {
  key.Empty();
  if (path.GetLength() < kRegistryPrefixLength ||
      JyxStrNICmp(path, kRegistryPrefix, kRegistryPrefixLength) != 0)
    return false;
  int start = kRegistryPrefixLength;
  if (start < path.GetLength() && path[start] == u'\\') ++start;
  key = path.Mid(start);
  return true;
}

bool MakeExtractAllPlan(const CString& folder, bool withFiles, const CRegTree* registry,
                        CExtractAllPlan& plan) {
  plan.RemoveAll();
  if (folder.IsEmpty()) return false;
  SExtractAllStep step;
  if (withFiles) {
    step.files = true;
    step.target = folder;
    if (plan.Add(step) < 0) return false;
  }
  if (!registry) return true;
  const CString base = AddBackslash(folder);
  step.files = false;
  for (const SHiveFile& hive : kHiveFiles) {
    // Only the hives the backup holds: the export of a missing key would
    // leave an empty file and count as a failure.
    if (!registry->GetRoot().FindPath(CString(hive.key))) continue;
    step.keyPath = hive.key;
    step.target = base + hive.fileName;
    if (plan.Add(step) < 0) {
      plan.RemoveAll();
      return false;
    }
  }
  return true;
}
