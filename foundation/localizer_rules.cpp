// Which language file to load, and which translations are safe to use.

#include "foundation/localizer_core.h"
#include "foundation/wstr.h"

namespace {

constexpr int kMaxLanguageCodeLength = 32;

bool IsAsciiDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// What one conversion takes from the argument list. Spellings that read
// the same argument are one kind ("%I64u" and "%llu"; "%s", "%S" and "%ls"
// all take one text pointer).
enum class EArgument { Int32, Int64, IntPtr, Double, Text, Pointer, Count };

// Flags of a conversion. The blank flag is left out: "50% done" is prose,
// not a blank-flagged "%d", and our texts never use that flag.
bool IsPrintfFlag(char16_t c) {
  return c == u'-' || c == u'+' || c == u'#' || c == u'0';
}

// Length prefixes as the formatter reads them (string_format.cpp), longest
// first, with the integer size each selects.
struct SLengthPrefix {
  const char16_t* text;
  EArgument integer;
};

constexpr SLengthPrefix kLengthPrefixes[] = {
    {u"I64", EArgument::Int64}, {u"I32", EArgument::Int32}, {u"I", EArgument::IntPtr},
    {u"hh", EArgument::Int32},  {u"h", EArgument::Int32},   {u"ll", EArgument::Int64},
    {u"l", EArgument::Int32},   {u"w", EArgument::Int32},   {u"z", EArgument::IntPtr},
    {u"t", EArgument::IntPtr},  {u"j", EArgument::Int64},
};

bool IsOneOf(char16_t c, const char16_t* set) {
  for (; c != 0 && *set; ++set)
    if (*set == c) return true;
  return false;
}

// The argument kind of a conversion letter with the integer size of its
// prefix; false for a letter that is no conversion.
bool KindOfLetter(char16_t c, EArgument integer, EArgument* kind) {
  if (IsOneOf(c, u"diouxX"))
    *kind = integer;
  else if (IsOneOf(c, u"cC"))
    *kind = EArgument::Int32;  // passed as int
  else if (IsOneOf(c, u"eEfFgGaA"))
    *kind = EArgument::Double;
  else if (IsOneOf(c, u"sS"))
    *kind = EArgument::Text;
  else if (c == u'p')
    *kind = EArgument::Pointer;
  else if (c == u'n')
    *kind = EArgument::Count;
  else
    return false;
  return true;
}

// The arguments of one text's conversions, one after another. A "%" that
// starts neither "%%" nor a conversion is prose ("100%", "50% done").
class CConversionWalker {
 public:
  explicit CConversionWalker(const char16_t* text) : m_p(text ? text : u"") {}

  // The next argument read from the list; false at the end of the text.
  bool Next(EArgument* kind) {
    if (m_pendingCount > 0) {
      *kind = m_pending[m_pendingIndex++];
      --m_pendingCount;
      return true;
    }
    while (*m_p) {
      if (*m_p++ != u'%') continue;
      if (*m_p == u'%') {
        ++m_p;
        m_sawDoublePercent = true;
        continue;
      }
      if (ReadConversion()) return Next(kind);
      m_sawLonePercent = true;
    }
    return false;
  }
  bool SawLonePercent() const { return m_sawLonePercent; }
  bool SawDoublePercent() const { return m_sawDoublePercent; }

 private:
  // Reads the conversion after a "%" into the pending arguments ("*" width
  // and precision first); false (nothing read) when there is none.
  bool ReadConversion() {
    const char16_t* q = m_p;
    int count = 0;
    while (IsPrintfFlag(*q)) ++q;
    q = ReadCount(q, &count);
    if (*q == u'.') q = ReadCount(q + 1, &count);
    EArgument integer = EArgument::Int32;
    for (const SLengthPrefix& prefix : kLengthPrefixes) {
      int n = 0;
      while (prefix.text[n] && q[n] == prefix.text[n]) ++n;
      if (prefix.text[n]) continue;
      integer = prefix.integer;
      q += n;
      break;
    }
    EArgument kind;
    if (!KindOfLetter(*q, integer, &kind)) return false;
    m_pending[count++] = kind;
    m_pendingIndex = 0;
    m_pendingCount = count;
    m_p = q + 1;
    return true;
  }
  // Digits, or a "*" that takes an int of its own.
  const char16_t* ReadCount(const char16_t* q, int* count) {
    if (*q == u'*') {
      m_pending[(*count)++] = EArgument::Int32;
      return q + 1;
    }
    while (IsAsciiDigit(*q)) ++q;
    return q;
  }

