#pragma once
// The texts that tell the user why a backup was not copied, made from what
// the copier found or what the copy reported: the backup's name, the
// desktop folder and, for a desktop failure, the system's own words.

#include "foundation/string.h"
#include "sync/file_copier.h"

// Why a copy that Prepare refused can never be made (plan is kNoFolder,
// kUnsafeName or kPathTooLong); empty for other plans.
CString DescribeCopyRefusal(ECopyPlan plan, const CString& name, const CString& desktopFolder);
// Why a download to desktopPath failed with result (ECopyResult; empty for
// COPY_OK and COPY_CANCELLED); a desktop failure is followed, on a line of
// its own, by the system's words when there are any.
CString DescribeCopyFailure(int result, const CString& desktopPath, const CString& systemText);
