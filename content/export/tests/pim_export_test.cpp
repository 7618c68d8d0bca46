// Contacts as vCard and CSV, appointments as iCalendar, read back by
// independent readers, and the unique file names of batch exports.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/export/pim_export.h"
#include "content/export/tests/export_readers.h"
#include "content/tests/content_test_util.h"
#include "foundation/sys/codepage.h"
#include "foundation/sys/file.h"
#include "foundation/sys/time.h"
#include "testkit/alloc/allocation_probe.h"

namespace {

using content_test::CTempFolder;
using content_test::ReadWholeFile;
using export_readers::Json;
using export_readers::JsonArray;
using export_readers::JsonObject;
using export_readers::RunReader;
using CContact = CPimReader::CContact;
using CAppointment = CPimReader::CAppointment;

std::unique_ptr<CContact> MakeContact(const std::map<uint32_t, std::u16string>& values, uint64_t birthday = 0) {
  auto contact = std::make_unique<CContact>();
  // Every id in the property list gets an entry, those missing from values an empty text, so the
  // exporters find a valid position for each. An id in values that is not in the list is left out
  // without notice.
  for (int i = 0; i < CContact::kContactPropertyCount; ++i) {
    const uint32_t id = CContact::kContactProperties[i];
    const auto found = values.find(id);
    const int pos = contact->m_values.Add(found == values.end() ? CString() : CString(found->second.c_str()));
    // The index maps a property id to the position of its text in m_values. Add returns that
    // position, so the text has to be added first.
    contact->m_valueIndex.SetValue(id, uint32_t(pos));
  }
  contact->m_birthday = birthday;
  return contact;
}

// The text with every CR LF as one LF.
std::u16string CrLfToLf(const std::u16string& text) {
  std::u16string out;
  // Only a CR with an LF behind it is dropped; a lone CR or LF stays as it is. "a\r\nb\nc" gives
  // "a\nb\nc".
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) out += text[i];
  return out;
}

// Gives the file's bytes as they are, so that positions, line ends and encodings can be checked
// exactly.
std::string FileText(const std::u16string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The fields are UTC: an appointment set to 12:30 here is read back as 12:30 at offset +00:00. If
// the conversion fails, the test is marked as failed but goes on.
uint64_t FileTimeOf(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute) {
  SJyxSystemTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  uint64_t ft = 0;
  EXPECT_TRUE(JyxSystemTimeToFileTime(t, &ft));
  return ft;
}

// One property as the vCard reader dumps it, its name with the parameters first. Pairs in a list,
// unlike keys of an object, keep their order and may repeat, as TEL;WORK;VOICE does in the full
// contact.
std::string Pair(const std::u16string& name, const std::u16string& value) {
  return JsonArray({Json(name), Json(value)});
}

// Every line ends in CR LF and holds at most limit bytes.
void ExpectLines(const std::string& text, size_t limit) {
  // The limit leaves out the CR LF itself. Callers pass 76 for vCard and 75 for iCalendar.
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    // This ASSERT leaves only the helper; the calling test runs on. It also keeps end + 2 from
    // being computed on a failed search, which would wrap around and start over near the
    // beginning.
    ASSERT_NE(end, std::string::npos) << "last line without CR LF";
    EXPECT_LE(end - start, limit) << text.substr(start, end - start);
    // The line ends at the first CR LF, so whatever is found here is a lone CR or LF.
    EXPECT_EQ(text.substr(start, end - start).find_first_of("\r\n"), std::string::npos);
    start = end + 2;
  }
}

