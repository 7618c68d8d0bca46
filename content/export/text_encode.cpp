// Text encoders of the exporters (vCard, iCalendar, CSV, mail).

#include "content/export/text_encode.h"

#include "foundation/sys/codepage.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Lines holding encoded words may be this long (RFC 2047, 2), and each
// word no longer than 75 characters.
constexpr int kEncodedLineLimit = 76;
constexpr int kEncodedWordLimit = 75;
constexpr int kEncodedWordOverhead = 12;  // "=?utf-8?B?" and "?="

void AppendHexTriple(std::string& out, unsigned char c) {
  out += '=';
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 15];
}

bool HasNonAscii(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] > 127) return true;
  return false;
}

// The units of text as bytes: UTF-8 when utf8, else the low byte of each
// unit (the caller knows they are all ASCII).
std::string TextBytes(const CString& text, bool utf8) {
  if (utf8) return ToUtf8ByteString(text);
  std::string out;
  out.reserve(size_t(text.GetLength()));
  for (int i = 0; i < text.GetLength(); ++i) out += char(text[i]);
  return out;
}

// Control characters, DEL and 8-bit bytes never stand as they are in a
// quoted-printable value.
bool IsQuotedByte(unsigned char c) { return c < 32 || c >= 127; }

bool NeedsQuotedPrintable(const std::string& raw) {
  for (unsigned char c : raw)
    if (IsQuotedByte(c)) return true;
  return !raw.empty() && (raw.back() == ' ' || raw.back() == '\t');
}

std::string QuotedPrintable(const std::string& raw) {
  size_t keep = raw.size();
  while (keep > 0 && (raw[keep - 1] == ' ' || raw[keep - 1] == '\t')) --keep;
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (IsQuotedByte(c) || c == '=' || i >= keep)
      AppendHexTriple(out, c);
    else
      out += char(c);
  }
  return out;
}

// Length in bytes of the UTF-8 sequence that starts with lead.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Encoded words over bytes: the first one of at most first characters on
// a line that holds used characters before it, the others on lines of
// their own.
std::string EncodedWords(const std::string& bytes, int used, int first, int* lastLine) {
  std::string out;
  // No bytes give no words: the line keeps what was on it.
  if (lastLine) *lastLine = used;
  int budget = first, before = used;
  size_t start = 0;
  while (start < bytes.size()) {
    // Bytes a word of that budget can carry: 4 characters per 3 bytes.
    const int room = budget - kEncodedWordOverhead;
    const size_t capacity = room > 0 ? size_t(room / 4 * 3) : 0;
    if (Utf8SequenceLength(static_cast<unsigned char>(bytes[start])) > capacity) {
      // Not even one character fits on what is left of the first line: the
      // words begin on a continuation line (whose budget always takes one).
      out += "\r\n ";
      budget = kEncodedWordLimit;
      before = 1;
      continue;
    }
    size_t end = start;
    while (end < bytes.size()) {
      const size_t step = Utf8SequenceLength(static_cast<unsigned char>(bytes[end]));
      if (end + step - start > capacity && end > start) break;
      end += step;
    }
    if (end > bytes.size()) end = bytes.size();
    const std::string word = "=?utf-8?B?" + Base64Encode(std::string_view(bytes).substr(start, end - start)) + "?=";
    if (start > 0) out += "\r\n ";
    out += word;
    if (lastLine) *lastLine = before + int(word.size());
    start = end;
    budget = kEncodedWordLimit;
    before = 1;
  }
  return out;
}

}  // namespace

std::string ToUtf8ByteString(const CString& text) {
  return JyxUtf16ToUtf8(text.GetString(), size_t(text.GetLength()));
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t group = uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
    if (n > 1) group |= uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (n > 2) group |= uint32_t(static_cast<unsigned char>(bytes[i + 2]));
    out += kBase64Alphabet[(group >> 18) & 63];
    out += kBase64Alphabet[(group >> 12) & 63];
    out += n > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    out += n > 2 ? kBase64Alphabet[group & 63] : '=';
  }
  return out;
}

SVCardValue EncodeVCardList(const CString* parts, int count) {
  SVCardValue value;
  for (int i = 0; i < count; ++i) value.utf8 = value.utf8 || HasNonAscii(parts[i]);
  std::string raw;
  for (int i = 0; i < count; ++i) {
    if (i > 0) raw += ';';
    for (char c : TextBytes(parts[i], value.utf8)) {
      if (c == '\\' || c == ';') raw += '\\';
      raw += c;
    }
  }
  value.quotedPrintable = NeedsQuotedPrintable(raw);
  value.text = value.quotedPrintable ? QuotedPrintable(raw) : raw;
  return value;
}

std::string MakeVCardLine(std::string_view name, const SVCardValue& value) {
  std::string line(name);
  if (value.utf8) line += ";CHARSET=UTF-8";
  if (value.quotedPrintable) line += ";ENCODING=QUOTED-PRINTABLE";
  line += ':';
  line += value.text;
  if (!value.quotedPrintable) return line + "\r\n";
  constexpr size_t kPiece = 75;
  std::string out;
  size_t start = 0;
  while (line.size() - start > kPiece) {
    size_t cut = start + kPiece;
    // Keep an "=XX" triple whole: end the piece before its "=".
    for (size_t back = 1; back <= 2; ++back)
      if (line[cut - back] == '=') {
        cut -= back;
        break;
      }
    out.append(line, start, cut - start);
    out += "=\r\n";
    start = cut;
  }
  out.append(line, start, std::string::npos);
  return out + "\r\n";
}

