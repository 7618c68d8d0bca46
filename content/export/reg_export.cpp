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

void AppendHex(std::u16string& out, uint32_t type, const uint8_t* data, uint32_t size) {
  static const char kDigits[] = "0123456789abcdef";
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
bool StringData(const uint8_t* data, uint32_t size, CString& text) {
  if (size == 0 || size % 2 != 0) return false;
  const uint32_t units = size / 2;
  uint32_t length = 0;
  while (length < units && ReadLe16(data + 2 * length) != 0) ++length;
  if (length + 1 < units) return false;
  std::u16string chars;
  chars.reserve(length);
  for (uint32_t i = 0; i < length; ++i) {
    const char16_t c = char16_t(ReadLe16(data + 2 * i));
    if (c == u'\r' || c == u'\n') return false;
    chars += c;
  }
  text = CString(chars.c_str(), int(chars.size()));
  return text.GetLength() == int(chars.size());
}

void AppendEscaped(std::u16string& out, const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == u'\\' || text[i] == u'"') out += u'\\';
    out += text[i];
  }
}

bool HasLineBreak(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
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
    const CString line = FormatRegValue(v->m_type, v->m_data.data, v->m_data.size, v->m_name);
    out.append(line.GetString(), size_t(line.GetLength()));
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

bool IsRegWritableName(const CString& name) { return !HasLineBreak(name); }

CString FormatRegValue(uint32_t type, const uint8_t* data, uint32_t size, const CString& name) {
  std::u16string out;
  if (name.IsEmpty()) {
    out += u"@=";
  } else {
    out += u'"';
    AppendEscaped(out, name);
    out += u"\"=";
  }
  CString text;
  if (type == kRegSz && StringData(data, size, text)) {
    out += u'"';
    AppendEscaped(out, text);
    out += u'"';
  } else if (type == kRegDword && size == 4) {
    CString dword;
    dword.Format(u"dword:%08x", ReadLe32(data));
    out.append(dword.GetString(), size_t(dword.GetLength()));
  } else {
    AppendHex(out, type, data, size);
  }
  return CString(out.c_str(), int(out.size()));
}

bool WriteStreamText(CJyxStream* stream, const CString& text) {
  constexpr int kChunkUnits = 4096;
  uint8_t bytes[2 * kChunkUnits];
  for (int start = 0; start < text.GetLength(); start += kChunkUnits) {
    const int n = text.GetLength() - start < kChunkUnits ? text.GetLength() - start : kChunkUnits;
    for (int i = 0; i < n; ++i) WriteLe16(bytes + 2 * i, uint16_t(text[start + i]));
    uint32_t done = 0;
    if (!stream->WriteFiltered(uint32_t(2 * n), &done, bytes) || done != uint32_t(2 * n)) return false;
  }
  return true;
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
  const CString startPath = key.GetFullPath();
  std::u16string path(startPath.GetString(), size_t(startPath.GetLength()));
  std::vector<size_t> lengths;  // the path's length before each entered child
  bool complete = true;
  const CRegTree::CNode* node = &key;
  bool writable = IsRegWritableName(startPath) && IsSafeKeyPath(path);
  for (;;) {
    if (unpacker.IsCancelled()) return false;
    if (!writable) {
      complete = false;
    } else {
      std::u16string block;
      if (!AppendKeyBlock(block, path, *node)) complete = false;
      if (!WriteStreamText(stream, CString(block.c_str(), int(block.size())))) return false;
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
  if (!WriteUtf16Bom(out) || !WriteStreamText(out, CString(u"Windows Registry Editor Version 5.00\r\n")))
    return false;
  const CRegTree::CNode* key = tree.GetRoot().FindPath(keyPath);
  bool stopped = false;
  const bool complete = key && WriteRegKey(unpacker, out, *key, &stopped);
  if (stopped) return false;
  return file.Commit() && complete;
}