// A contact with every exported property, in plain ASCII.
std::map<uint32_t, std::u16string> FullValues() {
  // No two values are alike, so a property that lands in the wrong place shows up in FullExpected,
  // for example the second work number "+49 30 2" against the first, "+49 30 1".
  return {{0x0080001F, u"Doe, John"},  {0x0081001F, u"Dr."},         {0x0082001F, u"John"},
          {0x0083001F, u"Q"},          {0x0084001F, u"Doe"},         {0x0085001F, u"Jr."},
          {0x0086001F, u"Johnny"},     {0x008A001F, u"Acme"},        {0x008B001F, u"Lab"},
          {0x008C001F, u"Engineer"},   {0x0090001F, u"j@a.example"}, {0x0091001F, u"j2@a.example"},
          {0x0092001F, u"j3@a.example"}, {0x0096001F, u"+49 170 1"}, {0x0097001F, u"+49 30 1"},
          {0x0098001F, u"+49 30 2"},   {0x0099001F, u"+49 40 1"},    {0x009A001F, u"+49 40 2"},
          {0x009B001F, u"+49 30 9"},   {0x009C001F, u"+49 40 9"},    {0x009D001F, u"+49 1 pager"},
          {0x009E001F, u"+49 1 car"},  {0x00A7001F, u"http://a.example/"},
          {0x00C1001F, u"1 Work St"},  {0x00C2001F, u"Berlin"},      {0x00C3001F, u"BE"},
          {0x00C4001F, u"10115"},      {0x00C5001F, u"Germany"},     {0x00D1001F, u"2 Home Rd"},
          {0x00D2001F, u"Hamburg"},    {0x00D3001F, u"HH"},          {0x00D4001F, u"20095"},
          {0x00D5001F, u"DE"},         {0x00E1001F, u"3 Other Way"}, {0x00E2001F, u"Munich"},
          {0x00E3001F, u"BY"},         {0x00E4001F, u"80331"},       {0x00E5001F, u"Bavaria"}};
}

std::string FullExpected() {
  // The order counts, since the dump is compared as one text. N runs last, first, middle, prefix,
  // suffix, while FN puts the prefix first. The "Doe, John" of property 0x0080001F is missing on
  // purpose: it names files in a batch export and is not written to the card. The birthday is not
  // in FullValues; the test passes it separately.
  return JsonArray({Pair(u"VERSION", u"2.1"), Pair(u"N", u"Doe;John;Q;Dr.;Jr."), Pair(u"FN", u"Dr. John Q Doe Jr."),
                    Pair(u"NICKNAME", u"Johnny"), Pair(u"ORG", u"Acme;Lab"), Pair(u"TITLE", u"Engineer"),
                    Pair(u"TEL;WORK;VOICE", u"+49 30 1"), Pair(u"TEL;WORK;VOICE", u"+49 30 2"),
                    Pair(u"TEL;HOME;VOICE", u"+49 40 1"), Pair(u"TEL;HOME;VOICE", u"+49 40 2"),
                    Pair(u"TEL;CELL;VOICE", u"+49 170 1"), Pair(u"TEL;PAGER;VOICE", u"+49 1 pager"),
                    Pair(u"TEL;CAR;VOICE", u"+49 1 car"), Pair(u"TEL;WORK;FAX", u"+49 30 9"),
                    Pair(u"TEL;HOME;FAX", u"+49 40 9"), Pair(u"ADR;WORK", u";;1 Work St;Berlin;BE;10115;Germany"),
                    Pair(u"ADR;HOME", u";;2 Home Rd;Hamburg;HH;20095;DE"),
                    Pair(u"ADR;OTHER", u";;3 Other Way;Munich;BY;80331;Bavaria"),
                    Pair(u"URL;HOME", u"http://a.example/"), Pair(u"EMAIL;INTERNET", u"j@a.example"),
                    Pair(u"EMAIL;INTERNET", u"j2@a.example"), Pair(u"EMAIL;INTERNET", u"j3@a.example"),
                    Pair(u"BDAY", u"19800215")});
}

