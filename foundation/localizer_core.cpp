// Language file reading and the in-place key|value parser.

#include "foundation/localizer_core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/endian.h"
#include "foundation/sys/utf.h"
#include "foundation/sys/file.h"
#include "foundation/wstr.h"

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';
constexpr char16_t kBar = u'|';
constexpr char16_t kBel = u'\a';
constexpr int kInitialMapBits = 10;

bool IsLineEnd(char16_t c) {
  return c == kCr || c == kLf;
}

// Makes room for one unit more than asked, the closing NUL. The limit is tested before the
// multiplication, so the byte count cannot wrap.
char16_t* AllocUnits(size_t units) {
  if (units > (SIZE_MAX / sizeof(char16_t)) - 1) return nullptr;
  return static_cast<char16_t*>(std::malloc((units + 1) * sizeof(char16_t)));
}

// An odd last byte is dropped: 5 bytes give 2 units. No bytes give an empty text, not null.
char16_t* DecodeUtf16Le(const uint8_t* data, size_t size, size_t* length) {
  const size_t units = size / 2;
  char16_t* text = AllocUnits(units);
  if (!text) return nullptr;
  for (size_t i = 0; i < units; ++i) text[i] = char16_t(ReadLe16(data + 2 * i));
  text[units] = 0;
  *length = units;
  return text;
}

// Decoded straight into the result (no container that could throw): UTF-8
// never needs more UTF-16 units than it has bytes.
char16_t* DecodeUtf8(const uint8_t* data, size_t size, size_t* length) {
  char16_t* text = AllocUnits(size);
  if (!text) return nullptr;
  const size_t units = jyx_sys::Utf8ToUtf16Units(reinterpret_cast<const char*>(data), size, text);
  text[units] = 0;
  *length = units;
  return text;
}

// Moves past the rest of the line and then over every CR and LF.
char16_t* SkipLine(char16_t* p) {
  while (*p && !IsLineEnd(*p)) ++p;
  while (IsLineEnd(*p)) ++p;
  return p;
}

}  // namespace

// Only the bytes FF FE choose UTF-16; everything else is read as UTF-8. The caller frees the
// result with std::free.
char16_t* DecodeLanguageFileBytes(const uint8_t* data, size_t size, size_t* length) {
  *length = 0;
  if (!data || size == 0) return nullptr;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) return DecodeUtf16Le(data + 2, size - 2, length);
  return DecodeUtf8(data, size, length);
}

char16_t* ReadTextFileAsUnicode(const char16_t* path, size_t* length) {
  *length = 0;
  CJyxFile file;
  uint64_t size = 0;
  if (!file.OpenRead(path) || !file.GetSize(&size)) return nullptr;
  if (size == 0 || size > kMaxLanguageFileBytes) return nullptr;
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size_t(size)));
  if (!bytes) return nullptr;
  uint32_t done = 0;
  char16_t* text = nullptr;
  // A short read counts as a failure, so a file cut off midway is never decoded.
  if (file.Read(bytes, uint32_t(size), &done) && done == size)
    text = DecodeLanguageFileBytes(bytes, done, length);
  std::free(bytes);
  return text;
}

// Unescapes one field in place and leaves *read on the bar, line end or NUL that stopped it. Each
// step reads at least as many units as it writes, so the writing never overtakes the reading. The
// caller adds the NUL. For example, a\|b^c| yields a|b, a BEL and c, with *read on the last bar.
void ReadLanguageField(char16_t** read, char16_t** write) {
  char16_t* r = *read;
  char16_t* w = *write;
  for (;;) {
    const char16_t c = *r;
    if (c == 0 || IsLineEnd(c) || c == kBar) break;
    if (c == u'\\') {
      const char16_t next = r[1];
      if (next == 0) {
        ++r;  // a final backslash ends the field; r now rests on the NUL
        break;
      }
      *w++ = next == u'n' ? kLf : next == u'r' ? kCr : next;
      r += 2;
    } else {
      *w++ = c == u'^' ? kBel : c;
      ++r;
    }
  }
  *read = r;
  *write = w;
}

CQorLocalizerCore::CQorLocalizerCore() = default;

CQorLocalizerCore::~CQorLocalizerCore() {
  Clear();
}

void CQorLocalizerCore::Clear() {
  m_translations.reset();
  std::free(m_languageText);
  m_languageText = nullptr;
}

bool CQorLocalizerCore::LoadFile(const char16_t* path) {
  Clear();
  size_t length = 0;
  char16_t* text = ReadTextFileAsUnicode(path, &length);
  if (!text) return false;
  return LoadText(text, length);
}

// Takes over text, which must come from malloc with room for length + 1 units, since the NUL is
// written at text[length]. It is freed here when parsing fails, so the caller must not free it in
// either case.
bool CQorLocalizerCore::LoadText(char16_t* text, size_t length) {
  Clear();
  if (!text) return false;
  text[length] = 0;
  m_languageText = text;
  m_translations.emplace(kInitialMapBits);
  if (ParseText()) return true;
  Clear();
  return false;
}

// Packs the keys and values, each closed by a NUL, into the front of the buffer still being read.
// write never passes read, so no unread text is lost.
bool CQorLocalizerCore::ParseText() {
  char16_t* read = m_languageText;
  char16_t* write = m_languageText;
  while (*read) {
    char16_t* key = write;
    ReadLanguageField(&read, &write);
    if (*read != kBar) {
      read = SkipLine(read);
      write = key;  // what the field wrote is abandoned
      continue;
    }
    *write++ = 0;
    ++read;
    char16_t* value = write;
    ReadLanguageField(&read, &write);
    // The line must be skipped before the value gets its NUL: without escapes write can stand on
    // the very line end that read rests on, and a NUL there would end the loop early. A second bar
    // ends the value too, so a|b|c stores b for a.
    read = SkipLine(read);
    *write++ = 0;
    if (!StorePair(key, value)) return false;
  }
  return true;
}

// A pair that is empty or not usable is passed over with true, so that one bad line does not lose
// the file; only a failure to store it ends the load.
bool CQorLocalizerCore::StorePair(const char16_t* key, const char16_t* value) {
  if (!*key || !*value) return true;
  if (!IsUsableTranslation(key, value)) return true;
  return m_translations->SetValue(key, value);
}

const char16_t* CQorLocalizerCore::Lookup(const char16_t* english) const {
  if (!m_translations || !english || !*english) return nullptr;
  const char16_t* value = nullptr;
  if (!m_translations->LookupValue(english, value) || !value || !*value) return nullptr;
  return value;
}

// capacity counts the NUL as well: with capacity 4, a value of 6 units is cut to 3 and 3 is
// returned. Without a translation the buffer stays as it is and length is handed back.
int CQorLocalizerCore::TranslateBuffer(char16_t* buffer, int length, int capacity) const {
  if (!buffer || capacity < 1) return length;
  const char16_t* value = Lookup(buffer);
  if (!value) return length;
  const int n = std::min(JyxStrLen(value), capacity - 1);
  std::memmove(buffer, value, size_t(n) * sizeof(char16_t));
  buffer[n] = 0;
  return n;
}

const char16_t* CQorLocalizerCore::TranslateText(const char16_t* text) const {
  if (!text || !*text) return u"";
  if (const char16_t* value = Lookup(text)) return value;
  // Untranslated text loses what stands up to its first BEL, the unit that ^ becomes in a language
  // file: "menu\aOpen" gives "Open". The result then points into text and lives only as long as it
  // does.
  for (const char16_t* p = text; *p; ++p)
    if (*p == kBel) return p + 1;
  return text;
}
