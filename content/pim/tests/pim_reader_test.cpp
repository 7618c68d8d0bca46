// CPimReader over EDB volumes made by testkit: every record of the five
// tables through a canonical dump, the value rules per property (present,
// absent, wrong size), speed-dial order, full names and missing tables.

#include "content/pim/pim_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "content/db/edb_volume.h"
#include "content/tests/content_test_util.h"
#include "testkit/alloc/allocation_probe.h"
#include "testkit/pim_fixture.h"

namespace {

using content_test::Narrow;
using testkit::PimText;
using testkit::PimU16;
using testkit::PimU32;
using testkit::PimU64;
using testkit::SPimCell;
using testkit::SPimTable;

// The image is copied into the volume's own buffer before Open, which reads it from there. If the
// buffer cannot be had, the result is false and nothing is copied or opened.
bool OpenVolume(CEdbVol& volume, const std::vector<uint8_t>& image) {
  if (!volume.m_image.SetSize(image.size())) return false;
  std::copy(image.begin(), image.end(), volume.m_image.data);
  return volume.Open();
}

// Text with units above 127 shown as \uXXXX.
std::string Show(const CString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c >= 32 && c < 127) {
      out += char(c);
    } else {
      // Backslash, u, four digits and the closing zero take seven bytes. A 16-bit unit needs no
      // more than four digits, so eight bytes are enough.
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
      out += buf;
    }
  }
  return out;
}

// Two upper-case digits per byte without separators: the bytes AB 01 give "AB01". An empty buffer
// gives an empty string and its data pointer is not touched.
std::string Hex(const CJyxBinaryBuffer& bytes) {
  std::string out;
  for (uint32_t i = 0; i < bytes.size; ++i) {
    char buf[4];
    snprintf(buf, sizeof buf, "%02X", bytes.data[i]);
    out += buf;
  }
  return out;
}

// Widening to 64 bits lets one helper print flags, counters and times alike. A bool comes out as 0
// or 1, and a negative number would show as a very large one.
std::string N(uint64_t v) { return std::to_string(v); }

std::string DumpContact(const CPimReader::CContact& c) {
  std::string out = "contact full=\"" + Show(c.GetFullName()) + "\" flag=" + N(c.m_flag) +
                    " birthday=" + N(c.m_birthday) + " anniversary=" + N(c.m_anniversary) + "\n";
  // The lines follow the order of the reader's own property list, not the order of columns in the
  // table, so a change to that list changes the expected dump.
  for (uint32_t id : CPimReader::CContact::kContactProperties) {
    const CString value = c.GetProperty(id);
    // Absent and empty texts are both skipped, so the dump cannot tell one from the other.
    if (value.IsEmpty()) continue;
    char buf[16];
    snprintf(buf, sizeof buf, "%08X", unsigned(id));
    out += std::string("  ") + buf + "=" + Show(value) + "\n";
  }
  return out;
}

// Every field of every record of the reader, one block per array.
std::string DumpPim(const CPimReader& r) {
  // The blocks come in a fixed order whatever order the tables were loaded in, and records keep
  // their array order, so a sorting mistake shows up as a difference. A reader with no records
  // gives an empty string, which the clearing and out-of-memory tests compare against.
  std::string out;
  for (int i = 0; i < r.m_speedDials.count; ++i) {
    const auto& s = *r.m_speedDials.data[i];
    out += "speed " + N(s.m_index) + " " + Show(s.GetName()) + " " + Show(s.GetNumber()) + "\n";
  }
  for (int i = 0; i < r.m_contacts.count; ++i) out += DumpContact(*r.m_contacts.data[i]);
  for (int i = 0; i < r.m_tasks.count; ++i) {
    const auto& t = *r.m_tasks.data[i];
    out += "task \"" + Show(t.GetSubject()) + "\" prio=" + N(t.m_priority) + " start=" + N(t.m_start) +
           " due=" + N(t.m_due) + " done=" + N(t.m_completedOn) + " recurring=" + N(t.m_recurring) +
           " complete=" + N(t.m_complete) + " reminder=" + N(t.m_reminder) + " sens=" + N(t.m_sensitivity) + "\n";
  }
  for (int i = 0; i < r.m_callLog.count; ++i) {
    const auto& c = *r.m_callLog.data[i];
    out += "call id=" + N(c.m_recordId) + " " + Show(c.GetNumber()) + " \"" + Show(c.GetName()) +
           "\" start=" + N(c.m_start) + " end=" + N(c.m_end) + " flags=" + N(c.m_flags) + "\n";
  }
  for (int i = 0; i < r.m_appointments.count; ++i) {
    const auto& a = *r.m_appointments.data[i];
    // An empty global id leaves nothing after "gid=". The text fields of the location and the
    // reminder file behave the same way when absent.
    out += "appt id=" + N(a.m_recordId) + " gid=" + Hex(a.m_globalId) + " \"" + Show(a.GetSubject()) + "\" at \"" +
           Show(a.GetLocation()) + "\" start=" + N(a.m_start) + " end=" + N(a.m_end) + " dur=" + N(a.m_duration) +
           " allday=" + N(a.m_allDay) + " recurring=" + N(a.m_recurring) + " reminder=" + N(a.m_reminderSet) +
           " file=" + Show(a.GetReminderFile()) + " minutes=" + N(a.m_reminderMinutes) +
           " busy=" + N(a.m_busyStatus) + " sens=" + N(a.m_sensitivity) + "\n";
  }
  return out;
}