TEST(VCardExport, FullContactIsReadBackByVobject) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // 23:30 UTC is already the next day in a zone ahead of UTC. The expected 19800215 therefore
  // shows that the birthday is written without a shift to local time.
  const auto contact = MakeContact(FullValues(), FileTimeOf(1980, 2, 15, 23, 30));
  const std::u16string path = temp.Sub(u"full.vcf");
  ASSERT_TRUE(ExportContactToVCard(*contact, path.c_str()));
  const std::string text = FileText(path);
  // BEGIN and VERSION take 13 bytes each with their CR LF, so 26 in all, and the N line must start
  // at exactly that offset.
  EXPECT_EQ(text.substr(0, 26), "BEGIN:VCARD\r\nVERSION:2.1\r\n");
  EXPECT_EQ(text.find("N:Doe;John;Q;Dr.;Jr.\r\n"), 26u);
  EXPECT_NE(text.find("\r\nBDAY:19800215\r\nEND:VCARD\r\n"), std::string::npos);
  // Plain ASCII without control characters needs no quoted-printable, so no property may carry the
  // parameter.
  EXPECT_EQ(text.find("ENCODING"), std::string::npos);
  SKIP_WITHOUT_READERS();
  bool ok = false;
  EXPECT_EQ(RunReader("vcard_dump.py", path, &ok), FullExpected());
  EXPECT_TRUE(ok);
}

TEST(VCardExport, OnlyAFirstNameGivesNAndFnButNoOrgOrAdr) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const auto contact = MakeContact({{0x0082001F, u"Ann"}, {0x008A001F, u"Co"}});
  const std::u16string path = temp.Sub(u"ann.vcf");
  ASSERT_TRUE(ExportContactToVCard(*contact, path.c_str()));
  // The whole file is compared, so properties without a value must leave no empty line behind. N
  // keeps its four separators with only the first name set, and ORG keeps the one before the empty
  // department. ADR is missing because all its parts are empty.
  EXPECT_EQ(FileText(path), "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;Ann;;;\r\nFN:Ann\r\nORG:Co;\r\nEND:VCARD\r\n");
}

TEST(VCardExport, HostileTextIsEncodedAndReadBackUnchanged) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // vobject reads FN and NICKNAME as vCard 3.0 text lists, where a comma
  // ends the first value; commas are therefore tested in the address.
  const std::u16string last = u"O'Brien; \"The\" \\ Boss x=1 ";
  const std::u16string first = u"J\u00f6rg \u0416\u0435\u043d\u044f";
  // A line break, a separator, an equals sign and a tab in one value. All must survive the
  // escaping and then the quoted-printable coding.
  const std::u16string note = u"line one\r\nline two; a=b\tend";
  // Each round takes 11 characters in quoted-printable: =3D, =C3=A9, a comma and a blank. Forty
  // rounds run over many lines, so the soft breaks meet the escapes at different places.
  std::u16string longCity = u"\u6771\u4eac";
  for (int i = 0; i < 40; ++i) longCity += u"=\u00e9, ";
  longCity += u"\U0001F600";
  const auto contact = MakeContact({{0x0084001F, last},
                                    {0x0082001F, first},
                                    {0x0086001F, note},
                                    {0x008A001F, u"A;B\u007F"},
                                    {0x00C2001F, longCity},
                                    {0x0090001F, u"trailing  "}});
  const std::u16string path = temp.Sub(u"hostile.vcf");
  ASSERT_TRUE(ExportContactToVCard(*contact, path.c_str()));
  const std::string text = FileText(path);
  // The 76 includes the "=" that ends a line at a soft break.
  ExpectLines(text, 76);
  for (unsigned char c : text) EXPECT_LT(c, 128u);
  // Separators and backslashes are escaped first, then the result is coded, so "=" becomes =3D and
  // the backslashes stay readable. The line holds 74 bytes up to the J; =C3 would bring it to 77,
  // so the soft break comes before it and no escape is cut in two.
  EXPECT_NE(text.find("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:O'Brien\\; \"The\" \\\\ Boss x=3D1 ;J=\r\n=C3=B6rg"),
            std::string::npos)
      << text;
  // Blanks at the end of a line may be lost on the way, so they are written as =20. The value is
  // ASCII, hence no CHARSET parameter.
  EXPECT_NE(text.find("EMAIL;INTERNET;ENCODING=QUOTED-PRINTABLE:trailing=20=20\r\n"), std::string::npos);
  // DEL is no printable character: quoted-printable, like the controls.
  EXPECT_NE(text.find("ORG;ENCODING=QUOTED-PRINTABLE:A\\;B=7F;"), std::string::npos) << text;
  SKIP_WITHOUT_READERS();
  bool ok = false;
  // The reader has undone coding and escaping, so the original texts are expected. The city is the
  // fourth part of ADR, with three empty parts on either side. The empty department that follows
  // the company in the file does not appear in the reader's value.
  const std::string expected =
      JsonArray({Pair(u"VERSION", u"2.1"), Pair(u"N", last + u";" + first + u";;;"),
                 Pair(u"FN", first + u" " + last), Pair(u"NICKNAME", note), Pair(u"ORG", u"A;B\u007F"),
                 Pair(u"ADR;WORK", u";;;" + longCity + u";;;"), Pair(u"EMAIL;INTERNET", u"trailing  ")});
  EXPECT_EQ(RunReader("vcard_dump.py", path, &ok), expected);
  EXPECT_TRUE(ok);
}

