// Registry-editor file text and export.

#include "content/export/reg_export.h"

#include <string>
#include <vector>

#include "archive/file_stream.h"
#include "content/extract/unpacker.h"
#include "content/target_file.h"
#include "foundation/endian.h"
#include "foundation/sys/wait_cursor.h"

namespace {

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kHexBytesPerLine = 25;

void AppendAscii(std::u16string& out, const char* text) {
  for (; *text; ++text) out += char16_t(*text);
}

constexpr char kDigits[] = "0123456789abcdef";

void AppendHex(std::u16string& out, uint32_t type, const uint8_t* data, uint32_t size) {
  if (type == kRegBinary) {
    AppendAscii(out, "hex:");
  } else {
    char prefix[16];
    int n = 0;
    char digits[8];
    int count = 0;
    uint32_t t = type;
    do {
      digits[count++] = kDigits[t & 15];
      t >>= 4;
    } while (t != 0);
    for (const char* p = "hex("; *p; ++p) prefix[n++] = *p;
    while (count > 0) prefix[n++] = digits[--count];
    prefix[n++] = ')';
    prefix[n++] = ':';
    prefix[n] = 0;
    AppendAscii(out, prefix);
  }
  for (uint32_t i = 0; i < size; ++i) {
    if (i % kHexBytesPerLine == 0) AppendAscii(out, "\\\r\n      ");
    out += char16_t(kDigits[data[i] >> 4]);
    out += char16_t(kDigits[data[i] & 15]);
    if (i + 1 < size) out += u',';
  }
}

// The text of a type 1 value that can stand as a quoted string: even size,
// no zero unit before the last unit, no CR or LF. Read within size only.
bool StringData(const uint8_t* data, uint32_t size, std::u16string& chars) {
  if (size == 0 || size % 2 != 0) return false;
  const uint32_t units = size / 2;
  uint32_t length = 0;
  while (length < units && ReadLe16(data + 2 * length) != 0) ++length;
  if (length + 1 < units) return false;
  chars.clear();
  chars.reserve(length);
  for (uint32_t i = 0; i < length; ++i) {
    const char16_t c = char16_t(ReadLe16(data + 2 * i));
    if (c == u'\r' || c == u'\n') return false;
    chars += c;
  }
  return true;
}

void AppendEscaped(std::u16string& out, const char16_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == u'\\' || text[i] == u'"') out += u'\\';
    out += text[i];
  }
}

void AppendEscaped(std::u16string& out, const CString& text) {
  AppendEscaped(out, text.GetString(), size_t(text.GetLength()));
}

// The value line (FormatRegValue) appended to out. It holds no CString of
// its own, so nothing of it can go missing for lack of memory.
void AppendRegValue(std::u16string& out, uint32_t type, const uint8_t* data, uint32_t size, const CString& name) {
  if (name.IsEmpty()) {
    out += u"@=";
  } else {
    out += u'"';
    AppendEscaped(out, name);
    out += u"\"=";
  }
  std::u16string text;
  if (type == kRegSz && StringData(data, size, text)) {
    out += u'"';
    AppendEscaped(out, text.data(), text.size());
    out += u'"';
  } else if (type == kRegDword && size == 4) {
    AppendAscii(out, "dword:");
    const uint32_t dword = ReadLe32(data);
    for (int shift = 28; shift >= 0; shift -= 4) out += char16_t(kDigits[(dword >> shift) & 15]);
  } else {
    AppendHex(out, type, data, size);
  }
}

bool HasLineBreak(const char16_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (text[i] == u'\r' || text[i] == u'\n') return true;
  return false;
}

// The header and value lines of one key whose full path is path.
bool AppendKeyBlock(std::u16string& out, const std::u16string& path, const CRegTree::CNode& key) {
  bool complete = true;
  if (path.empty()) {
    // No header to stand under: nothing of this key can be written.
    return key.m_pFirstValue == nullptr;
  }
  out += u"\r\n[";
  out += path;
  out += u"]\r\n";
  for (const CRegTree::CValue* v = key.m_pFirstValue; v; v = v->m_pNext) {
    if (!IsRegWritableName(v->m_name)) {
      complete = false;
      continue;
    }
    AppendRegValue(out, v->m_type, v->m_data.data, v->m_data.size, v->m_name);
    out += u"\r\n";
  }
  return complete;
}

}  // namespace

