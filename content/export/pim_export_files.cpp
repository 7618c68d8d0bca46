// Batch exports into a folder, their unique file names, and header texts.

#include "content/export/pim_export.h"
#include "foundation/file_name.h"
#include "foundation/path.h"
#include "foundation/sys/file.h"
#include "foundation/sys/localized_string.h"
#include "foundation/wstr.h"

namespace {

constexpr int kMaxBaseLength = 128;
constexpr int kMaxSuffix = 32767;

bool IsForbiddenInName(char16_t c) {
  return c < 32 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
         c == u'>' || c == u'|';
}

CString MakeBaseName(const CString& title) {
  CString base = title;
  if (base.GetLength() > kMaxBaseLength) {
    // Never keep half of a surrogate pair.
    int keep = kMaxBaseLength;
    if (base[keep - 1] >= 0xD800 && base[keep - 1] <= 0xDBFF) --keep;
    base = base.Left(keep) + u"___";
  }
  char16_t* chars = base.GetBuffer(base.GetLength());
  if (!chars) return CString(u"_");
  for (int i = 0; chars[i]; ++i)
    if (IsForbiddenInName(chars[i])) chars[i] = u'_';
  int length = JyxStrLen(chars);
  while (length > 0 && (chars[length - 1] == u'.' || chars[length - 1] == u' ')) --length;
  base.ReleaseBuffer(length);
  if (base.IsEmpty()) return CString(u"_");
  return IsReservedDeviceName(base.GetString(), base.GetLength()) ? CString(u"_") + base : base;
}

}  // namespace

CString LoadExportHeader(uint32_t id, const char16_t* english) {
  CString text = LoadLocalizedString(id);
  return text.IsEmpty() ? CString(english) : text;
}

CString MakeUniqueFileName(const CString& title, const char16_t* folder, const char16_t* extension) {
  const CString folderPart = AddBackslash(folder);
  const CString base = MakeBaseName(title);
  for (int i = 0; i <= kMaxSuffix; ++i) {
    CString candidate;
    const bool made = i == 0 ? candidate.Format(u"%s%s.%s", folderPart.GetString(), base.GetString(), extension)
                             : candidate.Format(u"%s%s (%i).%s", folderPart.GetString(), base.GetString(), i, extension);
    if (!made) return CString();
    uint32_t attributes = 0;
    if (!JyxGetFileAttributes(candidate, &attributes)) return candidate;
  }
  return CString();
}

bool ExportContactsToVCards(const CJyxArray<CPimReader::CContact*>& contacts, const char16_t* folder) {
  bool ok = true;
  for (int i = 0; i < contacts.count; ++i) {
    const CPimReader::CContact* contact = contacts.data[i];
    if (!contact) continue;
    const CString name = MakeUniqueFileName(contact->GetProperty(CPimReader::CContact::kFileAs), folder, u"vcf");
    if (name.IsEmpty() || !ExportContactToVCard(*contact, name)) ok = false;
  }
  return ok;
}

bool ExportAppointmentsToICalendar(const CJyxArray<CPimReader::CAppointment*>& appointments, const char16_t* folder) {
  bool ok = true;
  for (int i = 0; i < appointments.count; ++i) {
    const CPimReader::CAppointment* appointment = appointments.data[i];
    if (!appointment) continue;
    const CString name = MakeUniqueFileName(appointment->m_subject, folder, u"ics");
    if (name.IsEmpty() || !ExportAppointmentToICalendar(appointment, name)) ok = false;
  }
  return ok;
}