TEST(VCardExport, UnconvertibleBirthdayIsNoDate) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // A time with the top bit set cannot be converted. The export still succeeds and merely leaves
  // out BDAY.
  const auto contact = MakeContact({{0x0082001F, u"Ann"}}, 0x8000000000000000ull);
  const std::u16string path = temp.Sub(u"b.vcf");
  ASSERT_TRUE(ExportContactToVCard(*contact, path.c_str()));
  EXPECT_EQ(FileText(path).find("BDAY"), std::string::npos);
}

TEST(VCardExport, BatchNamesFilesByFileAsAndCountsFailures) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // Both contacts share the title that names the file and differ in the first name, so FN tells
  // which card went into which file.
  auto a = MakeContact({{0x0080001F, u"Doe: John?"}, {0x0082001F, u"John"}});
  auto b = MakeContact({{0x0080001F, u"Doe: John?"}, {0x0082001F, u"Jane"}});
  CJyxArray<CContact*> contacts;
  contacts.Add(a.get());
  // The null entry neither fails the batch nor uses up a number: the next card is " (1)".
  contacts.Add(nullptr);
  contacts.Add(b.get());
  ASSERT_TRUE(ExportContactsToVCards(contacts, CString(temp.path().c_str())));
  EXPECT_NE(FileText(temp.Sub(u"Doe_ John_.vcf")).find("FN:John"), std::string::npos);
  EXPECT_NE(FileText(temp.Sub(u"Doe_ John_ (1).vcf")).find("FN:Jane"), std::string::npos);
  // Single null entries are tolerated, but a folder that does not exist makes the whole batch
  // fail.
  EXPECT_FALSE(ExportContactsToVCards(contacts, CString(temp.Sub(u"missing").c_str())));
}

