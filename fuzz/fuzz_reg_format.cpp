// .reg text of registry values and of a registry tree from a fuzzed stream.
//
// Input: byte 0 picks the mode. Even: one value, FormatRegValue on u32 type
// (bytes 1-4), a name of byte 5 UTF-16 units (cut at a zero unit) and the
// remaining bytes as data; the line is parsed back by the small reader
// below and must give the same name, the form the rules name and the same
// data. Odd: the rest is a volume stream whose key records are loaded into
// a tree, which is then exported; every line of the export must be an empty
// line, a key header, a value line that parses, or a hex continuation, with
// no CR or LF anywhere else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/export/reg_export.h"
#include "content/extract/unpacker.h"
#include "content/registry/reg_tree.h"
#include "content/registry/reg_tree_load.h"
#include "foundation/endian.h"
#include "testkit/memory_stream.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "reg_format fuzz: %s\n", what);
  std::abort();
}

// What a value line says.
struct SParsedValue {
  std::u16string name;
  bool isDefault = false;
  enum class EForm { String, Dword, Hex } form = EForm::Hex;
  std::u16string text;         // String
  uint32_t dword = 0;          // Dword
  uint32_t hexType = 0;        // Hex: 3 for "hex:"
  std::vector<uint8_t> bytes;  // Hex
};

class CLineReader {
 public:
  explicit CLineReader(const std::u16string& line) : m_line(line) {}

  bool Parse(SParsedValue& out) {
    if (Eat(u"@=")) {
      out.isDefault = true;
    } else if (!Quoted(out.name) || !Eat(u"=")) {
      return false;
    }
    if (At() == u'"') {
      out.form = SParsedValue::EForm::String;
      return Quoted(out.text) && m_pos == m_line.size();
    }
    if (Eat(u"dword:")) {
      out.form = SParsedValue::EForm::Dword;
      return Hex(8, &out.dword) && m_pos == m_line.size();
    }
    out.form = SParsedValue::EForm::Hex;
    if (Eat(u"hex:")) {
      out.hexType = 3;
    } else if (!Eat(u"hex(") || !HexNumber(&out.hexType) || !Eat(u"):")) {
      return false;
    }
    return HexBytes(out.bytes);
  }

 private:
  char16_t At() const { return m_pos < m_line.size() ? m_line[m_pos] : u'\0'; }
  bool Eat(const char16_t* text) {
    const std::u16string t(text);
    if (m_line.compare(m_pos, t.size(), t) != 0) return false;
    m_pos += t.size();
    return true;
  }
  // "..." with \\ and \" escapes; no other backslash, no CR or LF inside.
  bool Quoted(std::u16string& out) {
    if (!Eat(u"\"")) return false;
    for (;;) {
      if (m_pos >= m_line.size()) return false;
      char16_t c = m_line[m_pos++];
      if (c == u'\r' || c == u'\n') return false;
      if (c == u'"') return true;
      if (c == u'\\') {
        if (m_pos >= m_line.size()) return false;
        c = m_line[m_pos++];
        if (c != u'\\' && c != u'"') return false;
      }
      out += c;
    }
  }
  static int Digit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
  }
  bool Hex(int digits, uint32_t* value) {
    *value = 0;
    for (int i = 0; i < digits; ++i) {
      const int d = Digit(At());
      if (d < 0) return false;
      *value = *value << 4 | uint32_t(d);
      ++m_pos;
    }
    return true;
  }
  // 1 to 8 lower-case digits, no leading zero unless the number is 0.
  bool HexNumber(uint32_t* value) {
    const size_t start = m_pos;
    *value = 0;
    while (Digit(At()) >= 0 && m_pos - start < 8) *value = *value << 4 | uint32_t(Digit(m_line[m_pos++]));
    const size_t n = m_pos - start;
    return n > 0 && Digit(At()) < 0 && (n == 1 || m_line[start] != u'0');
  }
  // Bytes "xx" joined by ",", each run of 25 after a "\" CR LF and six
  // blanks.
  bool HexBytes(std::vector<uint8_t>& out) {
    while (m_pos < m_line.size()) {
      if (out.size() % 25 == 0 && !Eat(u"\\\r\n      ")) return false;
      uint32_t b = 0;
      if (!Hex(2, &b)) return false;
      out.push_back(uint8_t(b));
      if (m_pos < m_line.size() && !Eat(u",")) return false;
      if (m_pos == m_line.size() && m_line.back() == u',') return false;
    }
    return true;
  }

  const std::u16string& m_line;
  size_t m_pos = 0;
};

