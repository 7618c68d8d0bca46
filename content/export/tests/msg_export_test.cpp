// Text messages as mail files and CSV, read back by Python's email and csv.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "content/export/msg_export.h"
#include "content/export/tests/export_readers.h"
#include "content/export/text_encode.h"
#include "content/tests/content_test_util.h"
#include "foundation/sys/time.h"

namespace {

using content_test::CTempFolder;
using content_test::ReadWholeFile;
using export_readers::Json;
using export_readers::JsonArray;
using export_readers::JsonObject;
using export_readers::RunReader;
using CSmsMsg = CSmsReader::CSmsMsg;

// The fields are taken as UTC: 12:30:09 given here comes out as 13:30:09 +0100 in the mail's Date
// line. The conversion is checked with EXPECT, not ASSERT, because ASSERT returns without a value
// and so cannot stand in a function that returns one.
uint64_t FileTimeOf(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second) {
  SJyxSystemTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  uint64_t ft = 0;
  EXPECT_TRUE(JyxSystemTimeToFileTime(t, &ft));
  return ft;
}

// The text with every CR LF as one LF.
std::u16string CrLfToLf(const std::u16string& text) {
  std::u16string out;
  // Only a CR directly before an LF is dropped, so "a\r\nb" gives "a\nb" while a lone CR stays.
  // The bound on i + 1 keeps a CR at the very end from reading past the text.
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) out += text[i];
  return out;
}

