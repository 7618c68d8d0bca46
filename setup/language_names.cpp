// Language names and codes.

#include "setup/language_names.h"

#include "foundation/endian.h"

namespace {

// Turns language codes into display names and system language ids into codes. Parse builds one
// text buffer and then a map that points into it, the English class fills its map from static
// literals, and both Find methods return borrowed pointers or null. ChooseLanguageItemText asks
// both maps and lets the font's glyph ranges decide between the answers. Both tables hold the same
// set of codes, so a code found from an id also has an English name.
struct SCodeName {
  const char16_t* code;
  const char16_t* name;
};

constexpr SCodeName kEnglishNames[] = {
    {u"en", u"English"},    {u"de", u"German"},   {u"it", u"Italian"},
    {u"es", u"Spanish"},    {u"ru", u"Russian"},  {u"fr", u"French"},
    {u"th", u"Thai"},       {u"da", u"Danish"},   {u"pt", u"Portuguese"},
    {u"cz", u"Czech"},      {u"pl", u"Polish"},   {u"cn", u"Traditional Chinese"},
    {u"sc", u"Simplified Chinese"}, {u"jp", u"Japanese"}, {u"nl", u"Dutch"},
    {u"gr", u"Greek"},      {u"sk", u"Slovak"},   {u"sv", u"Swedish"},
    {u"nb", u"Norwegian"},  {u"fi", u"Finnish"},  {u"ar", u"Arabic"},
    {u"ko", u"Korean"},     {u"tr", u"Turkish"},
};

struct SLangIdCode {
  uint16_t langId;
  const char16_t* code;
};

constexpr SLangIdCode kUiLanguageCodes[] = {
    {1033, u"en"}, {1031, u"de"}, {1040, u"it"}, {1034, u"es"}, {1049, u"ru"}, {1036, u"fr"},
    {1054, u"th"}, {1030, u"da"}, {1046, u"pt"}, {1029, u"cz"}, {1045, u"pl"}, {1028, u"cn"},
    {2052, u"sc"}, {1041, u"jp"}, {1043, u"nl"}, {1032, u"gr"}, {1051, u"sk"}, {1053, u"sv"},
    {1044, u"nb"}, {1035, u"fi"}, {1025, u"ar"}, {1042, u"ko"}, {1055, u"tr"},
};

constexpr uint16_t kLangChinese = 0x04;
constexpr uint16_t kSubLangDefault = 0x400;

bool IsLineEnd(char16_t c) {
  return c == u'\r' || c == u'\n';
}

}  // namespace

bool CLanguageNames::Parse(const uint8_t* data, size_t size) {
  // The map goes before the text because its pointers refer to m_text. A null input therefore
  // leaves the object empty, not holding the earlier names.
  m_names.reset();
  m_text.clear();
  if (!data) return false;
  // Every line becomes code NUL name NUL in m_text; the map is filled once
  // the text no longer moves.
  std::vector<std::pair<size_t, size_t>> lines;
  const size_t units = size / 2;
  size_t i = 0;
  while (i < units) {
    while (i < units && IsLineEnd(char16_t(ReadLe16(data + 2 * i)))) ++i;
    // Line ends after the last line lead here, so they add no empty entry.
    if (i >= units) break;
    const size_t code = m_text.size();
    size_t name = std::u16string::npos;
    for (; i < units; ++i) {
      const char16_t c = char16_t(ReadLe16(data + 2 * i));
      if (IsLineEnd(c)) break;
      // Only the first "=" splits the line: "en=A=B" gives code "en" and name "A=B".
      if (c == u'=' && name == std::u16string::npos) {
        m_text += u'\0';
        name = m_text.size();
        continue;
      }
      m_text += c;
    }
    if (name == std::u16string::npos) {
      // No "=": an empty code, the whole line as the name.
      m_text.insert(m_text.begin() + std::ptrdiff_t(code), u'\0');
      name = code + 1;
    }
    m_text += u'\0';
    lines.emplace_back(code, name);
  }
  if (lines.empty()) return false;
  m_names.emplace(5);
  for (const auto& [code, name] : lines)
    if (!m_names->SetValue(m_text.c_str() + code, m_text.c_str() + name)) return false;
  return true;
}

const char16_t* CLanguageNames::Find(const std::u16string& code) const {
  const char16_t* name = nullptr;
  if (!m_names || !m_names->LookupValue(code.c_str(), name)) return nullptr;
  return name;
}

CEnglishLanguageNames::CEnglishLanguageNames() {
  for (const SCodeName& entry : kEnglishNames) m_names.SetValue(entry.code, entry.name);
}

const char16_t* CEnglishLanguageNames::Find(const std::u16string& code) const {
  const char16_t* name = nullptr;
  return m_names.LookupValue(code.c_str(), name) ? name : nullptr;
}

bool GetLanguageCodeForUiLanguage(uint16_t langId, std::u16string& code) {
  code.clear();
  CScalarMap<uint16_t, const char16_t*> codes;
  for (const SLangIdCode& entry : kUiLanguageCodes) codes.SetValue(entry.langId, entry.code);
  // Regional variants fold to the default one: 3079 (0x0C07) keeps primary language 7 and becomes
  // 0x0407, which is 1031, "de". Chinese 3076 stays whole and finds nothing, since folding would
  // turn 2052 into 1028 and confuse the two scripts.
  const uint16_t key = (langId & 0x3FF) == kLangChinese ? langId : uint16_t((langId & 0x3FF) | kSubLangDefault);
  const char16_t* found = nullptr;
  if (!codes.LookupValue(key, found) || !found) return false;
  code = found;
  return true;
}

bool IsTextCoveredByRanges(const std::u16string& text, const std::vector<SGlyphRange>* ranges) {
  if (!ranges) return false;
  for (const char16_t c : text) {
    bool covered = false;
    for (const SGlyphRange& range : *ranges) {
      // The sum is taken in 64 bits so that low + count cannot wrap. Low 0x20 with count 3 covers
      // 0x20 to 0x22.
      if (c >= range.low && uint64_t(c) < uint64_t(range.low) + range.count) {
        covered = true;
        break;
      }
    }
    if (!covered) return false;
  }
  return true;
}

std::u16string ChooseLanguageItemText(const std::u16string& code, const CLanguageNames& native,
                                      const CEnglishLanguageNames& english, const std::vector<SGlyphRange>* glyphs) {
  const char16_t* nativeName = native.Find(code);
  const char16_t* englishName = english.Find(code);
  // An empty native name counts as none. An uncovered one is still used when there is no English
  // name to replace it.
  if (nativeName && *nativeName && (IsTextCoveredByRanges(nativeName, glyphs) || !englishName)) return nativeName;
  if (englishName) return englishName;
  return code;
}