std::u16string Std(const CString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

// The quoted-string form applies to type 1 data of even, non-zero size
// whose only zero unit is the last and that holds no CR or LF.
bool ExpectString(uint32_t type, const uint8_t* data, uint32_t size, std::u16string& text) {
  if (type != 1 || size == 0 || size % 2 != 0) return false;
  for (uint32_t i = 0; i < size / 2; ++i) {
    const char16_t c = char16_t(ReadLe16(data + 2 * i));
    if (c == 0) return i + 1 == size / 2;
    if (c == u'\r' || c == u'\n') return false;
    text += c;
  }
  return true;
}

void CheckValue(uint32_t type, const uint8_t* data, uint32_t size, const std::u16string& name) {
  const CString line = FormatRegValue(type, data, size, CString(name.c_str(), int(name.size())));
  const std::u16string text = Std(line);
  SParsedValue parsed;
  if (!CLineReader(text).Parse(parsed)) Fail("value line does not parse");
  if (parsed.isDefault != name.empty() || parsed.name != name) Fail("value name changed");
  std::u16string expected;
  if (ExpectString(type, data, size, expected)) {
    if (parsed.form != SParsedValue::EForm::String || parsed.text != expected) Fail("string value changed");
  } else if (type == 4 && size == 4) {
    if (parsed.form != SParsedValue::EForm::Dword || parsed.dword != ReadLe32(data)) Fail("dword value changed");
  } else if (parsed.form != SParsedValue::EForm::Hex || parsed.hexType != (type == 3 ? 3 : type) ||
             parsed.bytes != std::vector<uint8_t>(data, data + size)) {
    Fail("hex value changed");
  }
}

// A stream that keeps what is written, for the export.
class CCaptureStream : public CJyxStream {
 public:
  ~CCaptureStream() override { Close(); }
  bool Write(const void* data, uint32_t size, uint32_t* done) override {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    *done = size;
    return true;
  }
  bool Read(void*, uint32_t, uint32_t* done) override {
    *done = 0;
    return false;
  }
  bool IsEOF() override { return true; }
  bool CloseRaw() override { return true; }
  std::vector<uint8_t> m_bytes;
};

// Splits the export at CR LF; a lone CR or LF fails. A value line ending in
// "\" takes the following continuation lines with it.
void CheckExport(const std::vector<uint8_t>& bytes) {
  if (bytes.size() % 2 != 0) Fail("odd export size");
  std::u16string all;
  for (size_t i = 0; i < bytes.size(); i += 2) all += char16_t(ReadLe16(bytes.data() + i));
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n') {
      lines.push_back(all.substr(start, i - start));
      start = ++i + 1;
    } else if (all[i] == u'\r' || all[i] == u'\n') {
      Fail("lone CR or LF in the export");
    }
  }
  if (start != all.size()) Fail("export does not end in CR LF");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string& line = lines[i];
    if (line.empty()) continue;
    if (line[0] == u'[') {
      if (line.back() != u']') Fail("broken key header");
      continue;
    }
    std::u16string value = line;
    while (!value.empty() && value.back() == u'\\' && i + 1 < lines.size() &&
           lines[i + 1].compare(0, 6, u"      ") == 0) {
      value += u"\r\n" + lines[++i];
    }
    SParsedValue parsed;
    if (!CLineReader(value).Parse(parsed)) Fail("export line does not parse");
  }
}

void RunExport(const uint8_t* data, size_t size) {
  CUnpacker unpacker;
  CRegTree tree;
  testkit::CMemoryStream stream(data, uint32_t(size));
  LoadRegistryStream(unpacker, &stream, tree);
  CCaptureStream out;
  WriteRegKey(unpacker, &out, tree.GetRoot());
  CheckExport(out.m_bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] % 2 != 0) {
    RunExport(data + 1, size - 1);
    return 0;
  }
  if (size < 6) return 0;
  const uint32_t type = ReadLe32(data + 1);
  // The name field holds byte 5 units; the name ends at its first zero unit.
  const size_t field = size - 6 < size_t(data[5]) * 2 ? (size - 6) / 2 * 2 : size_t(data[5]) * 2;
  std::u16string name;
  for (size_t i = 0; i < field; i += 2) {
    const char16_t c = char16_t(ReadLe16(data + 6 + i));
    if (c == 0) break;
    name += c;
  }
  const size_t pos = 6 + field;
  // A name with a line break cannot be written at all; the writer leaves
  // such values out, so FormatRegValue is not asked for them.
  if (IsRegWritableName(CString(name.c_str(), int(name.size()))))
    CheckValue(type, data + pos, uint32_t(size - pos), name);
  return 0;
}