std::string EscapeICalText(const CString& text) {
  // Runs of characters that stay as they are go to UTF-8 whole; every
  // replaced character is ASCII, so a run never splits a surrogate pair.
  const char16_t* units = text.GetString();
  std::string out;
  int run = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = units[i];
    const char* replacement = nullptr;
    char escaped[3] = {'\\', char(c), 0};
    int next = i + 1;
    if (c == u'\\' || c == u';' || c == u',') {
      replacement = escaped;
    } else if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && units[i + 1] == u'\n') ++next;
      replacement = "\\n";
    } else if (c < 32 && c != u'\t') {
      replacement = " ";
    }
    if (!replacement) continue;
    out += JyxUtf16ToUtf8(units + run, size_t(i - run));
    out += replacement;
    run = next;
    i = next - 1;
  }
  out += JyxUtf16ToUtf8(units + run, size_t(text.GetLength() - run));
  return out;
}

std::string FoldICalLine(std::string_view line) {
  constexpr size_t kOctets = 75;
  std::string out;
  size_t lineLength = 0;
  size_t i = 0;
  while (i < line.size()) {
    size_t step = Utf8SequenceLength(static_cast<unsigned char>(line[i]));
    if (i + step > line.size()) step = line.size() - i;
    if (lineLength + step > kOctets) {
      out += "\r\n ";
      lineLength = 1;
    }
    out.append(line.substr(i, step));
    lineLength += step;
    i += step;
  }
  return out + "\r\n";
}

bool QuoteCsvField(const CString& text, CString& out) {
  int quotes = 0;
  bool quote = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') ++quotes;
    if (c == u'"' || c == u'\r' || c == u'\n' || c == u';') quote = true;
  }
  if (!quote) {
    out = text;  // shares the buffer, unless text's is locked and must be copied
    return out.GetLength() == text.GetLength();
  }
  // One buffer of the final length, so that the one allocation either
  // gives the whole field or fails.
  const int length = text.GetLength() + quotes + 2;
  if (length < 0) return false;
  out.Empty();
  char16_t* units = out.GetBuffer(length);
  if (!units) return false;
  int at = 0;
  units[at++] = u'"';
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == u'"') units[at++] = u'"';
    units[at++] = text[i];
  }
  units[at++] = u'"';
  out.ReleaseBuffer(at);
  return true;
}

std::string EncodeHeaderText(const CString& text, int used, int* lastLine) {
  bool plain = true;
  for (int i = 0; i < text.GetLength() && plain; ++i)
    plain = text[i] >= 32 && text[i] < 127 && !(text[i] == u'=' && text[i + 1] == u'?');
  if (plain && used + text.GetLength() <= kMailLineLimit) {
    if (lastLine) *lastLine = used + text.GetLength();
    return TextBytes(text, false);
  }
  std::string folded;
  if (plain && FoldPlainHeader(TextBytes(text, false), used, folded, lastLine)) return folded;
  return EncodeHeaderWords(text, used, lastLine);
}

bool FoldPlainHeader(const std::string& text, int used, std::string& out, int* lastLine) {
  // Greedy: each line takes the words that keep it within the usual 78
  // characters; a fold goes in before a blank, which unfolding keeps.
  constexpr size_t kFoldAt = 78;
  out.clear();
  size_t line = size_t(used);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start + 1);
    if (end == std::string::npos) end = text.size();
    const size_t word = end - start;
    if (start > 0 && line + word > kFoldAt) {
      out += "\r\n";
      line = 0;
    }
    if (line + word > size_t(kMailLineLimit)) return false;
    out.append(text, start, word);
    line += word;
    start = end;
  }
  if (lastLine) *lastLine = int(line);
  return true;
}

bool HasLongMailLine(std::string_view bytes) {
  size_t line = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      line = 0;
      ++i;
    } else if (++line > size_t(kMailLineLimit)) {
      return true;
    }
  }
  return false;
}

std::string EncodeQuotedPrintableBody(std::string_view bytes) {
  constexpr size_t kQpLine = 76;  // RFC 2045, 6.7: "=" of a soft break included
  std::string out;
  size_t line = 0;
  auto put = [&](std::string_view piece) {
    if (line + piece.size() > kQpLine - 1) {
      out += "=\r\n";
      line = 0;
    }
    out.append(piece);
    line += piece.size();
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    const bool lineEnd = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    if (lineEnd) {
      out += "\r\n";
      line = 0;
      ++i;
      continue;
    }
    // A blank at the end of a line would be lost by transports.
    const bool beforeEnd =
        i + 1 == bytes.size() || (bytes[i + 1] == '\r' && i + 2 < bytes.size() && bytes[i + 2] == '\n');
    const bool blank = c == ' ' || c == '\t';
    if ((c >= 33 && c <= 126 && c != '=') || (blank && !beforeEnd)) {
      const char one[1] = {char(c)};
      put(std::string_view(one, 1));
    } else {
      std::string triple;
      AppendHexTriple(triple, c);
      put(triple);
    }
  }
  return out;
}

std::string EncodeHeaderWords(const CString& text, int used, int* lastLine) {
  int first = kEncodedLineLimit - used;
  if (first > kEncodedWordLimit) first = kEncodedWordLimit;
  return EncodedWords(ToUtf8ByteString(text), used, first, lastLine);
}