TEST(ContactsCsvExport, HeaderAndHostileRowAreReadBackByCsv) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  auto full = MakeContact(FullValues());
  // Quotes with a separator, a comma, a line break and a letter outside the code page, one kind to
  // a field, so a failure points to its cause.
  auto hostile = MakeContact({{0x0082001F, u"Say \"hi\"; ok"},
                              {0x0090001F, u"a,b@c.example"},
                              {0x00D1001F, u"Line 1\r\nLine 2"},
                              {0x00D2001F, u"K\u00f6ln \u20ac \u0416"}});
  CJyxArray<CContact*> contacts;
  contacts.Add(full.get());
  // A null contact leaves no empty row: the reader is expected to give the header and two rows.
  contacts.Add(nullptr);
  contacts.Add(hostile.get());
  const std::u16string path = temp.Sub(u"contacts.csv");
  ASSERT_TRUE(ExportContactsToCsv(contacts, path.c_str()));
  // The code page has no Cyrillic: the file is UTF-8 with its mark.
  const std::string text = FileText(path);
  // The 42 bytes are the 3 of the mark and 39 of column names, so the comparison ends in the
  // middle of "Country". The complete header is checked through the reader below.
  EXPECT_EQ(text.substr(0, 42), "\xEF\xBB\xBFName;E-mail;Street;City;ZIP;State;Count");
  // Only fields that need it are quoted. The address with a comma stays bare because the separator
  // is a semicolon; quotes inside a quoted field are doubled.
  EXPECT_NE(text.find("\"Say \"\"hi\"\"; ok\";a,b@c.example;\"Line 1\r\nLine 2\";K\xC3\xB6ln \xE2\x82\xAC \xD0\x96;"),
            std::string::npos);
  SKIP_WITHOUT_READERS();
  auto row = [](std::vector<std::u16string> fields) {
    std::vector<std::string> items;
    for (const auto& f : fields) items.push_back(Json(f));
    return JsonArray(items);
  };
  // The Name column is put together from the name parts, or is just the first name if there is no
  // other. Of several e-mail addresses or numbers of one kind only the first is exported: "+49 40
  // 1" appears, "+49 40 2" does not. The plain address columns are the home address. The second
  // contact fills 4 of the 19 columns.
  const std::string expected = JsonArray(
      {row({u"Name", u"E-mail", u"Street", u"City", u"ZIP", u"State", u"Country", u"Home Phone", u"Home Fax",
            u"Mobile Phone", u"Work Street", u"Work City", u"Work ZIP", u"Work State", u"Work Country", u"Work Phone",
            u"Work Fax", u"Company Name", u"Job Title"}),
       row({u"Dr. John Q Doe Jr.", u"j@a.example", u"2 Home Rd", u"Hamburg", u"20095", u"HH", u"DE", u"+49 40 1",
            u"+49 40 9", u"+49 170 1", u"1 Work St", u"Berlin", u"10115", u"BE", u"Germany", u"+49 30 1",
            u"+49 30 9", u"Acme", u"Engineer"}),
       row({u"Say \"hi\"; ok", u"a,b@c.example", u"Line 1\r\nLine 2", u"K\u00f6ln \u20ac \u0416", u"", u"", u"", u"",
            u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u""})});
  bool ok = false;
  EXPECT_EQ(RunReader("csv_dump.py", path, &ok), expected);
  EXPECT_TRUE(ok);
}

std::unique_ptr<CAppointment> FullAppointment() {
  auto a = std::make_unique<CAppointment>();
  // The record id must not show in the UID here, because the appointment has a global id, which is
  // used instead.
  a->m_recordId = 0x1234;
  // The zero byte and the leading 4 check that every byte becomes two hex digits: the UID is
  // 0400ABCDEF, not 40ABCDEF.
  const uint8_t gid[] = {0x04, 0x00, 0xAB, 0xCD, 0xEF};
  // The size is set before the copy because it makes the room that data points to.
  a->m_globalId.SetSize(sizeof gid);
  std::copy(gid, gid + sizeof gid, a->m_globalId.data);
  a->m_subject = u"Team; review, \"Q1\" \\ plan";
  a->m_location = u"Raum 3.14 \u2013 M\u00fcnchen";
  a->m_start = FileTimeOf(2024, 3, 5, 12, 30);
  a->m_end = FileTimeOf(2024, 3, 5, 14, 0);
  // The duration agrees with start and end: 12:30 to 14:00 is 90 minutes.
  a->m_duration = 90;
  a->m_reminderSet = true;
  a->m_reminderMinutes = 15;
  // Busy status 3 is read back as OOF, and the sensitivity 2 below as CLASS:PRIVATE.
  a->m_busyStatus = 3;
  a->m_sensitivity = 2;
  return a;
}

