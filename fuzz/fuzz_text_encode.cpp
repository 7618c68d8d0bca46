// Round trips of the exporters' text encoders. Each encoding of a fuzzed
// UTF-16 text is decoded again by the small, independent decoders below and
// must give the text back (with the changes the encoder promises); the
// stated limits (line and word lengths, folding, quoting) are checked too.
// Any mismatch aborts.
//
// Input: byte 0 holds the form of the text (bit 0: one unit per byte, else
// UTF-16LE pairs) and the used count of the mail header (the rest, mod 90:
// past the line limit, where the words must begin on a continuation line).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "content/export/text_encode.h"
#include "foundation/string.h"

namespace {

using CodePoints = std::u32string;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "text_encode fuzz: %s\n", what);
  std::abort();
}

// The code points of UTF-16 text; an unpaired surrogate counts as U+FFFD.
CodePoints FromUtf16(const std::u16string& text) {
  CodePoints out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out += 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      out += 0xFFFD;
    } else {
      out += c;
    }
  }
  return out;
}

// Strict UTF-8: shortest forms only, no surrogates, at most U+10FFFF.
bool DecodeUtf8(std::string_view bytes, CodePoints& out) {
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    const int n = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                  : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    if (n == 0 || i + size_t(n) > bytes.size()) return false;
    char32_t c = n == 1 ? lead : lead & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) {
      const unsigned char b = static_cast<unsigned char>(bytes[i + size_t(k)]);
      if ((b & 0xC0) != 0x80) return false;
      c = c << 6 | (b & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
    out += c;
    i += size_t(n);
  }
  return true;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Padded Base64 only: groups of four, "=" only at the end of the last one.
bool DecodeBase64(std::string_view text, std::string& out) {
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
    uint32_t group = 0;
    for (int k = 0; k < 4; ++k) {
      const int v = k >= 4 - pad ? 0 : Base64Value(text[i + size_t(k)]);
      if (v < 0) return false;
      group = group << 6 | uint32_t(v);
    }
    out += char(group >> 16);
    if (pad < 2) out += char(group >> 8);
    if (pad < 1) out += char(group);
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

CString ToCString(const std::u16string& text) { return CString(text.c_str(), int(text.size())); }
std::u16string Std(const CString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

void CheckUtf8AndBase64(const std::u16string& text, std::string_view raw) {
  CodePoints decoded;
  if (!DecodeUtf8(ToUtf8ByteString(ToCString(text)), decoded) || decoded != FromUtf16(text)) Fail("UTF-8 round trip");
  const std::string coded = Base64Encode(raw);
  std::string back;
  if (coded.size() != (raw.size() + 2) / 3 * 4 || !DecodeBase64(coded, back) || back != raw) Fail("Base64 round trip");
}

// Splits the physical lines of a quoted-printable vCard line at "=" CR LF,
// checking their lengths, and gives the logical line without its CR LF.
std::string JoinSoftBreaks(const std::string& line) {
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) Fail("vCard line without CR LF");
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t br = line.find("\r\n", start);
    const bool last = br == line.size() - 2;
    std::string piece = line.substr(start, br - start);
    if (!last) {
      if (piece.empty() || piece.back() != '=') Fail("hard line break inside a vCard value");
      piece.pop_back();
    }
    if (piece.size() > 75) Fail("vCard piece longer than 75 characters");
    if (!last && piece.size() >= 2 && (piece[piece.size() - 1] == '=' || piece[piece.size() - 2] == '='))
      Fail("soft break inside an =XX triple");
    out += piece;
    if (last) return out;
    start = br + 2;
  }
}

bool DecodeQuotedPrintable(std::string_view text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      if (i + 2 >= text.size()) return false;
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += char(hi << 4 | lo);
      i += 2;
    } else if (c < 32 || c >= 128 || ((c == ' ' || c == '\t') && i + 1 == text.size())) {
      return false;
    } else {
      out += char(c);
    }
  }
  return true;
}

