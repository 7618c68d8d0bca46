#pragma once
// The texts that tell the user why a backup was not copied, made from what
// the copier found or what the copy reported: the backup's name, the
// desktop folder and, for a desktop failure, the system's own words.

#include <cstdint>

#include "foundation/string.h"
#include "sync/copy_checks.h"
#include "sync/file_copier.h"
#include "sync/link_callbacks.h"

// Why a copy that Prepare refused can never be made (plan is kNoFolder,
// kUnsafeName or kPathTooLong); empty for other plans.
CString DescribeCopyRefusal(ECopyPlan plan, const CString& name, const CString& desktopFolder);
// Why a download to desktopPath failed with result (ECopyResult, or the
// copier's COPY_CHECK_FAILED and COPY_NOT_FINISHED; empty for COPY_OK and
// COPY_CANCELLED); a desktop or device failure is followed, on a line of
// its own, by reasonText (the system's words, or DescribeDeviceError) when
// there is one.
CString DescribeCopyFailure(int result, const CString& desktopPath, const CString& reasonText);
// The text of stringId followed, on a line of its own, by reason when there
// is one (the system's words for a failure).
CString DescribeWithReason(uint32_t stringId, const CString& reason);
// The device's error for the user: its number with words (the system's for
// that number, may be empty); empty for 0 (the device gave none).
CString DescribeDeviceError(uint32_t error, const CString& words);
// Why the upload of desktopPath into deviceFolder for a restore failed with
// result (empty for COPY_OK and COPY_CANCELLED): no device, another file of
// that name on the device, no memory, or the side that failed (cause),
// followed on a line of its own by reasonText when there is one.
CString DescribeUploadFailure(int result, const SCopyFailureCause& cause, const CString& desktopPath,
                              const CString& deviceFolder, const CString& reasonText);
// Why Delete From Device could not compare the device file with its copy at
// desktopPath (result kDeviceFailed, kDesktopFailed or kNoMemory): the side
// that failed, followed on a line of its own by reasonText when there is
// one (the desktop's words, or DescribeDeviceError).
CString DescribeCompareFailure(ECompareResult result, const CString& desktopPath, const CString& reasonText);