// The bytes go into the string unchanged, CR LF and UTF-8 included, so the tests can search for
// exact byte sequences.
std::string FileText(const std::u16string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The caller owns the message and hands the exporters a plain pointer, so the result must live
// until the export returns. A time of 0 stands for no time. Flag 0x20 makes the mail exporter
// write a To line; with flags 0 it writes From.
std::unique_ptr<CSmsMsg> MakeMessage(const std::u16string& text, const std::u16string& address, uint64_t sent,
                                     uint64_t received, uint32_t flags) {
  auto m = std::make_unique<CSmsMsg>();
  m->m_text = text.c_str();
  m->m_address = address.c_str();
  m->m_sent = sent;
  m->m_received = received;
  m->m_flags = flags;
  return m;
}

// The header part: every line ends in CR LF, lines with encoded words hold
// at most 76 characters and each word at most 75.
void ExpectSoundHeaders(const std::string& text) {
  // The first empty line parts headers from body. The CR LF found here also ends the last header
  // line, so the loop below checks that line too and then stops, with start at end + 2.
  const size_t end = text.find("\r\n\r\n");
  ASSERT_NE(end, std::string::npos);
  size_t start = 0;
  while (start <= end) {
    const size_t stop = text.find("\r\n", start);
    const std::string line = text.substr(start, stop - start);
    // The line was cut at the next CR LF pair, so a CR or LF still inside it is a lone one.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    // The bytes are read as unsigned char: as signed char, UTF-8 bytes would be negative and could
    // slip under the limit.
    for (unsigned char c : line) EXPECT_LT(c, 128u) << line;
    if (line.find("=?") != std::string::npos) {
      EXPECT_LE(line.size(), 76u) << line;
      for (size_t w = line.find("=?"); w != std::string::npos; w = line.find("=?", w + 2)) {
        // The opening "=?utf-8?B?" is 10 characters long, so the search for the closing "?="
        // starts behind it. The word's length counts both marks, hence close + 2 - w.
        const size_t close = line.find("?=", w + 10);
        ASSERT_NE(close, std::string::npos) << line;
        EXPECT_LE(close + 2 - w, 75u) << line;
        // The next search starts at w + 2, just behind this closing mark, so the mark's own "=" is
        // not taken for the start of another word.
        w = close;
      }
    }
    start = stop + 2;
  }
}

TEST(MailExport, IncomingMessageIsReadBackByEmail) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  std::u16string text = u"\u041f\u0440\u0438\u0432\u0435\u0442! ";
  // Each round adds a two-, a three- and a four-byte character and a blank, 10 bytes in UTF-8.
  // Twelve rounds are 120 bytes, too many for one encoded word, so the subject has to be split
  // between characters of different lengths.
  for (int i = 0; i < 12; ++i) text += u"\u00e4\u6771\U0001F600 ";
  // One CR LF and one lone LF, so that both kinds of line break pass through subject and body.
  text += u"\r\nzweite Zeile\nend";
  const auto m = MakeMessage(text, u"+4917012345", FileTimeOf(2024, 3, 5, 12, 30, 9), 0, 0);
  const std::u16string path = temp.Sub(u"in.eml");
  ASSERT_TRUE(ExportSmsToEml(m.get(), path.c_str()));
  const std::string file = FileText(path);
  ExpectSoundHeaders(file);
  // One search fixes the order of the three lines, the local time with its offset and the day
  // without a leading zero. The reader prints the same day as "05" further down, which is its own
  // way of writing it.
  EXPECT_NE(file.find("\r\nDate: Tue, 5 Mar 2024 13:30:09 +0100\r\nFrom: +4917012345\r\nMIME-Version: 1.0\r\n"),
            std::string::npos);
  // The first four bytes are the first two Cyrillic letters. Finding them right after the empty
  // line shows that the body is plain UTF-8, not encoded like the subject.
  EXPECT_NE(file.find("\r\n\r\n" + ToUtf8ByteString(m->m_text).substr(0, 4)), std::string::npos);
  // The checks on the raw bytes stand above this, so they count even when the rest is skipped for
  // want of the readers.
  SKIP_WITHOUT_READERS();
  std::u16string subject = text;
  // A header cannot hold line breaks, so each control character is expected as one blank: CR LF
  // becomes two blanks, a lone LF one.
  for (char16_t& c : subject)
    if (c < 32) c = u' ';
  // The reader gives the body's lines joined by newlines.
  std::u16string body = text;
  body = CrLfToLf(body);
  bool ok = false;
  const std::string dump = RunReader("mail_dump.py", path, &ok);
  EXPECT_TRUE(ok) << dump;
  const std::string expected = JsonObject(
      {{"address", JsonObject({{"addr_spec", Json(u"+4917012345")}, {"display_name", Json(u"")}})},
       {"body", Json(body + u"\n")},
       {"charset", Json(u"utf-8")},
       {"content_type", Json(u"text/plain")},
       {"date", Json(u"2024-03-05T13:30:09+01:00")},
       // A telephone number is no RFC 5322 address: the reader says so, but
       // takes it whole.
       {"defects", JsonArray({Json(u"From:InvalidHeaderDefect")})},
       {"headers", JsonObject({{"Content-Transfer-Encoding", Json(u"8bit")},
                               {"Content-Type", Json(u"text/plain; charset=\"utf-8\"")},
                               {"Date", Json(u"Tue, 05 Mar 2024 13:30:09 +0100")},
                               {"From", Json(u"+4917012345")},
                               {"MIME-Version", Json(u"1.0")},
                               {"Subject", Json(subject)}})}});
  // The whole dump is compared, so a header or defect too many fails the test just as a missing
  // one does.
  EXPECT_EQ(dump, expected);
}

