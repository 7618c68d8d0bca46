// Contacts as vCard 2.1 and as CSV.

#include "content/export/pim_export.h"

#include "content/export/text_encode.h"
#include "content/export/text_encode_file.h"
#include "foundation/sys/time.h"

namespace {

using CContact = CPimReader::CContact;

// Contact property identifiers the exporters read.
constexpr uint32_t kNickname = 0x0086001F;
constexpr uint32_t kCompany = 0x008A001F;
constexpr uint32_t kDepartment = 0x008B001F;
constexpr uint32_t kJobTitle = 0x008C001F;
// The vCard gets all three; the CSV has a column for the first only.
constexpr uint32_t kEmail[3] = {0x0090001F, 0x0091001F, 0x0092001F};
constexpr uint32_t kMobile = 0x0096001F;
constexpr uint32_t kWorkPhone[2] = {0x0097001F, 0x0098001F};
constexpr uint32_t kHomePhone[2] = {0x0099001F, 0x009A001F};
constexpr uint32_t kWorkFax = 0x009B001F;
constexpr uint32_t kHomeFax = 0x009C001F;
constexpr uint32_t kPager = 0x009D001F;
constexpr uint32_t kCarPhone = 0x009E001F;
constexpr uint32_t kWebPage = 0x00A7001F;
// First property (street) of the three addresses; city, state, postal code
// and country follow.
constexpr uint32_t kWorkAddress = 0x00C1001F;
// The address blocks start 16 property numbers apart, so the five parts of one never reach the
// next.
constexpr uint32_t kHomeAddress = 0x00D1001F;
constexpr uint32_t kOtherAddress = 0x00E1001F;
// Steps in the upper 16 bits, which leave the lower half of the identifier alone: kWorkAddress +
// kZip is 0x00C1001F + 0x00030000 = 0x00C4001F.
constexpr uint32_t kStreet = 0, kCity = 1 << 16, kState = 2 << 16, kZip = 3 << 16, kCountry = 4 << 16;

bool AllEmpty(const CString* parts, int count) {
  for (int i = 0; i < count; ++i)
    if (!parts[i].IsEmpty()) return false;
  return true;
}

// A structured property, left out when every part is empty.
bool WriteVCardList(CExportFile& file, const char* name, const CString* parts, int count) {
  // A property left out is a success: false would end the && chains of the callers and with them
  // the whole card.
  if (AllEmpty(parts, count)) return true;
  return file.Write(MakeVCardLine(name, EncodeVCardList(parts, count)));
}

// A single-value property, left out when the value is empty.
bool WriteVCardProperty(CExportFile& file, const char* name, const CString& value) {
  if (value.IsEmpty()) return true;
  return file.Write(MakeVCardLine(name, EncodeVCardText(value)));
}

// Reads one property by its identifier; an empty one writes no line and still returns true.
bool WriteContactProperty(CExportFile& file, const char* name, const CContact& contact, uint32_t id) {
  return WriteVCardProperty(file, name, contact.GetProperty(id));
}

// The parts of ADR are known by position: post office box, extended address, street, city, state,
// postal code, country. The first two are left empty here but must keep their places, or the
// street would be read as the box. They don't count as content, so an address without any of the
// other five writes no line.
bool WriteAddress(CExportFile& file, const char* name, const CContact& contact, uint32_t first) {
  const CString parts[7] = {CString(), CString(),
                            contact.GetProperty(first + kStreet),
                            contact.GetProperty(first + kCity),
                            contact.GetProperty(first + kState),
                            contact.GetProperty(first + kZip),
                            contact.GetProperty(first + kCountry)};
  return WriteVCardList(file, name, parts, 7);
}

// N is positional as well: last, first and middle name, then title and suffix. The full name is
// fetched before anything is written, so when GetFullName fails none of these lines is begun.
bool WriteNames(CExportFile& file, const CContact& contact) {
  const CString name[5] = {contact.GetProperty(CContact::kLastName), contact.GetProperty(CContact::kFirstName),
                           contact.GetProperty(CContact::kMiddleName), contact.GetProperty(CContact::kTitle),
                           contact.GetProperty(CContact::kSuffix)};
  const CString org[2] = {contact.GetProperty(kCompany), contact.GetProperty(kDepartment)};
  CString fullName;
  return contact.GetFullName(fullName) && WriteVCardList(file, "N", name, 5) &&
         WriteVCardProperty(file, "FN", fullName) &&
         WriteContactProperty(file, "NICKNAME", contact, kNickname) && WriteVCardList(file, "ORG", org, 2) &&
         WriteContactProperty(file, "TITLE", contact, kJobTitle);
}

// One TEL line for each number present. The two work numbers carry the same types, as do the two
// home numbers, so only their order tells them apart.
bool WritePhones(CExportFile& file, const CContact& contact) {
  return WriteContactProperty(file, "TEL;WORK;VOICE", contact, kWorkPhone[0]) &&
         WriteContactProperty(file, "TEL;WORK;VOICE", contact, kWorkPhone[1]) &&
         WriteContactProperty(file, "TEL;HOME;VOICE", contact, kHomePhone[0]) &&
         WriteContactProperty(file, "TEL;HOME;VOICE", contact, kHomePhone[1]) &&
         WriteContactProperty(file, "TEL;CELL;VOICE", contact, kMobile) &&
         WriteContactProperty(file, "TEL;PAGER;VOICE", contact, kPager) &&
         WriteContactProperty(file, "TEL;CAR;VOICE", contact, kCarPhone) &&
         WriteContactProperty(file, "TEL;WORK;FAX", contact, kWorkFax) &&
         WriteContactProperty(file, "TEL;HOME;FAX", contact, kHomeFax);
}

// The birthday's calendar date as stored (no zone); a FILETIME that cannot
// be converted is no date.
bool WriteBirthday(CExportFile& file, uint64_t birthday) {
  SJyxSystemTime date;
  // The date is taken without a change to local time: west of UTC, a birthday stored as midnight
  // would move to the day before.
  if (birthday == 0 || !JyxFileTimeToSystemTime(birthday, &date)) return true;
  CString text;
  // Padded with zeros to eight digits: 5 March 1980 gives 19800305.
  return text.Format(u"%04u%02u%02u", unsigned(date.year), unsigned(date.month), unsigned(date.day)) &&
         WriteVCardProperty(file, "BDAY", text);
}

}  // namespace