TEST(ICalendarExport, FullAppointmentIsReadBackByIcalendar) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const auto a = FullAppointment();
  const std::u16string path = temp.Sub(u"a.ics");
  ASSERT_TRUE(ExportAppointmentToICalendar(a.get(), path.c_str()));
  const std::string text = FileText(path);
  ExpectLines(text, 75);
  // Unlike the vCard, iCalendar text is written as UTF-8 with backslash escapes, even where it is
  // not ASCII.
  EXPECT_EQ(text.find("QUOTED-PRINTABLE"), std::string::npos);
  // Semicolon, comma and backslash are escaped; the quotes stay as they are.
  EXPECT_NE(text.find("\r\nSUMMARY:Team\\; review\\, \"Q1\" \\\\ plan\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nTRIGGER:-PT15M\r\n"), std::string::npos);
  SKIP_WITHOUT_READERS();
  // DTSTAMP is only reported as present, not compared by value. The trigger is minus 15 minutes as
  // Python prints it: one day back, then 23:45 forward.
  const std::string expected = JsonObject(
      {{"calendar", JsonObject({{"METHOD", Json(u"PUBLISH")},
                                {"PRODID", Json(u"-//Orvanta//QOR Backup Unpack Tool//EN")},
                                {"VERSION", Json(u"2.0")}})},
       {"event", JsonObject({{"CLASS", Json(u"PRIVATE")},
                             {"DTEND", Json(u"2024-03-05T14:00:00+00:00")},
                             {"DTSTAMP", Json(u"present")},
                             {"DTSTART", Json(u"2024-03-05T12:30:00+00:00")},
                             {"LOCATION", Json(a->m_location.GetString())},
                             {"PRIORITY", Json(u"5")},
                             {"SEQUENCE", Json(u"0")},
                             {"SUMMARY", Json(a->m_subject.GetString())},
                             {"TRANSP", Json(u"OPAQUE")},
                             {"UID", Json(u"0400ABCDEF")},
                             {"X-MICROSOFT-CDO-ALLDAYEVENT", Json(u"FALSE")},
                             {"X-MICROSOFT-CDO-BUSYSTATUS", Json(u"OOF")},
                             {"X-MICROSOFT-CDO-IMPORTANCE", Json(u"1")},
                             {"alarms", JsonArray({JsonObject({{"ACTION", Json(u"DISPLAY")},
                                                               {"DESCRIPTION", Json(u"Reminder")},
                                                               {"TRIGGER", Json(u"-1 day, 23:45:00")}})})}})}});
  bool ok = false;
  EXPECT_EQ(RunReader("ical_dump.py", path, &ok), expected);
  EXPECT_TRUE(ok);
}

TEST(ICalendarExport, HostileLongTextIsEscapedFoldedAndReadBack) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  auto a = std::make_unique<CAppointment>();
  std::u16string subject = u"Line1\r\nLine2\nLine3; ";
  // Each round is 9 bytes in UTF-8 and 11 once the comma and the backslash are escaped, so thirty
  // rounds make about 330 bytes. The folds thus fall at changing places among escapes and
  // multi-byte characters.
  for (int i = 0; i < 30; ++i) subject += u"\u0416\u00e9,\u6771\\";
  subject += u"\U0001F600 end";
  a->m_subject = subject.c_str();
  a->m_start = FileTimeOf(2024, 7, 1, 8, 0);
  // No end time is set, so the exporter has to work it out: 08:00 plus 45 minutes gives the 08:45
  // checked below.
  a->m_duration = 45;
  // Neither 7 here nor 9 as the busy status has a name in iCalendar, so CLASS and BUSYSTATUS are
  // left out rather than written with a made-up value.
  a->m_sensitivity = 7;
  a->m_busyStatus = 9;
  // Without a global id the UID starts with the record id as eight hex digits: 77 is 0x4D, hence
  // "0000004D-". What follows the dash is not checked.
  a->m_recordId = 77;
  const std::u16string path = temp.Sub(u"h.ics");
  ASSERT_TRUE(ExportAppointmentToICalendar(a.get(), path.c_str()));
  const std::string text = FileText(path);
  ExpectLines(text, 75);
  EXPECT_EQ(text.find("CLASS"), std::string::npos);
  EXPECT_EQ(text.find("BUSYSTATUS"), std::string::npos);
  EXPECT_NE(text.find("\r\nPRIORITY:5\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nUID:"), std::string::npos);
  SKIP_WITHOUT_READERS();
  bool ok = false;
  const std::string dump = RunReader("ical_dump.py", path, &ok);
  EXPECT_TRUE(ok) << dump;
  std::u16string stored = subject;
  // Every line break of the record is one newline in iCalendar text.
  stored = CrLfToLf(stored);
  EXPECT_NE(dump.find("\"SUMMARY\":" + Json(stored)), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"DTEND\":\"2024-07-01T08:45:00+00:00\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"UID\":\"0000004D-"), std::string::npos) << dump;
}