// One result per table, so that a test can require a single loader to fail while the other four
// succeed.
struct SLoadResults {
  bool speed, contacts, tasks, calls, appointments;
};

// Every loader runs even if an earlier one failed. The count of unreadable records starts again
// with each load, so after this call it speaks for the appointments alone; a test that wants
// another table's count must call that loader itself.
SLoadResults LoadAll(CPimReader& reader, const CEdbVol& volume) {
  SLoadResults r{};
  r.speed = reader.LoadSpeedDial(volume);
  r.contacts = reader.LoadContacts(volume);
  r.tasks = reader.LoadTasks(volume);
  r.calls = reader.LoadCallLog(volume);
  r.appointments = reader.LoadAppointments(volume);
  return r;
}

// What DumpPim must print for the standard tables. Speed dials stand in index order with 0 first,
// while appointments are not ordered by start: the second one begins earlier. The meeting's end
// less its start is 54000000000 units of 100 ns, the 90 minutes shown as dur, but the holiday has
// dur=1440 with end=0, so dur is a field read by itself. The damaged task record leaves no line.
// The doubled backslash is C++ escaping for the single one Show writes.
const char kStandardDump[] =
    "speed 0 No slot +4930444\n"
    "speed 1 Home +4930111\n"
    "speed 3 Office +4930222\n"
    "speed 5 Voice mail +49171333\n"
    "contact full=\"Dr. Anna Maria Berg Jr.\" flag=1 birthday=119718432000000000 anniversary=133537590000000000\n"
    "  0080001F=Berg, Anna\n"
    "  0081001F=Dr.\n"
    "  0082001F=Anna\n"
    "  0083001F=Maria\n"
    "  0084001F=Berg\n"
    "  0085001F=Jr.\n"
    "  0086001F=Annie\n"
    "  008A001F=Caf\\u00E9\n"
    "  0090001F=anna@example.org\n"
    "  0096001F=+49171555\n"
    "  00A7001F=http://example.org/anna\n"
    "  00D1001F=Hauptstr. 1\n"
    "  00D2001F=Berlin\n"
    "  00E5001F=Germany\n"
    "contact full=\"Ben Kraus\" flag=0 birthday=0 anniversary=0\n"
    "  0082001F=Ben\n"
    "  0084001F=Kraus\n"
    "contact full=\"Prof.\" flag=0 birthday=0 anniversary=0\n"
    "  0081001F=Prof.\n"
    "task \"File taxes\" prio=2 start=133537590000000000 due=133543908000000000 done=133540992000000000"
    " recurring=1 complete=1 reminder=133537608000000000 sens=3\n"
    "task \"Call back\" prio=1 start=0 due=0 done=0 recurring=0 complete=0 reminder=0 sens=0\n"
    "call id=1073811457 +4930111 \"Home\" start=133529115000000000 end=133529117700000000 flags=1\n"
    "call id=1073811458 +49171555 \"\" start=133529760000000000 end=133529760000000000 flags=2\n"
    "call id=1073811459 +4989000 \"\" start=133529760000000000 end=0 flags=4096\n"
    "appt id=1073815553 gid=040000008200E00074C5 \"Team meeting\" at \"Room 4\" start=133565328000000000"
    " end=133565382000000000 dur=90 allday=0 recurring=1 reminder=1 file=\\Windows\\Alarm1.wav minutes=15"
    " busy=2 sens=1\n"
    "appt id=1073815554 gid= \"Holiday\" at \"\" start=133565319000000000 end=0 dur=1440 allday=1"
    " recurring=0 reminder=0 file= minutes=0 busy=3 sens=0\n";