// The vCard list of parts: "\" escapes "\" and ";", a bare ";" ends a part.
void CheckVCard(const std::vector<std::u16string>& parts) {
  std::vector<CString> values;
  bool nonAscii = false;
  for (const std::u16string& p : parts) {
    values.push_back(ToCString(p));
    for (char16_t c : p) nonAscii = nonAscii || c > 127;
  }
  const SVCardValue value = EncodeVCardList(values.data(), int(values.size()));
  if (value.utf8 != nonAscii) Fail("vCard charset flag");
  const std::string line = MakeVCardLine("N", value);
  std::string logical = value.quotedPrintable ? JoinSoftBreaks(line) : line.substr(0, line.size() - 2);
  if (!value.quotedPrintable && line.compare(line.size() - 2, 2, "\r\n") != 0) Fail("vCard line without CR LF");
  std::string prefix = "N";
  if (value.utf8) prefix += ";CHARSET=UTF-8";
  if (value.quotedPrintable) prefix += ";ENCODING=QUOTED-PRINTABLE";
  prefix += ':';
  if (logical.compare(0, prefix.size(), prefix) != 0) Fail("vCard line prefix");
  const std::string text = logical.substr(prefix.size());
  if (text != value.text) Fail("vCard line changed the value");
  std::string raw;
  if (value.quotedPrintable) {
    if (!DecodeQuotedPrintable(text, raw)) Fail("bad quoted-printable");
  } else {
    for (unsigned char c : text)
      if (c < 32 || c >= 128) Fail("raw control or 8-bit byte in a plain vCard value");
    if (!text.empty() && (text.back() == ' ' || text.back() == '\t')) Fail("plain vCard value ends in a blank");
    raw = text;
  }
  std::vector<std::string> rawParts(1);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\') {
      if (i + 1 >= raw.size() || (raw[i + 1] != '\\' && raw[i + 1] != ';')) Fail("bad vCard escape");
      rawParts.back() += raw[++i];
    } else if (raw[i] == ';') {
      rawParts.emplace_back();
    } else {
      rawParts.back() += raw[i];
    }
  }
  if (rawParts.size() != parts.size()) Fail("vCard part count");
  for (size_t k = 0; k < parts.size(); ++k) {
    CodePoints got;
    if (value.utf8) {
      if (!DecodeUtf8(rawParts[k], got)) Fail("vCard part is not UTF-8");
    } else {
      for (unsigned char c : rawParts[k]) got += c;
    }
    if (got != FromUtf16(parts[k])) Fail("vCard part changed");
  }
}

// iCalendar escaping, then the folding of a property line holding it.
void CheckICal(const std::u16string& text) {
  const std::string escaped = EscapeICalText(ToCString(text));
  CodePoints coded;
  if (!DecodeUtf8(escaped, coded)) Fail("iCalendar text is not UTF-8");
  CodePoints got;
  for (size_t i = 0; i < coded.size(); ++i) {
    const char32_t c = coded[i];
    if (c == U'\\') {
      const char32_t n = i + 1 < coded.size() ? coded[++i] : 0;
      if (n == U'n') got += U'\n';
      else if (n == U'\\' || n == U';' || n == U',') got += n;
      else Fail("bad iCalendar escape");
    } else if (c == U';' || c == U',' || (c < 32 && c != U'\t')) {
      Fail("unescaped iCalendar special or control character");
    } else {
      got += c;
    }
  }
  CodePoints expected;
  const CodePoints source = FromUtf16(text);
  for (size_t i = 0; i < source.size(); ++i) {
    const char32_t c = source[i];
    if (c == U'\r' || c == U'\n') {
      if (c == U'\r' && i + 1 < source.size() && source[i + 1] == U'\n') ++i;
      expected += U'\n';
    } else {
      expected += c < 32 && c != U'\t' ? U' ' : c;
    }
  }
  if (got != expected) Fail("iCalendar text changed");
}

// Folding at 75 octets; line must hold no CR or LF. utf8: line is valid
// UTF-8, so no sequence may be split.
void CheckFold(const std::string& line, bool utf8) {
  const std::string folded = FoldICalLine(line);
  std::string unfolded;
  size_t start = 0;
  bool first = true;
  while (start < folded.size()) {
    const size_t br = folded.find("\r\n", start);
    if (br == std::string::npos) Fail("folded line does not end in CR LF");
    std::string piece = folded.substr(start, br - start);
    if (piece.size() > 75) Fail("folded line longer than 75 octets");
    if (!first) {
      if (piece.size() < 2 || piece[0] != ' ') Fail("continuation without its blank or text");
      piece.erase(0, 1);
      if (utf8 && (static_cast<unsigned char>(piece[0]) & 0xC0) == 0x80) Fail("fold split a UTF-8 sequence");
    }
    unfolded += piece;
    first = false;
    start = br + 2;
  }
  if (unfolded != line) Fail("unfolding does not give the line");
}

