#pragma once
// Names of languages: the native names of a build (resource FILE 130,
// "code=name" lines of UTF-16LE text), the built-in English names, the code
// of the user-interface language, and the text a language gets in the
// language dialog.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/map.h"

class CLanguageNames {
 public:
  CLanguageNames() = default;
  CLanguageNames(const CLanguageNames&) = delete;
  CLanguageNames& operator=(const CLanguageNames&) = delete;

  // Reads UTF-16LE text (its byte-order mark already removed; an odd last
  // byte is ignored): lines end at any run of CR and LF; each line gives the
  // text before its first "=" as the code and the rest as the name, a line
  // without "=" an empty code with the whole line as the name; a later line
  // with the same code wins. True when at least one line was read. The names
  // read before are dropped first.
  bool Parse(const uint8_t* data, size_t size);
  // The native name of code, or null.
  const char16_t* Find(const std::u16string& code) const;
  int GetCount() const { return m_names ? m_names->GetCount() : 0; }

 private:
  // Every code and name, each NUL-terminated; the map points into it.
  std::u16string m_text;
  std::optional<CStringPtrMap<char16_t, const char16_t*>> m_names;
};

// The English names of the 23 language codes a build may carry.
class CEnglishLanguageNames {
 public:
  CEnglishLanguageNames();
  CEnglishLanguageNames(const CEnglishLanguageNames&) = delete;
  CEnglishLanguageNames& operator=(const CEnglishLanguageNames&) = delete;
  // The English name of code, or null.
  const char16_t* Find(const std::u16string& code) const;

 private:
  CStringPtrMap<char16_t, const char16_t*> m_names{5};
};

// The language code of a user-interface language id (23 languages). A
// Chinese id (primary language 4) is looked up whole, so only 1028 and 2052
// have a code; any other id is looked up as its primary language with the
// default sub-language. False (code emptied) when the language has none.
bool GetLanguageCodeForUiLanguage(uint16_t langId, std::u16string& code);

// One range of characters a font has glyphs for: low to low + count - 1.
struct SGlyphRange {
  uint32_t low;
  uint32_t count;
};

// True when every unit of text lies in one of ranges; an empty text is
// covered. False without ranges (null), as when the font's ranges are
// unknown.
bool IsTextCoveredByRanges(const std::u16string& text, const std::vector<SGlyphRange>* ranges);

// The text of code's entry in the language dialog: its native name when
// the font covers it, else its English name. A code without a native name
// shows its English name, and one without either shows the code itself,
// so that no entry is blank.
std::u16string ChooseLanguageItemText(const std::u16string& code, const CLanguageNames& native,
                                      const CEnglishLanguageNames& english, const std::vector<SGlyphRange>* glyphs);