TEST(MailExport, OutgoingMessageIsReadBackByEmail) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // The name is quoted, holds Latin and Cyrillic letters beyond ASCII and is long enough to need
  // more than one encoded word. The quotes are not part of the name that is read back.
  const std::u16string address = u"\"J\u00f6rg M\u00fcller-\u0416\u0435\u043d\u044f von und zu Langername\" <+4917099>";
  // The text is plain ASCII but contains something that looks like an encoded word. Written as it
  // stands, a reader would decode it and the subject would change, so the exporter has to encode
  // it. Only the received time is set, and that gives no Date line.
  const auto m = MakeMessage(u"Hi =?utf-8?B?SGk=?= there", address, 0, FileTimeOf(2024, 7, 1, 6, 0, 0), 0x20);
  const std::u16string path = temp.Sub(u"out.eml");
  ASSERT_TRUE(ExportSmsToEml(m.get(), path.c_str()));
  const std::string file = FileText(path);
  ExpectSoundHeaders(file);
  // No sent time: no Date line; To follows Subject.
  EXPECT_EQ(file.find("Date:"), std::string::npos);
  // The "?=" before the line break shows that the subject was encoded although it is all ASCII.
  EXPECT_NE(file.find("?=\r\nTo: =?utf-8?B?"), std::string::npos) << file;
  SKIP_WITHOUT_READERS();
  bool ok = false;
  const std::string dump = RunReader("mail_dump.py", path, &ok);
  EXPECT_TRUE(ok) << dump;
  // Mail readers drop the blank between two adjacent encoded words. The name comes back with all
  // its blanks only if they lie inside the words.
  const std::u16string name = u"J\u00f6rg M\u00fcller-\u0416\u0435\u043d\u044f von und zu Langername";
  EXPECT_NE(dump.find("\"address\":" + JsonObject({{"addr_spec", Json(u"+4917099")}, {"display_name", Json(name)}})),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\"Subject\":" + Json(u"Hi =?utf-8?B?SGk=?= there")), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"defects\":[\"To:InvalidHeaderDefect\"]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"body\":" + Json(u"Hi =?utf-8?B?SGk=?= there\n")), std::string::npos) << dump;
}

// The longest line of text, CR LF not counted.
size_t LongestLine(const std::string& text) {
  size_t longest = 0;
  // A last line without CR LF counts up to the end of the text; start then lies past the end and
  // the loop stops. "ab\r\ncde" gives 3. A lone LF ends no line here.
  for (size_t start = 0; start < text.size();) {
    size_t stop = text.find("\r\n", start);
    if (stop == std::string::npos) stop = text.size();
    longest = std::max(longest, stop - start);
    start = stop + 2;
  }
  return longest;
}

// A message of one ASCII line over the mail's 998-character limit: the
// subject is folded (or, without blanks, encoded), the body goes as
// quoted-printable, and the readers get both back whole.
TEST(MailExport, LinesOverTheMailLimitAreFoldedAndReadBackWhole) {
  // Each word carries the text's length so far (word0, word6, word12), so no two are alike and a
  // piece lost or moved in folding shows up. The closing "end" keeps the text from ending in a
  // blank.
  std::u16string words;
  while (words.size() < 1200) words += u"word" + content_test::Wide(std::to_string(words.size())) + u" ";
  words += u"end";
  // The first text can be folded at its blanks. The second has none, so its subject can only be
  // broken up by encoding.
  for (const std::u16string& text : {words, std::u16string(1200, u'x')}) {
    CTempFolder temp;
    ASSERT_TRUE(temp.ok());
    const auto m = MakeMessage(text, u"+491", 0, 0, 0);
    const std::u16string path = temp.Sub(u"long.eml");
    ASSERT_TRUE(ExportSmsToEml(m.get(), path.c_str()));
    const std::string file = FileText(path);
    ExpectSoundHeaders(file);
    EXPECT_LE(LongestLine(file), 998u);
    // Both texts are plain ASCII, so the line length alone must bring about the change from 8bit
    // to quoted-printable.
    EXPECT_NE(file.find("\r\nContent-Transfer-Encoding: quoted-printable\r\n"), std::string::npos);
    SKIP_WITHOUT_READERS();
    bool ok = false;
    const std::string dump = RunReader("mail_dump.py", path, &ok);
    EXPECT_TRUE(ok) << dump;
    EXPECT_NE(dump.find("\"Subject\":" + Json(text)), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"body\":" + Json(text + u"\n")), std::string::npos) << dump;
  }
}

