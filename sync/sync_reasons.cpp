// The reasons of backups that were not copied.

#include "sync/sync_reasons.h"

#include "foundation/sys/localized_string.h"
#include "resources/sync/strings.h"
#include "sync/link_callbacks.h"

namespace {

CString FormatText(uint32_t stringId, const CString& first, const CString& second = CString()) {
  CString text;
  if (!text.Format(LoadLocalizedString(stringId), first.GetString(), second.GetString())) return CString();
  return text;
}

}  // namespace

CString DescribeCopyRefusal(ECopyPlan plan, const CString& name, const CString& desktopFolder) {
  switch (plan) {
    case ECopyPlan::kNoFolder:
      return FormatText(IDS_COPY_NO_FOLDER, name);
    case ECopyPlan::kUnsafeName:
      return FormatText(IDS_COPY_UNSAFE_NAME, name, desktopFolder);
    case ECopyPlan::kPathTooLong:
      return FormatText(IDS_COPY_PATH_TOO_LONG, name, desktopFolder);
    default:
      return CString();
  }
}

CString DescribeCopyFailure(int result, const CString& desktopPath, const CString& systemText) {
  const int slash = desktopPath.ReverseFind(u'\\');
  const CString folder = slash >= 0 ? desktopPath.Left(slash) : CString();
  const CString name = slash >= 0 ? desktopPath.Mid(slash + 1) : desktopPath;
  switch (result) {
    case COPY_OK:
    case COPY_CANCELLED:
      return CString();
    case COPY_DESKTOP_TARGET_FAILED:
    case COPY_TARGET_FAILED: {
      CString text = FormatText(IDS_COPY_DESKTOP_FAILED, name, folder);
      if (!systemText.IsEmpty()) text += u"\n" + systemText;
      return text;
    }
    case COPY_NO_MEMORY:
      return FormatText(IDS_COPY_NO_MEMORY, name);
    default:
      return FormatText(IDS_COPY_DEVICE_FAILED, name);
  }
}