TEST(ICalendarExport, UnconvertibleStartGivesNoTimesAndNullFails) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  auto a = std::make_unique<CAppointment>();
  a->m_start = 0x8000000000000001ull;
  // With a duration but no usable start there is nothing to reckon the end from, so DTEND has to
  // be missing along with DTSTART. The export itself still succeeds.
  a->m_duration = 30;
  const std::u16string path = temp.Sub(u"bad.ics");
  ASSERT_TRUE(ExportAppointmentToICalendar(a.get(), path.c_str()));
  const std::string text = FileText(path);
  EXPECT_EQ(text.find("DTSTART"), std::string::npos);
  EXPECT_EQ(text.find("DTEND"), std::string::npos);
  EXPECT_NE(text.find("DTSTAMP:"), std::string::npos);
  EXPECT_FALSE(ExportAppointmentToICalendar(nullptr, temp.Sub(u"null.ics").c_str()));
  // A null appointment must be refused before a file is created, not leave an empty one behind.
  EXPECT_FALSE(JyxFileExists(temp.Sub(u"null.ics").c_str()));
}

// Every request of the export is refused once in turn. The export then
// fails and leaves no file (nor a temporary one), or the event carries a
// UID. (That the rest is whole is the exporters' table's job, in
// export_file_test.cpp.)
TEST(ICalendarExport, EventWhenMemoryRunsOutHasItsUidOrIsNotWritten) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  auto a = std::make_unique<CAppointment>();
  a->m_subject = u"No global id";
  a->m_start = FileTimeOf(2024, 7, 1, 8, 0);
  a->m_duration = 45;
  a->m_recordId = 77;
  const std::u16string path = temp.Sub(u"m.ics");
  // Set by the export step and read by check, which therefore always judges the run just made.
  // After the last run it still holds that run's result, which the test's final line looks at.
  bool written = false;
  size_t failed = 0;
  const auto check = [&](size_t n, bool) {
    SCOPED_TRACE("request " + std::to_string(n) + " refused");
    if (!written) {
      ++failed;
      // The whole folder is listed, not just the target path, so a temporary file under another
      // name is found too.
      std::vector<std::string> left;
      content_test::ListTree(temp.path(), u"", left);
      EXPECT_EQ(left, std::vector<std::string>{});
      return;
    }
    const std::string text = FileText(path);
    const size_t uid = text.find("\r\nUID:");
    ASSERT_NE(uid, std::string::npos) << text;
    // "\r\nUID:" is 6 bytes long. A CR LF directly behind it would mean a UID line without a
    // value.
    EXPECT_NE(text.compare(uid + 6, 2, "\r\n"), 0) << text;
  };
  // The file is deleted before every run. Otherwise one left by an earlier run could make a failed
  // export look as if it had written something, or the reverse.
  const size_t runs = testkit::RefuseEachRequestInTurn(
      [&] { JyxDeleteFile(path.c_str()); },
      [&] { written = ExportAppointmentToICalendar(a.get(), path.c_str()); }, check);
  // These last checks guard the test itself: enough requests were refused, at least one refusal
  // made the export fail, and the final run succeeded.
  EXPECT_GT(runs, 10u);
  EXPECT_GT(failed, 0u);
  EXPECT_TRUE(written);
}

struct SNameCase {
  const char* label;
  std::u16string title;
  std::u16string expected;  // the name below the folder
};

