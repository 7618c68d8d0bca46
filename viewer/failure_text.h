#pragma once
// The texts that tell the user what an extraction left out: the items of an
// extraction's report by kind (the first few paths and the count of the
// rest) and a stream that could not be read, below the headline of the
// failure; the registry files Extract All could not write. Window-free; the texts come from
// the viewer's string table (LoadLocalizedString).

#include "content/extract/extract_report.h"
#include "foundation/string.h"

// The items of report, one section per kind that holds any: its heading with
// the count, the kept paths one per line, and "... and N more." for those
// not kept; sections are parted by an empty line. Empty for an empty report
// (or when memory runs out).
CString DescribeExtractReport(const CExtractReport& report);

// headline, an empty line and detail; headline alone when detail is empty.
CString WithDetail(const CString& headline, const CString& detail);

// The summary of an Extract All that failed: its headline, then what the
// files' step left out (filesDetail, as DescribeExtractReport gives it) and
// the registry files that were not written (failedHiveFiles: their names
// joined by ", "; empty: none).
CString DescribeExtractAllFailures(const CString& filesDetail, const CString& failedHiveFiles);