// One && chain writes the card from BEGIN to END, so the order of the calls is the order of the
// lines. The first call that fails skips the rest, and Finish is reached only after END:VCARD has
// been written.
bool ExportContactToVCard(const CPimReader::CContact& contact, const char16_t* path) {
  CExportFile file;
  if (!file.Create(path)) return false;
  const bool ok = file.WriteLine("BEGIN:VCARD") && file.WriteLine("VERSION:2.1") && WriteNames(file, contact) &&
                  WritePhones(file, contact) && WriteAddress(file, "ADR;WORK", contact, kWorkAddress) &&
                  WriteAddress(file, "ADR;HOME", contact, kHomeAddress) &&
                  WriteAddress(file, "ADR;OTHER", contact, kOtherAddress) &&
                  WriteContactProperty(file, "URL;HOME", contact, kWebPage) &&
                  WriteContactProperty(file, "EMAIL;INTERNET", contact, kEmail[0]) &&
                  WriteContactProperty(file, "EMAIL;INTERNET", contact, kEmail[1]) &&
                  WriteContactProperty(file, "EMAIL;INTERNET", contact, kEmail[2]) &&
                  WriteBirthday(file, contact.m_birthday) && file.WriteLine("END:VCARD");
  return ok && file.Finish();
}

namespace {

// One CSV column: where its header text comes from and which contact property fills it.
struct SCsvColumn {
  uint32_t id;
  const char16_t* english;
  uint32_t property;  // 0: the full name
};

// The order here is the order of the columns, for the header and the contact rows alike, so a row
// added or moved changes both together. The address columns are those of the home and work
// address; the third address has none.
const SCsvColumn kContactColumns[] = {
    {IDS_CSV_NAME, u"Name", 0},
    {IDS_CSV_EMAIL, u"E-mail", kEmail[0]},
    {IDS_CSV_STREET, u"Street", kHomeAddress + kStreet},
    {IDS_CSV_CITY, u"City", kHomeAddress + kCity},
    {IDS_CSV_ZIP, u"ZIP", kHomeAddress + kZip},
    {IDS_CSV_STATE, u"State", kHomeAddress + kState},
    {IDS_CSV_COUNTRY, u"Country", kHomeAddress + kCountry},
    {IDS_CSV_HOME_PHONE, u"Home Phone", kHomePhone[0]},
    {IDS_CSV_HOME_FAX, u"Home Fax", kHomeFax},
    {IDS_CSV_MOBILE_PHONE, u"Mobile Phone", kMobile},
    {IDS_CSV_WORK_STREET, u"Work Street", kWorkAddress + kStreet},
    {IDS_CSV_WORK_CITY, u"Work City", kWorkAddress + kCity},
    {IDS_CSV_WORK_ZIP, u"Work ZIP", kWorkAddress + kZip},
    {IDS_CSV_WORK_STATE, u"Work State", kWorkAddress + kState},
    {IDS_CSV_WORK_COUNTRY, u"Work Country", kWorkAddress + kCountry},
    {IDS_CSV_WORK_PHONE, u"Work Phone", kWorkPhone[0]},
    {IDS_CSV_WORK_FAX, u"Work Fax", kWorkFax},
    {IDS_CSV_COMPANY, u"Company Name", kCompany},
    {IDS_CSV_JOB_TITLE, u"Job Title", kJobTitle},
};
// Sizes the record in ExportContactsToCsv, so it follows the table by itself.
constexpr int kContactColumnCount = int(sizeof kContactColumns / sizeof kContactColumns[0]);

}  // namespace