// Each forbidden or control character becomes one "_", and a title with nothing left becomes "_"
// as a whole. Device names get a "_" in front in either case, even with something after a dot,
// while COM10 is no device name. 200 characters are cut to 128 and marked with "___". In "Control"
// the literal is split because the c would be read as part of the \x01 escape.
const SNameCase kNameCases[] = {
    {"Plain", u"Doe, John", u"Doe, John.vcf"},
    {"Forbidden", u"a\\b/c:d*e?f\"g<h>i|j", u"a_b_c_d_e_f_g_h_i_j.vcf"},
    {"Control", u"a\tb\x01" u"c", u"a_b_c.vcf"},
    {"Empty", u"", u"_.vcf"},
    {"TrailingDotsAndBlanks", u"name. . ", u"name.vcf"},
    {"OnlyDots", u"...", u"_.vcf"},
    {"DeviceName", u"con", u"_con.vcf"},
    {"DeviceNameWithDot", u"LPT1.txt", u"_LPT1.txt.vcf"},
    {"DeviceNameWithSuperscript", u"com\u00B2", u"_com\u00B2.vcf"},
    {"DeviceLookalike", u"COM10", u"COM10.vcf"},
    {"Long", std::u16string(200, u'x'), std::u16string(128, u'x') + u"___.vcf"},
};

class MakeUniqueFileNameTest : public testing::TestWithParam<SNameCase> {};

TEST_P(MakeUniqueFileNameTest, MakesASafeName) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // The folder is empty, so no number is added and only the cleaning of the title is tested. The
  // folder is given without a final backslash, and one is put in.
  const CString name = MakeUniqueFileName(CString(GetParam().title.c_str()), CString(temp.path().c_str()), u"vcf");
  EXPECT_EQ(std::u16string(name.GetString()), temp.path() + u"\\" + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, MakeUniqueFileNameTest, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<SNameCase>& info) { return info.param.label; });

// A batch export names its files one after another, each created before
// the next is named: every name of a title costs one look at the folder,
// plus one for each file that was there before.
TEST(UniqueFileNames, EachNameLooksAtTheFolderOnce) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  ASSERT_TRUE(content_test::WriteWholeFile(temp.Sub(u"b.eml"), {1}));
  ASSERT_TRUE(content_test::WriteWholeFile(temp.Sub(u"b (1).eml"), {1}));
  // One object serves the whole batch because it remembers how far each title has got. Starting
  // from the bare name each time would take 1 + 2 + ... + 300 = 45150 looks for the title a alone.
  CUniqueFileNames names(temp.path().c_str());
  constexpr int kCount = 300;
  for (int i = 0; i < kCount; ++i) {
    // The two titles take turns, so remembering only the latest title would not be enough.
    for (const char16_t* title : {u"a", u"b"}) {
      const CString name = names.Make(CString(title), u"eml");
      // Nothing named a exists at first, so its numbers follow i. For b the bare name and (1) are
      // taken, so it starts at 2.
      const int suffix = title[0] == u'a' ? i : i + 2;
      const std::u16string expected = std::u16string(title) +
                                      (suffix == 0 ? u"" : u" (" + content_test::Wide(std::to_string(suffix)) + u")");
      ASSERT_EQ(std::u16string(name.GetString()), temp.Sub(expected + u".eml")) << i;
      // The file has to exist before the next name is asked for, as in a real batch export.
      ASSERT_TRUE(content_test::WriteWholeFile(std::u16string(name.GetString()), {1}));
    }
  }
  // Another extension is another family of names.
  EXPECT_EQ(std::u16string(names.Make(CString(u"a"), u"vcf").GetString()), temp.Sub(u"a.vcf"));
  // 600 looks for the names made in the loop, 2 more for the b files that were there before, and 1
  // for a.vcf: 603.
  EXPECT_EQ(names.GetProbeCount(), uint64_t(2 * kCount + 2 + 1));
}

TEST(MakeUniqueFileName, CountsUpPastExistingFiles) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  ASSERT_TRUE(content_test::WriteWholeFile(temp.Sub(u"a.eml"), {1}));
  ASSERT_TRUE(content_test::WriteWholeFile(temp.Sub(u"a (1).eml"), {1}));
  // The folder ends in a backslash here, and no second one may be added. a.eml and a (1).eml are
  // taken, so the first free name is a (2).eml.
  const CString name = MakeUniqueFileName(CString(u"a"), CString((temp.path() + u"\\").c_str()), u"eml");
  EXPECT_EQ(std::u16string(name.GetString()), temp.Sub(u"a (2).eml"));
}

}  // namespace