struct SHeaderCase {
  // The label becomes part of the test's name, so within a table it must be unique and made of
  // letters, digits or underscores.
  const char* label;
  std::u16string text;
  std::string expected;
};

// An ASCII name stays as written, quotes included. An encoded name loses its outer quotes, and the
// bracketed address stays readable. With no blank before the bracket, or no name at all, the whole
// text is encoded as one piece. A quote inside the quotes forces encoding even in ASCII.
const SHeaderCase kAddressCases[] = {
    {"Plain", u"+491234", "+491234"},
    {"AsciiName", u"\"Ann\" <+491>", "\"Ann\" <+491>"},
    {"NonAsciiName", u"\"\u00c4\" <+491>", "=?utf-8?B?w4Q=?= <+491>"},
    {"NoBlankBeforeBracket", u"\u00c4<+491>", "=?utf-8?B?w4Q8KzQ5MT4=?="},
    {"BracketFirst", u"<\u00c4>", "=?utf-8?B?PMOEPg==?="},
    {"QuoteInsideQuotes", u"\"a\"b\" <1>", "=?utf-8?B?YSJi?= <1>"},
};

class AddressHeaderTest : public testing::TestWithParam<SHeaderCase> {};

TEST_P(AddressHeaderTest, EncodesTheNameOnly) {
  std::string header;
  ASSERT_TRUE(EncodeAddressHeader(CString(GetParam().text.c_str()), 6, header));
  EXPECT_EQ(header, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressHeaderTest, testing::ValuesIn(kAddressCases),
                         [](const testing::TestParamInfo<SHeaderCase>& info) { return info.param.label; });

TEST(EncodeHeaderText, SplitsLongTextIntoWordsOnCharacterBoundaries) {
  std::u16string text;
  for (int i = 0; i < 40; ++i) text += u"\u6771";  // three bytes each
  const std::string out = EncodeHeaderText(CString(text.c_str()), 9);
  // Each word carries whole characters: 39 bytes (13) on the first line,
  // 45 bytes (15) on the others.
  EXPECT_EQ(out, "=?utf-8?B?" +
                     Base64Encode(ToUtf8ByteString(CString(text.substr(0, 13).c_str()))) + "?=\r\n =?utf-8?B?" +
                     Base64Encode(ToUtf8ByteString(CString(text.substr(13, 15).c_str()))) + "?=\r\n =?utf-8?B?" +
                     Base64Encode(ToUtf8ByteString(CString(text.substr(28).c_str()))) + "?=");
  EXPECT_EQ(EncodeHeaderText(CString(u"plain text"), 9), "plain text");
  // A tab is ASCII but a control character, which is enough to have the text encoded; the tab
  // itself is kept.
  EXPECT_EQ(EncodeHeaderText(CString(u"tab\there"), 9), "=?utf-8?B?dGFiCWhlcmU=?=");
}

// The text of a date formatter for time; "<failed>" when it reports failure.
template <class Format>
std::u16string DateText(Format format, uint64_t time) {
  // The text starts filled, so a formatter that returns true without setting it gives "left over"
  // and cannot pass for one that set an empty text.
  CString text(u"left over");
  return format(time, text) ? std::u16string(text.GetString()) : u"<failed>";
}

TEST(FormatMailDate, HasTheNumericZoneOfThatDate) {
  // These values hold only where local time is two hours ahead of UTC in July and one hour in
  // January. 06:00 UTC becomes 08:00 +0200.
  EXPECT_EQ(DateText(FormatMailDate, FileTimeOf(2024, 7, 1, 6, 0, 0)), u"Mon, 1 Jul 2024 08:00:00 +0200");
  // Two seconds before midnight UTC is already 1 February in local time, so weekday, day and month
  // must all be taken after the shift, not before it.
  EXPECT_EQ(DateText(FormatMailDate, FileTimeOf(2024, 1, 31, 23, 59, 58)), u"Thu, 1 Feb 2024 00:59:58 +0100");
  // A time that cannot be converted, or no time at all, is a success with an empty text, not a
  // failure; DateText would show "<failed>" otherwise.
  EXPECT_EQ(DateText(FormatMailDate, 0x8000000000000000ull), u"");
  EXPECT_EQ(DateText(FormatLocalDateTime, 0), u"");
  EXPECT_EQ(DateText(FormatLocalDateTime, 0xFFFFFFFFFFFFFFFFull), u"");
}

TEST(MailExport, FolderExportNamesFilesByTextAndNullFails) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // Both messages have the same text and so ask for the same file name. The addresses 1 and 2 tell
  // which message ended up in which file.
  auto a = MakeMessage(u"Hello: you?", u"1", 0, 0, 0);
  auto b = MakeMessage(u"Hello: you?", u"2", 0, 0, 0);
  CJyxArray<CSmsMsg*> messages;
  messages.Add(a.get());
  // A null entry is passed over: the export still succeeds, and the next message gets " (1)", not
  // " (2)".
  messages.Add(nullptr);
  messages.Add(b.get());
  ASSERT_TRUE(ExportSmsFolderToEml(messages, CString(temp.path().c_str())));
  EXPECT_NE(FileText(temp.Sub(u"Hello_ you_.eml")).find("From: 1\r\n"), std::string::npos);
  EXPECT_NE(FileText(temp.Sub(u"Hello_ you_ (1).eml")).find("From: 2\r\n"), std::string::npos);
  EXPECT_FALSE(ExportSmsToEml(nullptr, temp.Sub(u"n.eml").c_str()));
  EXPECT_FALSE(ExportSmsFolderToEml(messages, CString(temp.Sub(u"missing").c_str())));
}