TEST(PimReader, StandardVolumeDumpsEveryRecord) {
  CEdbVol volume;
  ASSERT_TRUE(OpenVolume(volume, testkit::BuildPimVolume(testkit::StandardPimTables())));
  CPimReader reader;
  const SLoadResults loaded = LoadAll(reader, volume);
  // The results are checked apart from the dump, so that a loader which fills its array but
  // reports failure is noticed too.
  EXPECT_TRUE(loaded.speed && loaded.contacts && loaded.tasks && loaded.calls && loaded.appointments);
  EXPECT_EQ(DumpPim(reader), kStandardDump);
}

// One property in a table of its own: the column's storage type decides
// the value's size, so a property can be present, absent (null cell or no
// column at all) or of the wrong size.
struct SValueCase {
  // Also becomes the last part of the test's name, so it has to be unique in the list and made of
  // letters, digits or underscores.
  const char* label;
  const char16_t* table;
  // Where the id differs from the one the reader looks for, as in the NoColumn cases, the table
  // lacks the wanted column altogether.
  uint32_t property_id;
  // Decides how the bytes are stored and so the size the reader sees. The same property is tried
  // under several types to reach the wrong-size paths.
  uint16_t storage_type;
  bool present;                  // false: the cell is null
  // Not used when present is false.
  std::vector<uint8_t> bytes;
  // Picks the one field under test out of the loaded reader, as text, so cases of different field
  // types can share one list.
  std::function<std::string(const CPimReader&)> field;
  std::string expected;
};

// Here and in the helpers below, "none" means that no record was loaded. That keeps a dropped
// record apart from a record whose field fell back to 0 or to an empty text.
std::string FirstSpeedIndex(const CPimReader& r) {
  return r.m_speedDials.count ? N(r.m_speedDials.data[0]->m_index) : "none";
}
// Priority has two fallbacks: 1 when the cell is null or the column is missing, but 0 when a value
// is there in a size other than four bytes.
std::string FirstTaskPriority(const CPimReader& r) {
  return r.m_tasks.count ? N(r.m_tasks.data[0]->m_priority) : "none";
}
// A time is taken from eight raw bytes or from a date column. Four bytes, a seven-byte blob and a
// null all give 0.
std::string FirstTaskStart(const CPimReader& r) { return r.m_tasks.count ? N(r.m_tasks.data[0]->m_start) : "none"; }
// A four-byte value counts as set when it is not zero, so 2 prints as 1. A bit column works as
// well, while a two-byte 1 is of the wrong size and gives 0.
std::string FirstTaskRecurring(const CPimReader& r) {
  return r.m_tasks.count ? N(r.m_tasks.data[0]->m_recurring) : "none";
}
// An absent subject is an empty text, not "none", because the task itself is still loaded.
std::string FirstTaskSubject(const CPimReader& r) {
  return r.m_tasks.count ? Show(r.m_tasks.data[0]->GetSubject()) : "none";
}
std::string FirstCallFlags(const CPimReader& r) { return r.m_callLog.count ? N(r.m_callLog.data[0]->m_flags) : "none"; }
// The id has no fixed length. A null cell and a present but empty blob both end as no bytes.
std::string FirstGlobalId(const CPimReader& r) {
  return r.m_appointments.count ? Hex(r.m_appointments.data[0]->m_globalId) : "none";
}
// One byte with the value 1 does not set the flag when it comes from a blob column, although a bit
// column holding 1 sets the recurring flag of a task.
std::string FirstReminderSet(const CPimReader& r) {
  return r.m_appointments.count ? N(r.m_appointments.data[0]->m_reminderSet) : "none";
}
std::string FirstBirthday(const CPimReader& r) {
  return r.m_contacts.count ? N(r.m_contacts.data[0]->m_birthday) : "none";
}
std::string FirstContactFlag(const CPimReader& r) {
  return r.m_contacts.count ? N(r.m_contacts.data[0]->m_flag) : "none";
}
std::string FirstContactFirstName(const CPimReader& r) {
  return r.m_contacts.count ? Show(r.m_contacts.data[0]->GetProperty(0x0082001F)) : "none";
}

