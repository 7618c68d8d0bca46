// The exporters over a file that is already there (the user chose to
// replace it): a good export replaces it, and one that fails at any point
// leaves it byte for byte as it was, with no temporary file beside it. An
// export that runs out of memory either fails so or writes the whole file.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "content/export/msg_export.h"
#include "content/export/pim_export.h"
#include "content/export/reg_export.h"
#include "content/extract/unpacker.h"
#include "content/registry/reg_tree.h"
#include "content/tests/content_test_util.h"
#include "foundation/sys/sync.h"
#include "testkit/alloc/allocation_probe.h"

namespace {

using content_test::CTempFolder;
using content_test::ReadWholeFile;
using content_test::WriteWholeFile;
using CContact = CPimReader::CContact;

struct SExportCase {
  const char* label;
  const char16_t* fileName;
  std::function<bool(const char16_t* path)> run;
  std::string firstLine;  // of the new file
};

// One record of each kind, made once, with text that each encoder has to
// escape, quote or convert.
struct SRecords {
  SRecords() {
    // File as, title, first, middle and last name; the rest empty.
    const char16_t* const names[] = {u"Berg, Anna", u"Dr.", u"Anna \"Annie\"", u"", u"B\u00e9rg;\r\nvon"};
    for (int i = 0; i < CContact::kContactPropertyCount; ++i) {
      const uint32_t id = CContact::kContactProperties[i];
      const int at = contact.m_values.Add(i < 5 ? CString(names[i]) : CString());
      contact.m_valueIndex.SetValue(id, uint32_t(at));
    }
    contacts.Add(&contact);
    appointment.m_subject = u"Review; notes, \"draft\"\r\nsecond line \u00e9";
    appointment.m_location = u"Room 4, floor 2";
    appointment.m_recordId = 7;
    appointment.m_duration = 30;
    message.m_text = u"See you at eight; \"bring\" it\r\n\u00e9t\u00e9 \U0001F600";
    message.m_address = u"\"\u00c4nn\" <+4930111>";
    message.m_sent = 133000000000000000ull;
    message.m_received = 133000000600000000ull;
    messages.Add(&message);
    CRegTree::CNode* key = registry.GetRoot().AddPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Qor"), CString());
    const char16_t text[] = u"C:\\Qor \"1\"";
    const uint8_t dword[] = {0x2A, 0, 0, 0};
    key->SetValue(CString(u"Path"), 1, reinterpret_cast<const uint8_t*>(text), sizeof text);
    key->SetValue(CString(u"Count"), 4, dword, 4);
    registry.GetRoot().AddPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Qor\\Sub"), CString());
  }
  CContact contact;
  CJyxArray<CContact*> contacts;
  CPimReader::CAppointment appointment;
  CSmsReader::CSmsMsg message;
  CJyxArray<CSmsReader::CSmsMsg*> messages;
  CRegTree registry;
  CString registryKey{u"HKEY_LOCAL_MACHINE\\Software"};  // made before any request is refused
};

const SRecords& Records() {
  static const SRecords records;
  return records;
}

std::vector<SExportCase> ExportCases() {
  const SRecords& r = Records();
  return {
      {"VCard", u"c.vcf", [&r](const char16_t* p) { return ExportContactToVCard(r.contact, p); },
       "BEGIN:VCARD"},
      {"ContactsCsv", u"c.csv", [&r](const char16_t* p) { return ExportContactsToCsv(r.contacts, p); },
       "Name;E-mail;"},
      {"ICalendar", u"a.ics",
       [&r](const char16_t* p) { return ExportAppointmentToICalendar(&r.appointment, p); },
       "BEGIN:VCALENDAR"},
      {"Mail", u"m.eml", [&r](const char16_t* p) { return ExportSmsToEml(&r.message, p); }, "Subject: "},
      // The message holds characters outside the ANSI code page: UTF-8.
      {"MessagesCsv", u"m.csv", [&r](const char16_t* p) { return ExportSmsToCsv(r.messages, p); },
       "\xEF\xBB\xBF" "Address;Sent Date;"},
      {"Registry", u"r.reg",
       [&r](const char16_t* p) {
         CUnpacker unpacker;
         return ExportRegFile(unpacker, r.registry, r.registryKey, p);
       },
       std::string("\xFF\xFEW\0i\0n\0", 8)},
  };
}

// Failures name the case.
void PrintTo(const SExportCase& c, std::ostream* os) {
  *os << c.label;
}

const std::vector<uint8_t> kOldBytes = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

std::vector<std::string> Entries(const CTempFolder& temp) {
  std::vector<std::string> out;
  content_test::ListTree(temp.path(), u"", out);
  return out;
}

// The file's bytes with the time of the export (iCalendar's DTSTAMP) blanked.
std::string Comparable(const std::vector<uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  const size_t stamp = text.find("\r\nDTSTAMP:");
  if (stamp != std::string::npos) text.replace(stamp + 10, 16, 16, '*');
  return text;
}

std::string FirstLine(const std::vector<uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  return text.substr(0, text.find("\r\n"));
}

class ExportOverFile : public ::testing::TestWithParam<SExportCase> {};

TEST_P(ExportOverFile, GoodExportReplacesTheFile) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string path = temp.Sub(GetParam().fileName);
  ASSERT_TRUE(WriteWholeFile(path, kOldBytes));
  ASSERT_TRUE(GetParam().run(path.c_str()));
  EXPECT_EQ(FirstLine(ReadWholeFile(path)).substr(0, GetParam().firstLine.size()), GetParam().firstLine);
  EXPECT_EQ(Entries(temp), std::vector<std::string>{content_test::Narrow(GetParam().fileName)});
}

