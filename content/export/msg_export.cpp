// Text messages as mail files and as CSV.

#include "content/export/msg_export.h"

#include "content/export/pim_export.h"
#include "content/export/text_encode.h"
#include "content/export/text_encode_file.h"
#include "foundation/sys/codepage.h"
#include "foundation/sys/date_text.h"
#include "foundation/sys/time.h"

namespace {

constexpr uint64_t kFileTimePerMinute = 600000000ull;
constexpr int kHeaderLineLimit = 76;

bool IsPlainAscii(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < 32 || text[i] >= 127) return false;
  return true;
}

// The display name of an address: kept when it is plain ASCII and, when
// quoted, a sound quoted string; otherwise encoded without its quotes.
// False when memory runs out.
bool EncodePhrase(const CString& name, int used, int* lastLine, std::string& out) {
  const bool quoted = name.GetLength() >= 2 && name[0] == u'"' && name[name.GetLength() - 1] == u'"';
  const int innerLength = quoted ? name.GetLength() - 2 : name.GetLength();
  const CString inner = quoted ? name.Mid(1, innerLength) : name;
  if (inner.GetLength() != innerLength) return false;
  bool sound = IsPlainAscii(name);
  for (int i = 0; sound && quoted && i < inner.GetLength(); ++i) sound = inner[i] != u'"' && inner[i] != u'\\';
  out = sound ? EncodeHeaderText(name, used, lastLine) : EncodeHeaderWords(inner, used, lastLine);
  return true;
}

// Every lone CR or LF of text as CR LF, in UTF-8. The lines go to UTF-8
// one by one (no CString in between that could come up short); a break is
// ASCII, so no line ends inside a surrogate pair.
std::string BodyBytes(const CString& text) {
  const char16_t* units = text.GetString();
  std::string body;
  int line = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = units[i];
    if (c != u'\r' && c != u'\n') continue;
    body += JyxUtf16ToUtf8(units + line, size_t(i - line));
    body += "\r\n";
    if (c == u'\r' && units[i + 1] == u'\n') ++i;
    line = i + 1;
  }
  body += JyxUtf16ToUtf8(units + line, size_t(text.GetLength() - line));
  return body;
}

// quotedPrintable: the body is written as quoted-printable.
// False when a write fails or memory runs out for a header's text.
bool WriteHeaders(CExportFile& file, const CSmsReader::CSmsMsg& m, bool quotedPrintable) {
  // The display text has the message's length; a shorter one is a copy
  // that got no memory.
  const CString subject = m.GetDisplayText();
  CString date;
  std::string address;
  const char* name = m.IsOutgoing() ? "To: " : "From: ";
  const int used = m.IsOutgoing() ? 4 : 6;
  if (subject.GetLength() != m.m_text.GetLength() || (m.m_sent != 0 && !FormatMailDate(m.m_sent, date)) ||
      !EncodeAddressHeader(m.GetAddress(), used, address))
    return false;
  bool ok = file.WriteLine("Subject: " + EncodeHeaderText(subject, 9));
  if (ok && !date.IsEmpty()) ok = file.Write("Date: ") && file.WriteTextLine(date, false);
  return ok && file.WriteLine(name + address) &&
         file.WriteLine("MIME-Version: 1.0") && file.WriteLine("Content-Type: text/plain;") &&
         file.WriteLine("\tcharset=\"utf-8\"") &&
         file.WriteLine(quotedPrintable ? "Content-Transfer-Encoding: quoted-printable"
                                        : "Content-Transfer-Encoding: 8bit");
}

const char16_t* const kDays[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const char16_t* const kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

}  // namespace

bool EncodeAddressHeader(const CString& text, int used, std::string& out) {
  const int open = text.ReverseFind(u'<');
  const int close = text.ReverseFind(u'>');
  if (open <= 0 || text[open - 1] != u' ' || close < open) {
    out = EncodeHeaderText(text, used);
    return true;
  }
  int line = 0;
  const CString phrase = text.Left(open - 1);
  const CString address = text.Mid(open);
  if (phrase.GetLength() != open - 1 || address.GetLength() != text.GetLength() - open ||
      !EncodePhrase(phrase, used, &line, out))
    return false;
  const bool fold = line + 1 + address.GetLength() > kHeaderLineLimit;
  out += fold ? "\r\n " : " ";
  out += EncodeHeaderText(address, fold ? 1 : line + 1);
  return true;
}