TEST(MessagesCsvExport, RowsAreReadBackByCsv) {
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // The text holds everything that forces quoting: a line break, the separator and quotes. The
  // Cyrillic letter is there to make the file UTF-8.
  auto a = MakeMessage(u"two\r\nlines; \"quoted\", \u00e9 \u0416", u"\"Ann\" <+491>", FileTimeOf(2024, 3, 5, 12, 30, 9),
                       0, 0x20);
  auto b = MakeMessage(u"plain", u"+492", 0, FileTimeOf(2024, 7, 1, 6, 0, 0), 0);
  CJyxArray<CSmsMsg*> messages;
  messages.Add(a.get());
  messages.Add(b.get());
  const std::u16string path = temp.Sub(u"sms.csv");
  ASSERT_TRUE(ExportSmsToCsv(messages, path.c_str()));
  const std::string text = FileText(path);
  // 42 bytes are the 3 of the mark, 36 of column names, 2 of CR LF and the quote that opens the
  // first address. The literal is split after \xBF because the A of "Address" is a hex digit and
  // would be read as part of the escape.
  EXPECT_EQ(text.substr(0, 42), "\xEF\xBB\xBF" "Address;Sent Date;Received Date;Text\r\n\"");
  SKIP_WITHOUT_READERS();
  auto row = [](std::vector<std::u16string> fields) {
    std::vector<std::string> items;
    for (const auto& f : fields) items.push_back(Json(f));
    return JsonArray(items);
  };
  // Both dates are in local time: 12:30:09 UTC in March is 1:30:09 PM, 06:00 in July is 8:00:00
  // AM. A time of 0 is an empty field. Unlike the mail's body, the CR LF inside a quoted field
  // comes back as CR LF.
  const std::string expected =
      JsonArray({row({u"Address", u"Sent Date", u"Received Date", u"Text"}),
                 row({u"\"Ann\" <+491>", u"3/5/2024 1:30:09 PM", u"", u"two\r\nlines; \"quoted\", \u00e9 \u0416"}),
                 row({u"+492", u"", u"7/1/2024 8:00:00 AM", u"plain"})});
  bool ok = false;
  EXPECT_EQ(RunReader("csv_dump.py", path, &ok), expected);
  EXPECT_TRUE(ok);
}