using testkit::kEdbBit;
using testkit::kEdbBlob;
using testkit::kEdbDate;
using testkit::kEdbRaw8;
using testkit::kEdbText;
using testkit::kEdbU16;
using testkit::kEdbU32;

// Date columns convert by day: PimDate(0, 0) gives 94354848000000000 and a day is 864000000000
// units, so 29356 days add 25363584000000000 and make the birthday 119718432000000000. The text
// with a zero inside is built with an explicit length of 9, since a plain literal would stop at
// the zero before the reader could. In SubjectOddByte the lone last byte 'B' is read as a whole
// unit with a zero upper half, giving "AB". The flags blob must have exactly four bytes: 0x1001
// reads as 4097, while three or five bytes give 0.
const SValueCase kValueCases[] = {
    {"SpeedIndexU16", u"speed.db", 0x00020002, kEdbU16, true, PimU16(7), FirstSpeedIndex, "7"},
    {"SpeedIndexNull", u"speed.db", 0x00020002, kEdbU16, false, {}, FirstSpeedIndex, "0"},
    {"SpeedIndexFourBytes", u"speed.db", 0x00020002, kEdbU32, true, PimU32(7), FirstSpeedIndex, "0"},
    {"SpeedIndexNoColumn", u"speed.db", 0x00030002, kEdbU16, true, PimU16(7), FirstSpeedIndex, "0"},
    {"PriorityU32", u"Tasks Database", 0x00600013, kEdbU32, true, PimU32(2), FirstTaskPriority, "2"},
    {"PriorityNull", u"Tasks Database", 0x00600013, kEdbU32, false, {}, FirstTaskPriority, "1"},
    {"PriorityNoColumn", u"Tasks Database", 0x00610013, kEdbU32, true, PimU32(2), FirstTaskPriority, "1"},
    {"PriorityTwoBytes", u"Tasks Database", 0x00600013, kEdbU16, true, PimU16(2), FirstTaskPriority, "0"},
    {"PriorityEightBytes", u"Tasks Database", 0x00600013, kEdbRaw8, true, PimU64(2), FirstTaskPriority, "0"},
    {"StartEightBytes", u"Tasks Database", 0x00620040, kEdbRaw8, true, PimU64(133537590000000000ull),
     FirstTaskStart, "133537590000000000"},
    {"StartDateColumn", u"Tasks Database", 0x00620040, kEdbDate, true, testkit::PimDate(0, 0), FirstTaskStart,
     "94354848000000000"},
    {"StartFourBytes", u"Tasks Database", 0x00620040, kEdbU32, true, PimU32(1234), FirstTaskStart, "0"},
    {"StartNull", u"Tasks Database", 0x00620040, kEdbRaw8, false, {}, FirstTaskStart, "0"},
    {"StartSevenByteBlob", u"Tasks Database", 0x00620040, kEdbBlob, true, {1, 2, 3, 4, 5, 6, 7}, FirstTaskStart, "0"},
    {"RecurringU32Two", u"Tasks Database", 0x0022000B, kEdbU32, true, PimU32(2), FirstTaskRecurring, "1"},
    {"RecurringU32Zero", u"Tasks Database", 0x0022000B, kEdbU32, true, PimU32(0), FirstTaskRecurring, "0"},
    {"RecurringBitSet", u"Tasks Database", 0x0022000B, kEdbBit, true, {1}, FirstTaskRecurring, "1"},
    {"RecurringBitNull", u"Tasks Database", 0x0022000B, kEdbBit, false, {}, FirstTaskRecurring, "0"},
    {"RecurringTwoBytes", u"Tasks Database", 0x0022000B, kEdbU16, true, PimU16(1), FirstTaskRecurring, "0"},
    {"SubjectText", u"Tasks Database", 0x0020001F, kEdbText, true, PimText(u"Plan"), FirstTaskSubject, "Plan"},
    {"SubjectNull", u"Tasks Database", 0x0020001F, kEdbText, false, {}, FirstTaskSubject, ""},
    {"SubjectEndsAtZero", u"Tasks Database", 0x0020001F, kEdbText, true, PimText(std::u16string(u"Plan\0junk", 9)),
     FirstTaskSubject, "Plan"},
    {"SubjectOddByte", u"Tasks Database", 0x0020001F, kEdbText, true, {'A', 0, 'B'}, FirstTaskSubject, "AB"},
    {"CallFlagsBlobFour", u"clog.db", 0x00040003, kEdbBlob, true, PimU32(0x1001), FirstCallFlags, "4097"},
    {"CallFlagsBlobThree", u"clog.db", 0x00040003, kEdbBlob, true, {1, 0x10, 0}, FirstCallFlags, "0"},
    {"CallFlagsBlobFive", u"clog.db", 0x00040003, kEdbBlob, true, {1, 0x10, 0, 0, 0}, FirstCallFlags, "0"},
    {"GlobalIdBlob", u"Appointments Database", 0x00470041, kEdbBlob, true, {0xAB, 0x01}, FirstGlobalId, "AB01"},
    {"GlobalIdNull", u"Appointments Database", 0x00470041, kEdbBlob, false, {}, FirstGlobalId, ""},
    {"GlobalIdEmpty", u"Appointments Database", 0x00470041, kEdbBlob, true, {}, FirstGlobalId, ""},
    {"ReminderSetU32", u"Appointments Database", 0x0028000B, kEdbU32, true, PimU32(1), FirstReminderSet, "1"},
    {"ReminderSetOneByteBlob", u"Appointments Database", 0x0028000B, kEdbBlob, true, {1}, FirstReminderSet, "0"},
    {"BirthdayFourBytes", u"Contacts Database", 0x00F00040, kEdbU32, true, PimU32(5), FirstBirthday, "0"},
    {"BirthdayDate", u"Contacts Database", 0x00F00040, kEdbDate, true, testkit::PimDate(0, 29356), FirstBirthday,
     "119718432000000000"},
    {"ContactFlagTwoBytes", u"Contacts Database", 0x01020013, kEdbU16, true, PimU16(1), FirstContactFlag, "0"},
    {"ContactFlagBit", u"Contacts Database", 0x01020013, kEdbBit, true, {1}, FirstContactFlag, "1"},
    {"FirstNameText", u"Contacts Database", 0x0082001F, kEdbText, true, PimText(u"Eva"), FirstContactFirstName, "Eva"},
    {"FirstNameNull", u"Contacts Database", 0x0082001F, kEdbText, false, {}, FirstContactFirstName, ""},
};

