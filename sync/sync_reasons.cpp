// The reasons of backups that were not copied.

#include "sync/sync_reasons.h"

#include "foundation/path.h"
#include "foundation/sys/localized_string.h"
#include "resources/sync/strings.h"
#include "sync/link_callbacks.h"

namespace {

CString FormatText(uint32_t stringId, const CString& first, const CString& second = CString()) {
  CString text;
  if (!text.Format(LoadLocalizedString(stringId), first.GetString(), second.GetString())) return CString();
  return text;
}

// text followed by reason on a line of its own, when there is one.
CString WithReason(const CString& text, const CString& reason) {
  return reason.IsEmpty() ? text : text + u"\n" + reason;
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

CString DescribeCopyFailure(int result, const CString& desktopPath, const CString& reasonText) {
  CString folder, name;
  SplitPath(desktopPath, folder, name);
  switch (result) {
    case COPY_OK:
    case COPY_CANCELLED:
      return CString();
    case COPY_NO_MEMORY:
      return FormatText(IDS_COPY_NO_MEMORY, name);
    case COPY_DESKTOP_TARGET_FAILED:
    case COPY_TARGET_FAILED:
      return WithReason(FormatText(IDS_COPY_DESKTOP_FAILED, name, folder), reasonText);
    default:
      return WithReason(FormatText(IDS_COPY_DEVICE_FAILED, name), reasonText);
  }
}

CString DescribeDeviceError(uint32_t error, const CString& words) {
  if (error == 0) return CString();
  CString text;
  const bool made = words.IsEmpty() ? text.Format(LoadLocalizedString(IDS_DEVICE_ERROR_CODE), unsigned(error))
                                    : text.Format(LoadLocalizedString(IDS_DEVICE_ERROR), words.GetString(),
                                                  unsigned(error));
  return made ? text : CString();
}

CString DescribeUploadFailure(int result, const SCopyFailureCause& cause, const CString& desktopPath,
                              const CString& deviceFolder, const CString& reasonText) {
  CString folder, name;
  SplitPath(desktopPath, folder, name);
  switch (result) {
    case COPY_OK:
    case COPY_CANCELLED:
      return CString();
    case COPY_NO_DEVICE:
      return LoadLocalizedString(IDS_UPLOAD_NO_DEVICE);
    case COPY_NO_MEMORY:
      return FormatText(IDS_COPY_NO_MEMORY, name);
    case COPY_DEVICE_FILE_CONFLICT:
      return FormatText(IDS_UPLOAD_CONFLICT, name, deviceFolder);
    default:
      return WithReason(cause.onDevice ? FormatText(IDS_UPLOAD_DEVICE_FAILED, name, deviceFolder)
                                       : FormatText(IDS_UPLOAD_DESKTOP_FAILED, name, folder),
                        reasonText);
  }
}