// The messages CSV keeps every character: in the ANSI code page when that
// holds the whole file, else the whole file in UTF-8 after its mark.
struct SCsvEncodingCase {
  const char* label;
  std::vector<std::u16string> texts;  // one message each
  bool utf8;                          // the file begins with the UTF-8 mark
  std::string bytes;                  // the file's bytes after the header row
};

// Each row is address 1, two empty dates and the text. The first case needs an ANSI code page with
// the euro sign at 0x80, as in Windows-1252. In the last case the first text would fit that page,
// but the Cyrillic letter in the second turns both rows into UTF-8.
const SCsvEncodingCase kCsvEncodingCases[] = {
    {"CodePageHoldsAll", {u"K\u00f6ln \u20ac", u"what?"}, false, "1;;;K\xf6ln \x80\r\n1;;;what?\r\n"},
    {"CyrillicEmojiAndChinese", {u"\u041f\u0440\u0438\u0432\u0435\u0442 \U0001F600 \u4f60\u597d"}, true,
     "1;;;\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xF0\x9F\x98\x80 \xE4\xBD\xA0\xE5\xA5\xBD\r\n"},
    {"OneRecordMakesTheWholeFileUtf8", {u"\u00e9t\u00e9", u"\u0416"}, true, "1;;;\xC3\xA9t\xC3\xA9\r\n1;;;\xD0\x96\r\n"},
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as the
// struct. It makes failure messages show the label.
void PrintTo(const SCsvEncodingCase& c, std::ostream* os) { *os << c.label; }

class MessagesCsvEncoding : public testing::TestWithParam<SCsvEncodingCase> {};

TEST_P(MessagesCsvEncoding, KeepsEveryCharacter) {
  const SCsvEncodingCase& c = GetParam();
  CTempFolder temp;
  ASSERT_TRUE(temp.ok());
  // owned keeps the messages alive while the array holds only plain pointers to them. When the
  // vector grows it moves the unique_ptrs, not the messages, so pointers added earlier stay valid.
  std::vector<std::unique_ptr<CSmsMsg>> owned;
  CJyxArray<CSmsMsg*> messages;
  for (const std::u16string& text : c.texts) {
    owned.push_back(MakeMessage(text, u"1", 0, 0, 0));
    messages.Add(owned.back().get());
  }
  const std::u16string path = temp.Sub(u"sms.csv");
  ASSERT_TRUE(ExportSmsToCsv(messages, path.c_str()));
  const std::string header = std::string(c.utf8 ? "\xEF\xBB\xBF" : "") + "Address;Sent Date;Received Date;Text\r\n";
  // The whole file is compared, so the mark must be absent in the code page case and nothing may
  // follow the last row.
  EXPECT_EQ(FileText(path), header + c.bytes);
  SKIP_WITHOUT_READERS();
  std::vector<std::string> rows = {JsonArray({Json(u"Address"), Json(u"Sent Date"), Json(u"Received Date"),
                                              Json(u"Text")})};
  for (const std::u16string& text : c.texts) rows.push_back(JsonArray({Json(u"1"), Json(u""), Json(u""), Json(text)}));
  bool ok = false;
  // The expected rows are the original texts in either case: the encoding of the file must not
  // show in what is read back.
  EXPECT_EQ(RunReader("csv_dump.py", path, &ok), JsonArray(rows));
  EXPECT_TRUE(ok);
}

INSTANTIATE_TEST_SUITE_P(Table, MessagesCsvEncoding, testing::ValuesIn(kCsvEncodingCases),
                         [](const testing::TestParamInfo<SCsvEncodingCase>& info) { return info.param.label; });

}  // namespace