// Failures name the case, not its bytes.
void PrintTo(const SValueCase& c, std::ostream* os) { *os << c.label; }

// Holds no state: each case builds its own volume and reader, so cases can run alone or in any
// order.
class PimValueRule : public ::testing::TestWithParam<SValueCase> {};

TEST_P(PimValueRule, FieldTakesTheValueOnlyAtItsSize) {
  const SValueCase& c = GetParam();
  // The table has a single column, so whatever the record holds, all other properties of the
  // record take their absent value.
  SPimTable table{c.table, 0, {{c.property_id, c.storage_type}}, {}, {}};
  std::vector<SPimCell> record;
  // Leaving the cell out of the record is how the fixture is told to store a null.
  if (c.present) record.push_back({c.property_id, c.bytes});
  // The record is added even when it has no cells. Without it the table would be empty and the
  // field would read "none".
  table.records.push_back(record);
  CEdbVol volume;
  ASSERT_TRUE(OpenVolume(volume, testkit::BuildPimVolume({table})));
  CPimReader reader;
  // Only one of the five tables exists, so four loads fail by design and the results are ignored.
  // This spares each case from naming its loader.
  LoadAll(reader, volume);
  EXPECT_EQ(c.field(reader), c.expected);
}

// The labels replace the running numbers GoogleTest would use, which lets a single case be picked
// by name in a filter.
INSTANTIATE_TEST_SUITE_P(Cases, PimValueRule, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<SValueCase>& info) { return info.param.label; });

TEST(PimReader, SpeedDialsComeOutByIndex) {
  SPimTable table{u"speed.db", 0, {{0x0007001F, kEdbText}, {0x00020002, kEdbU16}}, {}, {}};
  // Stored out of order and with 4 missing. The names carry the index, so the check also sees
  // whether each name moved with its number, and the gap must not be filled.
  for (uint16_t index : {5, 1, 3, 2})
    table.records.push_back({{0x0007001F, PimText(u"n" + content_test::Wide(std::to_string(index)))},
                             {0x00020002, PimU16(index)}});
  CEdbVol volume;
  ASSERT_TRUE(OpenVolume(volume, testkit::BuildPimVolume({table})));
  CPimReader reader;
  ASSERT_TRUE(reader.LoadSpeedDial(volume));
  std::string order;
  for (int i = 0; i < reader.m_speedDials.count; ++i)
    order += N(reader.m_speedDials.data[i]->m_index) + ":" + Narrow(reader.m_speedDials.data[i]->GetName()) + " ";
  EXPECT_EQ(order, "1:n1 2:n2 3:n3 5:n5 ");
}

