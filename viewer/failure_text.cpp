/*
 * Builds failure messages from sections parted by empty lines. DescribeKind turns one kind of a
 * report into a section, and AppendSection joins sections, skipping empty ones, so that callers
 * need not test for them. DescribeExtractAllFailures adds the registry files to a finished files'
 * text and puts the headline on top through WithDetail.
 */
#include "viewer/failure_text.h"

#include "foundation/sys/localized_string.h"
#include "resources/viewer/strings.h"

namespace {

// Appends a line break unless text is empty, then line.
void AppendLine(CString& text, const CString& line) {
  if (!text.IsEmpty()) text.Append(u"\n");
  text.Append(line);
}

// The section of one kind: heading, kept paths, the rest counted.
CString DescribeKind(const CExtractReport& report, CExtractReport::EKind kind, uint32_t headingId) {
  CString section;
  const uint32_t count = report.GetCount(kind);
  if (count == 0) return section;
  // The loaded text is itself the format, so each translation must take exactly one unsigned
  // number.
  section.Format(LoadLocalizedString(headingId).GetString(), unsigned(count));
  const int kept = report.GetNameCount(kind);
  for (int i = 0; i < kept; ++i) AppendLine(section, report.GetName(kind, i));
  // The report can count more items than it keeps names for: with a count of 12 and 10 names, the
  // last line tells of 2 more.
  if (count > uint32_t(kept)) {
    CString more;
    more.Format(LoadLocalizedString(IDS_EXTRACT_MORE_ITEMS).GetString(), unsigned(count - uint32_t(kept)));
    AppendLine(section, more);
  }
  return section;
}

// Appends an empty line unless text is empty, then section (when not empty).
void AppendSection(CString& text, const CString& section) {
  if (section.IsEmpty()) return;
  if (!text.IsEmpty()) text.Append(u"\n\n");
  text.Append(section);
}

}  // namespace

CString DescribeExtractReport(const CExtractReport& report) {
  CString text;
  AppendSection(text, DescribeKind(report, CExtractReport::EKind::NotInBackup, IDS_EXTRACT_NOT_IN_BACKUP));
  AppendSection(text, DescribeKind(report, CExtractReport::EKind::NotWritten, IDS_EXTRACT_NOT_WRITTEN));
  // Independent of the counts, so this can be the only section.
  if (report.IsStreamUnreadable()) AppendSection(text, LoadLocalizedString(IDS_EXTRACT_STREAM_DAMAGED));
  return text;
}

CString DescribeExtractAllFailures(const CString& filesDetail, const CString& failedHiveFiles) {
  CString hives;
  if (!failedHiveFiles.IsEmpty())
    hives.Format(LoadLocalizedString(IDS_EXTRACT_HIVES_FAILED).GetString(), failedHiveFiles.GetString());
  // Works on a copy; if it is empty, the hives become the first section without a gap above them.
  CString detail = filesDetail;
  AppendSection(detail, hives);
  return WithDetail(LoadLocalizedString(IDS_EXTRACT_ALL_ERRORS), detail);
}

CString WithDetail(const CString& headline, const CString& detail) {
  if (detail.IsEmpty()) return headline;
  CString text = headline;
  AppendSection(text, detail);
  return text;
}
