// Which language file to load, and which translations are safe to use.

#include <string>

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

bool IsPrintfFlag(char16_t c) {
  return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0';
}

// Skips digits or a "*" (appending "*" to the signature, since it takes an
// argument of its own).
const char16_t* SkipCount(const char16_t* p, std::u16string& signature) {
  if (*p == u'*') {
    signature += u'*';
    return p + 1;
  }
  while (IsAsciiDigit(*p)) ++p;
  return p;
}

// Length prefixes of the Windows printf family (h, hh, l, ll, L, I, I32,
// I64, j, z, t, w, q), copied into the signature.
const char16_t* CopyLengthPrefix(const char16_t* p, std::u16string& signature) {
  for (;;) {
    const char16_t c = *p;
    if (c == u'I' && p[1] == u'3' && p[2] == u'2') {
      signature.append(p, 3);
      p += 3;
    } else if (c == u'I' && p[1] == u'6' && p[2] == u'4') {
      signature.append(p, 3);
      p += 3;
    } else if (c == u'h' || c == u'l' || c == u'L' || c == u'I' || c == u'j' || c == u'z' || c == u't' ||
               c == u'w' || c == u'q') {
      signature += c;
      ++p;
    } else {
      return p;
    }
  }
}

// What the conversions of a format take from the argument list, one
// conversion after another, each closed by ";". "%%" takes nothing.
std::u16string PrintfSignature(const char16_t* text) {
  std::u16string signature;
  const char16_t* p = text;
  while (*p) {
    if (*p++ != u'%') continue;
    while (IsPrintfFlag(*p)) ++p;
    p = SkipCount(p, signature);
    if (*p == u'.') p = SkipCount(p + 1, signature);
    p = CopyLengthPrefix(p, signature);
    if (*p == u'%') {
      ++p;
      continue;
    }
    // An unfinished conversion at the end still counts, as "$".
    signature += *p ? *p++ : u'$';
    signature += u';';
  }
  return signature;
}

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
  return PrintfSignature(english ? english : u"") == PrintfSignature(translation ? translation : u"");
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