struct SNameCase {
  // An empty string in one of the five parts means that its cell is left out of the record, not
  // that an empty text is stored.
  const char* title;
  const char* first;
  const char* middle;
  const char* last;
  const char* suffix;
  const char* full;
};

// With only a first name and a suffix the result is "Anna III", with one blank where two parts are
// missing. The last entry has no parts: the contact must still be loaded, with an empty full name.
const SNameCase kNameCases[] = {
    {"", "Anna", "", "Berg", "", "Anna Berg"},
    {"Dr.", "", "", "", "", "Dr."},
    {"", "", "", "Berg", "", "Berg"},
    {"Dr.", "Anna", "Maria", "Berg", "Jr.", "Dr. Anna Maria Berg Jr."},
    {"", "Anna", "", "", "III", "Anna III"},
    {"", "", "", "", "", ""},
};

TEST(PimReader, FullNameJoinsTheNonEmptyPartsByOneBlank) {
  SPimTable table{u"Contacts Database", 0, {}, {}, {}};
  // The order must match that of parts below, because the same index picks the id and the text.
  const uint32_t ids[] = {0x0081001F, 0x0082001F, 0x0083001F, 0x0084001F, 0x0085001F};
  for (uint32_t id : ids) table.columns.push_back({id, kEdbText});
  for (const SNameCase& c : kNameCases) {
    std::vector<SPimCell> record;
    const char* parts[] = {c.title, c.first, c.middle, c.last, c.suffix};
    for (int i = 0; i < 5; ++i)
      if (*parts[i]) record.push_back({ids[i], PimText(content_test::Wide(parts[i]))});
    table.records.push_back(record);
  }
  CEdbVol volume;
  ASSERT_TRUE(OpenVolume(volume, testkit::BuildPimVolume({table})));
  CPimReader reader;
  ASSERT_TRUE(reader.LoadContacts(volume));
  // Checked as fatal before the loop, which uses the reader's index on kNameCases. Contacts must
  // come out in stored order for the pairs to fit.
  ASSERT_EQ(reader.m_contacts.count, int(std::size(kNameCases)));
  for (int i = 0; i < reader.m_contacts.count; ++i)
    EXPECT_EQ(Narrow(reader.m_contacts.data[i]->GetFullName()), kNameCases[i].full) << "contact " << i;
}

// Looks up ids the contact does not keep and expects an empty text instead of a neighbour's value.
TEST(PimReader, ContactGivesNothingForPropertiesOutsideItsList) {
  CEdbVol volume;
  ASSERT_TRUE(OpenVolume(volume, testkit::BuildPimVolume(testkit::StandardPimTables())));
  CPimReader reader;
  ASSERT_TRUE(reader.LoadContacts(volume));
  ASSERT_EQ(reader.m_contacts.count, 3);
  for (int i = 0; i < reader.m_contacts.count; ++i) {
    const CPimReader::CContact& contact = *reader.m_contacts.data[i];
    // The number of values is the same for each contact, however few properties it has: Ben has
    // two texts and still holds a full set.
    EXPECT_EQ(contact.m_values.count, CPimReader::CContact::kContactPropertyCount);
    EXPECT_TRUE(contact.GetProperty(0x0087001F).IsEmpty());
    EXPECT_TRUE(contact.GetProperty(0x00A2001F).IsEmpty());
    // Differs from the first-name id only in its low half, so a lookup that compared just the
    // upper half would wrongly answer "Anna" for the first contact.
    EXPECT_TRUE(contact.GetProperty(0x0082001E).IsEmpty());
  }
  // The counterpart to the checks above: a lookup that gave nothing for every id would pass them
  // all.
  EXPECT_EQ(Narrow(reader.m_contacts.data[0]->GetProperty(0x0082001F)), "Anna");
}

