// The reasons of backups that were not copied.

#include "sync/sync_reasons.h"

#include "foundation/path.h"
#include "foundation/sys/localized_string.h"
#include "resources/sync/strings.h"
#include "sync/link_callbacks.h"

namespace {

// Turns the results of copies, uploads and comparisons into localized text for the user. The
// functions for a download, an upload and a comparison split the desktop path into folder and
// name, settle the results with a fixed text or none, then choose a string for the side that
// failed and let WithReason add the given words below it. Nothing is kept between calls. An empty
// string means there is nothing to tell, but a Format that fails gives one too. Translations
// receive the name first and the folder second; a string that uses only the name leaves the second
// argument unread.
CString FormatText(uint32_t stringId, const CString& first, const CString& second = CString()) {
  CString text;
  if (!text.Format(LoadLocalizedString(stringId), first.GetString(), second.GetString())) return CString();
  return text;
}

// text followed by reason on a line of its own, when there is one.
CString WithReason(const CString& text, const CString& reason) {
  return reason.IsEmpty() ? text : text + u"\n" + reason;
}

// The texts both copies share into text: none for a copy that did not fail,
// and out of memory; false for every other result.
bool DescribeCommonFailure(int result, const CString& name, CString& text) {
  // The return value, not the text, says the result is settled: COPY_CANCELLED gives true with an
  // empty text, so callers must return at once or a cancel would be told as a device failure.
  switch (result) {
    case COPY_OK:
    case COPY_CANCELLED:
      text.Empty();
      return true;
    case COPY_NO_MEMORY:
      text = FormatText(IDS_COPY_NO_MEMORY, name);
      return true;
    default:
      return false;
  }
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
  CString folder, name, text;
  SplitPath(desktopPath, folder, name);
  if (DescribeCommonFailure(result, name, text)) return text;
  if (result == COPY_NOT_FINISHED) return FormatText(IDS_COPY_NOT_FINISHED, name);
  if (result == COPY_CHECK_FAILED) return WithReason(FormatText(IDS_COPY_CHECK_FAILED, name, folder), reasonText);
  // A download writes to the desktop, so a failed target is the desktop's failure under either
  // code.
  if (result == COPY_DESKTOP_TARGET_FAILED || result == COPY_TARGET_FAILED) {
    return WithReason(FormatText(IDS_COPY_DESKTOP_FAILED, name, folder), reasonText);
  }
  // Every result not tested above ends here, so a new result code is told as a device failure
  // until it gets its own test.
  return WithReason(FormatText(IDS_COPY_DEVICE_FAILED, name), reasonText);
}

CString DescribeWithReason(uint32_t stringId, const CString& reason) {
  return WithReason(LoadLocalizedString(stringId), reason);
}

CString DescribeDeviceError(uint32_t error, const CString& words) {
  if (error == 0) return CString();
  CString text;
  // The two strings take different arguments: error 5 without words passes only 5, with words it
  // passes the words and then 5.
  const bool made = words.IsEmpty() ? text.Format(LoadLocalizedString(IDS_DEVICE_ERROR_CODE), unsigned(error))
                                    : text.Format(LoadLocalizedString(IDS_DEVICE_ERROR), words.GetString(),
                                                  unsigned(error));
  return made ? text : CString();
}

CString DescribeUploadFailure(int result, const SCopyFailureCause& cause, const CString& desktopPath,
                              const CString& deviceFolder, const CString& reasonText) {
  CString folder, name, text;
  SplitPath(desktopPath, folder, name);
  if (DescribeCommonFailure(result, name, text)) return text;
  if (result == COPY_NO_DEVICE) return LoadLocalizedString(IDS_UPLOAD_NO_DEVICE);
  if (result == COPY_DEVICE_FILE_CONFLICT) return FormatText(IDS_UPLOAD_CONFLICT, name, deviceFolder);
  // Only here is cause read; the results settled above ignore both it and reasonText.
  return WithReason(cause.onDevice ? FormatText(IDS_UPLOAD_DEVICE_FAILED, name, deviceFolder)
                                   : FormatText(IDS_UPLOAD_DESKTOP_FAILED, name, folder),
                    reasonText);
}

CString DescribeCompareFailure(ECompareResult result, const CString& desktopPath, const CString& reasonText) {
  CString folder, name;
  SplitPath(desktopPath, folder, name);
  if (result == ECompareResult::kNoMemory) return LoadLocalizedString(IDS_OUT_OF_MEMORY);
  // Shares the upload's string, as both read the desktop file.
  if (result == ECompareResult::kDesktopFailed)
    return WithReason(FormatText(IDS_UPLOAD_DESKTOP_FAILED, name, folder), reasonText);
  return WithReason(FormatText(IDS_COPY_DEVICE_FAILED, name), reasonText);
}