void CheckCsv(const std::u16string& text) {
  CString field;
  if (!QuoteCsvField(ToCString(text), field)) Fail("csv field without memory");
  const std::u16string quoted = Std(field);
  bool needs = false;
  for (char16_t c : text) needs = needs || c == u'"' || c == u'\r' || c == u'\n' || c == u';';
  if (!needs) {
    if (quoted != text) Fail("CSV field changed without need");
    return;
  }
  if (quoted.size() < 2 || quoted.front() != u'"' || quoted.back() != u'"') Fail("CSV field not quoted");
  std::u16string got;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == u'"') {
      if (i + 2 >= quoted.size() || quoted[i + 1] != u'"') Fail("lone quote inside a CSV field");
      ++i;
    }
    got += quoted[i];
  }
  if (got != text) Fail("CSV field changed");
}

// A header of encoded words, one per line, lines after the first starting
// with a blank. used: characters before it on the first line.
void CheckWords(const std::string& out, const std::u16string& text, int used, int lastLine) {
  CodePoints got;
  size_t start = 0;
  int lineLength = 0;
  for (bool first = true; start < out.size() || first; first = false) {
    size_t br = out.find("\r\n", start);
    if (br == std::string::npos) br = out.size();
    std::string line = out.substr(start, br - start);
    lineLength = int(line.size()) + (first ? used : 0);
    // A first line the caller filled past the limit is the caller's own.
    if (lineLength > 76 && !line.empty()) Fail("header line longer than 76 characters");
    if (!first) {
      if (line.empty() || line[0] != ' ') Fail("folded header line without its blank");
      line.erase(0, 1);
    }
    const std::string open = "=?utf-8?B?";
    if (line.size() > 75) Fail("encoded word longer than 75 characters");
    if (line.size() < open.size() + 2 || line.compare(0, open.size(), open) != 0 ||
        line.compare(line.size() - 2, 2, "?=") != 0) {
      // Only the first line may hold no word: when the text gives none, or
      // when the words begin on a continuation line.
      if (!(first && line.empty())) Fail("not an encoded word");
    } else {
      std::string bytes;
      if (!DecodeBase64(std::string_view(line).substr(open.size(), line.size() - open.size() - 2), bytes))
        Fail("bad Base64 in an encoded word");
      if (bytes.empty() || !DecodeUtf8(bytes, got)) Fail("encoded word cut inside a character");
    }
    start = br == out.size() ? br : br + 2;
    if (br == out.size()) break;
  }
  if (got != FromUtf16(text)) Fail("header words changed the text");
  if (lastLine != lineLength) Fail("wrong last line length");
}

void CheckHeader(const std::u16string& text, int used) {
  bool plain = true;
  for (size_t i = 0; i < text.size(); ++i)
    plain = plain && text[i] >= 32 && text[i] < 127 && !(text[i] == u'=' && i + 1 < text.size() && text[i + 1] == u'?');
  int last = -1;
  const std::string out = EncodeHeaderText(ToCString(text), used, &last);
  if (plain) {
    if (out != std::string(text.begin(), text.end()) || last != used + int(text.size())) Fail("plain header changed");
  } else {
    CheckWords(out, text, used, last);
  }
  last = -1;
  const std::string words = EncodeHeaderWords(ToCString(text), used, &last);
  CheckWords(words, text, used, last);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool bytewise = (data[0] & 1) != 0;
  const int used = (data[0] >> 1) % 90;
  std::u16string text;
  if (bytewise) {
    for (size_t i = 1; i < size; ++i) text += char16_t(data[i]);
  } else {
    for (size_t i = 1; i + 1 < size; i += 2) text += char16_t(data[i] | data[i + 1] << 8);
  }
  const std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckUtf8AndBase64(text, raw);
  // The vCard parts are the pieces of the text between U+FFFF units.
  std::vector<std::u16string> parts(1);
  for (char16_t c : text) {
    if (c == 0xFFFF && parts.size() < 8) parts.emplace_back();
    else parts.back() += c;
  }
  CheckVCard(parts);
  CheckICal(text);
  CheckFold("SUMMARY:" + EscapeICalText(ToCString(text)), true);
  std::string bytes;
  for (char c : raw)
    if (c != '\r' && c != '\n') bytes += c;
  CheckFold(bytes, false);
  CheckCsv(text);
  CheckHeader(text, used);
  return 0;
}