TEST(PimReader, VolumeWithoutCallLogLoadsTheOtherTables) {
  CEdbVol with_log;
  ASSERT_TRUE(OpenVolume(with_log, testkit::BuildPimVolume(testkit::StandardPimTables(true))));
  CEdbVol without_log;
  ASSERT_TRUE(OpenVolume(without_log, testkit::BuildPimVolume(testkit::StandardPimTables(false))));
  CPimReader reader;
  // The reader first gets three calls from the other volume. Only then can the failed load below
  // show that it drops old entries instead of keeping them.
  ASSERT_TRUE(reader.LoadCallLog(with_log));
  ASSERT_EQ(reader.m_callLog.count, 3);

  const SLoadResults loaded = LoadAll(reader, without_log);
  EXPECT_FALSE(loaded.calls);
  EXPECT_EQ(reader.m_callLog.count, 0);
  EXPECT_TRUE(loaded.speed && loaded.contacts && loaded.tasks && loaded.appointments);
  std::string expected = kStandardDump;
  // The expected text is the standard dump without its call lines: everything from the first "call
  // id=" up to the first "appt id=" goes. The task "Call back" is not hit, since the search
  // respects case.
  const size_t calls = expected.find("call id=");
  expected.erase(calls, expected.find("appt id=") - calls);
  EXPECT_EQ(DumpPim(reader), expected);
}

TEST(PimReader, EmptyTableLoadsAndMissingTableFails) {
  SPimTable empty{u"Tasks Database", 0, {{0x0020001F, kEdbText}}, {}, {}};
  // A table named like another in other case is a different table.
  SPimTable other_case{u"CLOG.DB", 0, {{0x0006001F, kEdbText}}, {{{0x0006001F, PimText(u"1")}}}, {}};
  CEdbVol volume;
  ASSERT_TRUE(OpenVolume(volume, testkit::BuildPimVolume({empty, other_case})));
  CPimReader reader;
  // An existing table without records is a success with nothing in it, unlike the missing tables
  // below, which make their loaders return false.
  EXPECT_TRUE(reader.LoadTasks(volume));
  EXPECT_EQ(reader.m_tasks.count, 0);
  EXPECT_FALSE(reader.LoadCallLog(volume));
  EXPECT_FALSE(reader.LoadSpeedDial(volume));
  EXPECT_FALSE(reader.LoadContacts(volume));
  EXPECT_FALSE(reader.LoadAppointments(volume));
}

// Each table of the standard volume (whose contacts are stored compressed)
// and a task whose record is chained over pages, every request of its load
// refused once in turn (the volume opened afresh before each run, so that
// the record chains' bookkeeping is asked for again): the load fails as out
// of memory and leaves the table empty, or it has every record whole (none
// passed over as if it were damaged, no text left empty).
TEST(PimReader, LoadWhenMemoryRunsOutIsWholeOrLeavesNothing) {
  using Loader = bool (CPimReader::*)(const CEdbVol&);
  // The subject has 3000 units, which is 6000 bytes of text in one record.
  SPimTable chained{u"Tasks Database", 0, {{0x0020001F, kEdbText}}, {}, {}};
  chained.records = {{{0x0020001F, PimText(std::u16string(3000, u'x'))}}};
  const struct {
    std::vector<uint8_t> image;
    std::vector<Loader> loaders;
  } cases[] = {
      {testkit::BuildPimVolume(testkit::StandardPimTables()),
       {&CPimReader::LoadSpeedDial, &CPimReader::LoadContacts, &CPimReader::LoadTasks, &CPimReader::LoadCallLog,
        &CPimReader::LoadAppointments}},
      {testkit::BuildPimVolume({chained}), {&CPimReader::LoadTasks}},
  };
  for (const auto& c : cases) {
    for (const Loader load : c.loaders) {
      // First a load without refusals, to get the text that every successful run must reproduce.
      CEdbVol volume;
      ASSERT_TRUE(OpenVolume(volume, c.image));
      CPimReader reader;
      ASSERT_TRUE((reader.*load)(volume));
      const std::string whole = DumpPim(reader);
      // Were the full dump empty, a failed and a successful load would look the same in the check
      // below.
      ASSERT_NE(whole, "");
      bool loaded = false, outOfMemory = false;
      size_t failed = 0;
      testkit::RefuseEachRequestInTurn(
          [&] {
            // The reader is emptied as well, so nothing from the run before can pass for a result
            // of this one.
            reader.ClearAll();
            volume.Clear();
            ASSERT_TRUE(OpenVolume(volume, c.image));
          },
          [&] {
            // Only the two outcomes are noted here. The dump is left to the check that follows,
            // since building it allocates strings of its own.
            loaded = (reader.*load)(volume);
            outOfMemory = reader.IsOutOfMemory();
          },
          [&](size_t n, bool) {
            SCOPED_TRACE("request " + std::to_string(n) + " refused");
            // The volume is intact, so running out of memory is the only accepted reason to fail,
            // and a load that succeeds must not leave the mark set.
            EXPECT_EQ(outOfMemory, !loaded);
            // A load may survive a refused request, but then it has to match the full dump. A
            // partly filled array fails this check either way.
            EXPECT_EQ(DumpPim(reader), loaded ? whole : "");
            failed += loaded ? 0 : 1;
          });
      // At least one refusal must have made the load fail; otherwise the refusals did not reach it
      // and the run proved nothing.
      EXPECT_GT(failed, 0u) << whole;
      // Still holds the outcome of the last run, so the series has to end with a load that
      // succeeds.
      EXPECT_TRUE(loaded);
    }
  }
}