  const char16_t* m_p;
  EArgument m_pending[3] = {};
  int m_pendingIndex = 0;
  int m_pendingCount = 0;
  bool m_sawLonePercent = false;
  bool m_sawDoublePercent = false;
};

struct SLanguageCode {
  uint16_t primary;
  const char16_t* code;
};

constexpr SLanguageCode kLanguageCodes[] = {
    {1, u"ar"},  {5, u"cz"},  {6, u"da"},  {7, u"de"},  {9, u"en"},  {10, u"es"},
    {11, u"fi"}, {12, u"fr"}, {16, u"it"}, {17, u"jp"}, {18, u"ko"}, {19, u"nl"},
    {20, u"nb"}, {21, u"pl"}, {22, u"pt"}, {25, u"ru"}, {30, u"th"}, {31, u"tr"},
};

constexpr uint16_t kLangChinese = 4;

}  // namespace

bool HaveSamePrintfConversions(const char16_t* english, const char16_t* translation) {
  CConversionWalker a(english);
  CConversionWalker b(translation);
  for (;;) {
    EArgument x = EArgument::Int32;
    EArgument y = EArgument::Int32;
    const bool more = a.Next(&x);
    if (more != b.Next(&y)) return false;
    if (!more) return true;
    if (x != y) return false;
  }
}

bool IsFormatText(const char16_t* text) {
  CConversionWalker walker(text);
  EArgument kind;
  return walker.Next(&kind) || walker.SawDoublePercent();
}

bool IsUsableTranslation(const char16_t* english, const char16_t* translation) {
  if (!IsFormatText(english)) return true;
  if (!HaveSamePrintfConversions(english, translation)) return false;
  // A lone "%" in a format is read by the formatter as something.
  CConversionWalker walker(translation);
  EArgument kind;
  while (walker.Next(&kind)) {
  }
  return !walker.SawLonePercent();
}

bool IsValidLanguageCode(const char16_t* code) {
  const int n = JyxStrLen(code);
  if (n < 1 || n > kMaxLanguageCodeLength) return false;
  for (int i = 0; i < n; ++i) {
    const char16_t c = code[i];
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'_' && c != u'-') return false;
  }
  return true;
}

const char16_t* GetLanguageCodeForLangId(uint16_t langId) {
  const uint16_t primary = langId & 0x3FF;
  const uint16_t sub = langId >> 10;
  if (primary == kLangChinese) return sub == 2 || sub == 4 ? u"sc" : u"cn";
  for (const SLanguageCode& entry : kLanguageCodes)
    if (entry.primary == primary) return entry.code;
  return u"en";
}

CString MakeLocalizationFilePath(const char16_t* localizationFolder, const char16_t* defaultFolder,
                                 const char16_t* configuredLanguage, const char16_t* systemCode) {
  const char16_t* folder = JyxStrLen(localizationFolder) > 0 ? localizationFolder : defaultFolder;
  const int folderLength = JyxStrLen(folder);
  if (folderLength == 0) return CString();
  const char16_t* code = IsValidLanguageCode(configuredLanguage) ? configuredLanguage : systemCode;
  CString path(folder);
  if (folder[folderLength - 1] != u'\\') path += u'\\';
  path += kLanguageFilePrefix;
  path += code;
  path += kLanguageFileSuffix;
  return path;
}