// One array of fields serves first as the header and then as the record of each contact in turn.
// Each column is set anew for each contact, so no text of the contact before can stay in a row.
// With no contacts the file holds the header alone, and that is a success.
bool ExportContactsToCsv(const CJyxArray<CPimReader::CContact*>& contacts, const char16_t* path,
                         const CJyxEvent* stop) {
  CCsvFile file;
  if (!file.Create(path)) return false;
  CString fields[kContactColumnCount];
  // Every header has a text (the English one at least): an empty one got
  // no memory.
  bool ok = true;
  // All texts are loaded and checked before the first record, so a missing one stops the export
  // with nothing written.
  for (int c = 0; c < kContactColumnCount; ++c) {
    fields[c] = LoadExportHeader(kContactColumns[c].id, kContactColumns[c].english);
    ok = ok && !fields[c].IsEmpty();
  }
  ok = ok && file.WriteRecord(fields, kContactColumnCount);
  for (int i = 0; ok && i < contacts.count; ++i) {
    if (stop && stop->IsSet()) return false;
    const CContact* contact = contacts.data[i];
    if (!contact) continue;
    for (int c = 0; ok && c < kContactColumnCount; ++c) {
      const uint32_t id = kContactColumns[c].property;
      // The full name is put together by GetFullName, which can fail and then ends the export. An
      // empty property, unlike an empty header, is an ordinary empty field.
      if (id == 0)
        ok = contact->GetFullName(fields[c]);
      else
        fields[c] = contact->GetProperty(id);
    }
    // After a failed name the record is incomplete, and ok keeps it out of the file.
    ok = ok && file.WriteRecord(fields, kContactColumnCount);
  }
  return ok && file.Finish();
}