TEST(PimReader, UndecodableRecordIsLeftOut) {
  SPimTable table{u"Tasks Database", 0, {{0x0020001F, kEdbText}, {0x00600013, kEdbU32}}, {}, {}};
  table.records = {{{0x0020001F, PimText(u"first")}}, {{0x0020001F, PimText(u"second")}}};
  // Column count 3 for a table of 2 columns, and a record too short to hold
  // its header.
  table.raw_records = {{3, 0, 0, 0, 0}, {2}};
  CEdbVol volume;
  ASSERT_TRUE(OpenVolume(volume, testkit::BuildPimVolume({table})));
  // Two good and two raw records. This shows that the volume itself does hold the broken ones, so
  // it is the reader that leaves them out.
  ASSERT_EQ(volume.GetRecordCount(volume.FindDatabase(u"Tasks Database")), 4);
  CPimReader reader;
  // Undecodable records do not make the load fail; they are reported only through the count
  // checked at the end.
  ASSERT_TRUE(reader.LoadTasks(volume));
  ASSERT_EQ(reader.m_tasks.count, 2);
  EXPECT_EQ(Narrow(reader.m_tasks.data[0]->GetSubject()), "first");
  EXPECT_EQ(Narrow(reader.m_tasks.data[1]->GetSubject()), "second");
  // Left out, but counted: the user is told how many could not be read.
  EXPECT_EQ(reader.GetUnreadableRecordCount(), 2u);
}

TEST(PimReader, EachLoaderCountsTheRecordsOfItsTableThatDoNotDecode) {
  CEdbVol volume;
  ASSERT_TRUE(OpenVolume(volume, testkit::BuildPimVolume(testkit::StandardPimTables(false))));
  CPimReader reader;
  // The standard tasks hold one damaged record; the other tables none, and
  // a missing table (here the call log) has nothing to count.
  ASSERT_TRUE(reader.LoadTasks(volume));
  EXPECT_EQ(reader.GetUnreadableRecordCount(), 1u);
  ASSERT_TRUE(reader.LoadContacts(volume));
  // The 1 from the tasks is gone: the count belongs to the latest load and is not a running total.
  EXPECT_EQ(reader.GetUnreadableRecordCount(), 0u);
  // Brings the count back to 1, so that the failed load after it can be seen to reset it.
  ASSERT_TRUE(reader.LoadTasks(volume));
  EXPECT_FALSE(reader.LoadCallLog(volume));
  EXPECT_EQ(reader.GetUnreadableRecordCount(), 0u);
}

TEST(PimReader, LoadsReplaceAndClearsEmpty) {
  CEdbVol volume;
  ASSERT_TRUE(OpenVolume(volume, testkit::BuildPimVolume(testkit::StandardPimTables())));
  CPimReader reader;
  LoadAll(reader, volume);
  // The second round must replace the first. If a loader appended, each record would appear twice
  // in the dump.
  LoadAll(reader, volume);
  EXPECT_EQ(DumpPim(reader), kStandardDump);
  // Each call empties one array. The final dump is empty only if all five did their part.
  reader.ClearSpeedDials();
  reader.ClearContacts();
  reader.ClearTasks();
  reader.ClearCallLog();
  reader.ClearAppointments();
  EXPECT_EQ(DumpPim(reader), "");
}

}  // namespace