bool FormatMailDate(uint64_t fileTime, CString& text) {
  text.Empty();
  uint64_t local = 0;
  SJyxSystemTime t;
  if (!JyxFileTimeToLocalFileTime(fileTime, &local) || !JyxFileTimeToSystemTime(local, &t)) return true;
  if (t.dayOfWeek > 6 || t.month < 1 || t.month > 12) return true;
  const int64_t offset = (int64_t(local / kFileTimePerMinute) - int64_t(fileTime / kFileTimePerMinute));
  const int64_t minutes = offset < 0 ? -offset : offset;
  return text.Format(u"%s, %u %s %u %02u:%02u:%02u %s%02u%02u", kDays[t.dayOfWeek], unsigned(t.day),
                     kMonths[t.month - 1], unsigned(t.year), unsigned(t.hour), unsigned(t.minute),
                     unsigned(t.second), offset < 0 ? u"-" : u"+", unsigned(minutes / 60), unsigned(minutes % 60)) &&
         !text.IsEmpty();
}

bool FormatLocalDateTime(uint64_t fileTime, CString& text) {
  text.Empty();
  uint64_t local = 0;
  SJyxSystemTime t;
  if (fileTime == 0 || !JyxFileTimeToLocalFileTime(fileTime, &local) || !JyxFileTimeToSystemTime(local, &t))
    return true;
  // The time came from a conversion, so the system takes its fields: an
  // empty part is one that got no memory.
  const CString date = FormatDate(t);
  const CString time = FormatTime(t);
  return !date.IsEmpty() && !time.IsEmpty() && text.Append(date) && text.Append(u" ", 1) && text.Append(time);
}

bool ExportSmsToEml(const CSmsReader::CSmsMsg* message, const char16_t* path) {
  if (!message) return false;
  CExportFile file;
  if (!file.Create(path)) return false;
  // A line over the mail limit would be cut or refused on the way: such a
  // body goes as quoted-printable, whose soft breaks a reader removes.
  std::string body = BodyBytes(message->m_text);
  const bool quotedPrintable = HasLongMailLine(body);
  if (quotedPrintable) body = EncodeQuotedPrintableBody(body);
  const bool ok = WriteHeaders(file, *message, quotedPrintable) && file.WriteLine("") && file.WriteLine(body);
  return ok && file.Finish();
}

bool ExportSmsFolderToEml(const CJyxArray<CSmsReader::CSmsMsg*>& messages, const char16_t* folder,
                          const CJyxEvent* stop) {
  CUniqueFileNames names(folder);
  bool ok = true;
  for (int i = 0; i < messages.count; ++i) {
    if (stop && stop->IsSet()) return false;
    const CSmsReader::CSmsMsg* message = messages.data[i];
    if (!message) continue;
    const CString name = names.Make(message->GetDisplayText(), u"eml");
    if (name.IsEmpty() || !ExportSmsToEml(message, name)) ok = false;
  }
  return ok;
}

bool ExportSmsToCsv(const CJyxArray<CSmsReader::CSmsMsg*>& messages, const char16_t* path, const CJyxEvent* stop) {
  CCsvFile file;
  if (!file.Create(path)) return false;
  CString fields[4] = {LoadExportHeader(IDS_CSV_ADDRESS, u"Address"),
                       LoadExportHeader(IDS_CSV_SENT_DATE, u"Sent Date"),
                       LoadExportHeader(IDS_CSV_RECEIVED_DATE, u"Received Date"),
                       LoadExportHeader(IDS_CSV_TEXT, u"Text")};
  // Every header has a text (the English one at least): an empty one got
  // no memory.
  bool ok = true;
  for (const CString& header : fields) ok = ok && !header.IsEmpty();
  ok = ok && file.WriteRecord(fields, 4);
  for (int i = 0; ok && i < messages.count; ++i) {
    if (stop && stop->IsSet()) return false;
    const CSmsReader::CSmsMsg* m = messages.data[i];
    if (!m) continue;
    fields[0] = m->m_address;
    fields[3] = m->m_text;
    ok = FormatLocalDateTime(m->m_sent, fields[1]) && FormatLocalDateTime(m->m_received, fields[2]) &&
         file.WriteRecord(fields, 4);
  }
  return ok && file.Finish();
}