CString EscapeRegString(const CString& text) {
  std::u16string out;
  AppendEscaped(out, text);
  return CString(out.c_str(), int(out.size()));
}

bool IsRegWritableName(const CString& name) { return !HasLineBreak(name.GetString(), size_t(name.GetLength())); }

CString FormatRegValue(uint32_t type, const uint8_t* data, uint32_t size, const CString& name) {
  std::u16string out;
  AppendRegValue(out, type, data, size, name);
  return CString(out.c_str(), int(out.size()));
}

bool WriteStreamText(CJyxStream* stream, const char16_t* text, size_t length) {
  constexpr size_t kChunkUnits = 4096;
  uint8_t bytes[2 * kChunkUnits];
  for (size_t start = 0; start < length; start += kChunkUnits) {
    const size_t n = length - start < kChunkUnits ? length - start : kChunkUnits;
    for (size_t i = 0; i < n; ++i) WriteLe16(bytes + 2 * i, uint16_t(text[start + i]));
    uint32_t done = 0;
    if (!stream->WriteFiltered(uint32_t(2 * n), &done, bytes) || done != uint32_t(2 * n)) return false;
  }
  return true;
}

bool WriteStreamText(CJyxStream* stream, const CString& text) {
  return WriteStreamText(stream, text.GetString(), size_t(text.GetLength()));
}

// The registry editor deletes the key of a header "[-...]" on import, so a
// key path from the backup must never start with "-" (a key below an
// unknown root key can).
bool IsSafeKeyPath(const std::u16string& path) {
  return path.empty() || path[0] != u'-';
}

bool WriteRegKey(CUnpacker& unpacker, CJyxStream* stream, const CRegTree::CNode& key) {
  bool stopped = false;
  return WriteRegKey(unpacker, stream, key, &stopped);
}

bool WriteRegKey(CUnpacker& unpacker, CJyxStream* stream, const CRegTree::CNode& key, bool* stopped) {
  *stopped = true;
  // The keys below take their paths from this one: a path that got no
  // memory would put them under the wrong header.
  std::u16string path;
  if (!key.GetFullPath(path)) return false;
  std::vector<size_t> lengths;  // the path's length before each entered child
  bool complete = true;
  const CRegTree::CNode* node = &key;
  bool writable = !HasLineBreak(path.data(), path.size()) && IsSafeKeyPath(path);
  for (;;) {
    if (unpacker.IsCancelled()) return false;
    if (!writable) {
      complete = false;
    } else {
      std::u16string block;
      if (!AppendKeyBlock(block, path, *node)) complete = false;
      if (!WriteStreamText(stream, block.data(), block.size())) return false;
    }
    // Next key in depth-first order: the first child, else the next sibling
    // of the nearest key that has one.
    const CRegTree::CNode* next = writable ? node->m_pFirstChild : nullptr;
    if (!next) {
      while (node != &key && !node->m_pNextSibling) {
        node = node->m_pParent;
        path.resize(lengths.back());
        lengths.pop_back();
      }
      if (node == &key) break;
      path.resize(lengths.back());
      lengths.pop_back();
      next = node->m_pNextSibling;
    }
    lengths.push_back(path.size());
    if (!path.empty() && !next->m_name.IsEmpty()) path += u'\\';
    path.append(next->m_name.GetString(), size_t(next->m_name.GetLength()));
    node = next;
    writable = IsRegWritableName(node->m_name) && IsSafeKeyPath(path);
  }
  *stopped = false;
  return complete;
}

bool ExportRegFile(CUnpacker& unpacker, const CRegTree& tree, const CString& keyPath, const char16_t* fileName) {
  CWaitCursor wait;
  if (!fileName || !*fileName) return false;
  // Written beside the target and moved over it only when the walk went to
  // its end: a file cut short would import as if it were whole.
  CTargetFile file(fileName, kRegExportTempName);
  if (!file.IsOpen()) return false;
  CJyxStream* out = file.GetStream();
  static constexpr char16_t kHeader[] = u"Windows Registry Editor Version 5.00\r\n";
  if (!WriteUtf16Bom(out) || !WriteStreamText(out, kHeader, sizeof kHeader / sizeof kHeader[0] - 1)) return false;
  const CRegTree::CNode* key = tree.GetRoot().FindPath(keyPath);
  bool stopped = false;
  const bool complete = key && WriteRegKey(unpacker, out, *key, &stopped);
  if (stopped) return false;
  return file.Commit() && complete;
}