// Every request of the export is refused once in turn: the export fails
// and leaves the old file, or it writes what an export with memory enough
// writes (nothing dropped for a refused request).
TEST_P(ExportOverFile, ExportWhenMemoryRunsOutIsWholeOrLeavesTheFile) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  const std::u16string path = temp.Sub(GetParam().fileName);
  const std::u16string good = temp.Sub(u"good");
  ASSERT_TRUE(GetParam().run(good.c_str()));
  const std::string whole = Comparable(ReadWholeFile(good));
  ASSERT_TRUE(JyxDeleteFile(good.c_str()));
  const std::vector<std::string> only = {content_test::Narrow(GetParam().fileName)};
  bool written = false;
  size_t failed = 0;
  testkit::RefuseEachRequestInTurn([&] { ASSERT_TRUE(WriteWholeFile(path, kOldBytes)); },
                                   [&] { written = GetParam().run(path.c_str()); },
                                   [&](size_t n, bool) {
                                     SCOPED_TRACE("request " + std::to_string(n) + " refused");
                                     const std::vector<uint8_t> now = ReadWholeFile(path);
                                     if (written)
                                       EXPECT_EQ(Comparable(now), whole);
                                     else
                                       EXPECT_EQ(now, kOldBytes);
                                     failed += written ? 0 : 1;
                                     EXPECT_EQ(Entries(temp), only);
                                   });
  EXPECT_GT(failed, 0u);
  EXPECT_TRUE(written);
}

INSTANTIATE_TEST_SUITE_P(Exporters, ExportOverFile, ::testing::ValuesIn(ExportCases()),
                         [](const ::testing::TestParamInfo<SExportCase>& info) { return info.param.label; });

// An export whose stop event is set before it begins writes nothing: a CSV
// file leaves the file that was there, a batch leaves its folder empty.
TEST(StoppedExport, WritesNothing) {
  const SRecords& r = Records();
  CJyxArray<CPimReader::CAppointment*> appointments;
  appointments.Add(const_cast<CPimReader::CAppointment*>(&r.appointment));
  const CJyxEvent stop(true);
  const struct {
    const char* label;
    bool file;
    std::function<bool(const char16_t* target)> run;
  } cases[] = {
      {"ContactsCsv", true, [&](const char16_t* t) { return ExportContactsToCsv(r.contacts, t, &stop); }},
      {"MessagesCsv", true, [&](const char16_t* t) { return ExportSmsToCsv(r.messages, t, &stop); }},
      {"VCards", false, [&](const char16_t* t) { return ExportContactsToVCards(r.contacts, t, &stop); }},
      {"Mails", false, [&](const char16_t* t) { return ExportSmsFolderToEml(r.messages, t, &stop); }},
      {"ICalendars", false,
       [&](const char16_t* t) { return ExportAppointmentsToICalendar(appointments, t, &stop); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CTempFolder temp;
    ASSERT_TRUE(temp.ok());
    const std::u16string path = temp.Sub(u"old.csv");
    if (c.file) {
      ASSERT_TRUE(WriteWholeFile(path, kOldBytes));
    }
    EXPECT_FALSE(c.run(c.file ? path.c_str() : temp.path().c_str()));
    EXPECT_EQ(Entries(temp), c.file ? std::vector<std::string>{"old.csv"} : std::vector<std::string>{});
    if (c.file) {
      EXPECT_EQ(ReadWholeFile(path), kOldBytes);
    }
  }
}

}  // namespace
