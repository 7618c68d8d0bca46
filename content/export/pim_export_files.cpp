// Batch exports into a folder, their unique file names, and header texts.

#include "content/export/pim_export.h"

#include <new>

#include "foundation/file_name.h"
#include "foundation/path.h"
#include "foundation/sys/file.h"
#include "foundation/sys/localized_string.h"
#include "foundation/wstr.h"

namespace {

// Turns titles into file names that are free in a folder, and writes contacts or appointments
// there, one file each. A title is made into a legal base name, the base and extension are folded
// into a key, and the key gives the suffix at which the search in the folder starts. A batch keeps
// one CUniqueFileNames for its whole run, since the remembered suffixes live in that object.
constexpr int kMaxBaseLength = 128;
constexpr int kMaxSuffix = 32767;

bool IsForbiddenInName(char16_t c) {
  return c < 32 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
         c == u'>' || c == u'|';
}

// Cuts, replaces, trims and then tests for device names, in that order: "a/b. " becomes "a_b", and
// "..." is trimmed to nothing and becomes "_".
CString MakeBaseName(const CString& title) {
  CString base = title;
  if (base.GetLength() > kMaxBaseLength) {
    // Never keep half of a surrogate pair.
    int keep = kMaxBaseLength;
    // When unit 128 is the first half of a pair, 127 units stay, and the base is 130 long with the
    // "___".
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
  // Tested after the trim, because "CON." turns into the device name only there.
  return IsReservedDeviceName(base.GetString(), base.GetLength()) ? CString(u"_") + base : base;
}

}  // namespace

CString LoadExportHeader(uint32_t id, const char16_t* english) {
  CString text = LoadLocalizedString(id);
  return text.IsEmpty() ? CString(english) : text;
}

namespace {

// A candidate name: "<folder><base>.<ext>" for suffix 0, else with " (<i>)"
// before the dot. Empty when memory runs out.
CString CandidateName(const CString& folderPart, const CString& base, int suffix, const char16_t* extension) {
  CString candidate;
  const bool made = suffix == 0
                        ? candidate.Format(u"%s%s.%s", folderPart.GetString(), base.GetString(), extension)
                        : candidate.Format(u"%s%s (%i).%s", folderPart.GetString(), base.GetString(), suffix, extension);
  return made ? candidate : CString();
}

// "<base>.<extension>" folded to lower case: the key of a name's family.
bool FoldedFamily(const CString& base, const char16_t* extension, CString& key) {
  key = base;
  // MakeBaseName gives "_" for an empty base, so an empty key is a copy that got no memory.
  if (key.IsEmpty() || !key.Append(u".", 1) || !key.Append(extension)) return false;
  const int n = key.GetLength();
  char16_t* units = key.GetBuffer(n);
  if (!units) return false;
  // Windows compares file names without regard to case, so "Report" and "REPORT" must share one
  // counter.
  for (int i = 0; i < n; ++i) units[i] = JyxCharLower(units[i]);
  key.ReleaseBuffer(n);
  return true;
}

}  // namespace

// Each call starts with a fresh object and remembers nothing: two calls with no file created in
// between give the same name.
CString MakeUniqueFileName(const CString& title, const char16_t* folder, const char16_t* extension) {
  CUniqueFileNames names(folder);
  return names.Make(title, extension);
}

CUniqueFileNames::CUniqueFileNames(const char16_t* folder) : m_folderPart(AddBackslash(folder)) {}

CUniqueFileNames::~CUniqueFileNames() { delete m_pNext; }

// If "a.vcf" exists, the first call for "a" looks at suffixes 0 and 1, returns "a (1).vcf" and
// notes 2; the next call starts at 2.
CString CUniqueFileNames::Make(const CString& title, const char16_t* extension) {
  if (m_folderPart.IsEmpty()) return CString();
  const CString base = MakeBaseName(title);
  CString family;
  if (!FoldedFamily(base, extension, family)) return CString();
  if (!m_pNext) m_pNext = new (std::nothrow) CStringMap<CString, int>();
  if (!m_pNext) return CString();
  int first = 0;
  m_pNext->LookupValue(family, first);
  // Once suffix 32767 has been given the note is 32768, and the loop ends before its first look.
  for (int i = first; i <= kMaxSuffix; ++i) {
    const CString candidate = CandidateName(m_folderPart, base, i, extension);
    if (candidate.IsEmpty()) return CString();
    ++m_probes;
    uint32_t attributes = 0;
    // A folder of that name has attributes too and counts as taken.
    if (JyxGetFileAttributes(candidate, &attributes)) continue;
    // Without the note the next name of the family would be this one again.
    return m_pNext->SetValue(family, i + 1) ? candidate : CString();
  }
  return CString();
}

// The suffix is noted when the name is made, so a contact whose file fails still uses up its name.
bool ExportContactsToVCards(const CJyxArray<CPimReader::CContact*>& contacts, const char16_t* folder,
                            const CJyxEvent* stop) {
  CUniqueFileNames names(folder);
  bool ok = true;
  for (int i = 0; i < contacts.count; ++i) {
    if (stop && stop->IsSet()) return false;
    const CPimReader::CContact* contact = contacts.data[i];
    if (!contact) continue;
    const CString name = names.Make(contact->GetProperty(CPimReader::CContact::kFileAs), u"vcf");
    if (name.IsEmpty() || !ExportContactToVCard(*contact, name)) ok = false;
  }
  return ok;
}

// Appointments without a subject share the base "_": in an empty folder they become "_.ics", "_
// (1).ics" and so on.
bool ExportAppointmentsToICalendar(const CJyxArray<CPimReader::CAppointment*>& appointments, const char16_t* folder,
                                   const CJyxEvent* stop) {
  CUniqueFileNames names(folder);
  bool ok = true;
  for (int i = 0; i < appointments.count; ++i) {
    if (stop && stop->IsSet()) return false;
    const CPimReader::CAppointment* appointment = appointments.data[i];
    if (!appointment) continue;
    const CString name = names.Make(appointment->m_subject, u"ics");
    if (name.IsEmpty() || !ExportAppointmentToICalendar(appointment, name)) ok = false;
  }
  return ok;
}
