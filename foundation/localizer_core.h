#pragma once
// The window-free half of the localizer: reading a language file, parsing its
// key|value lines in place, the translation map keyed by the whole English
// text, and the rules that pick the language file.
//
// The map and the parser work on plain UTF-16 buffers (no CString), so the
// setup program can use them with its own string type. Only
// MakeLocalizationFilePath returns a CString.
//
// Language file grammar, in short: lines end at any run of CR and LF; a line
// is key "|" value, anything after a second "|" is ignored; inside both
// fields "\n" gives LF, "\r" CR, "\" before any other character that
// character, and a lone "^" gives BEL (U+0007). Pairs with an empty key or
// value are dropped; a later duplicate key wins.
//
// Files: localizer_core.cpp (reading and parsing the language file, the
// map), localizer_rules.cpp (the language code and file path rules, the
// printf conversion check).

#include <cstddef>
#include <cstdint>
#include <optional>

#include "foundation/map.h"
#include "foundation/string.h"

// Largest language file read (bytes). Real files are a few hundred KiB; the
// limit only keeps a damaged or hostile file from taking all memory.
inline constexpr uint64_t kMaxLanguageFileBytes = 64ull * 1024 * 1024;

// File name parts of a language file: folder\QORBackupDesktop_<code>.txt.
inline constexpr char16_t kLanguageFilePrefix[] = u"QORBackupDesktop_";
inline constexpr char16_t kLanguageFileSuffix[] = u".txt";

// Turns the bytes of a language file into a new malloc'ed, NUL-terminated
// UTF-16 text and stores its length (units, the NUL not counted) in *length.
// FF FE at the start: UTF-16 little-endian, the mark dropped, an odd last byte
// ignored. Anything else: UTF-8 converted whole (malformed parts become
// U+FFFD; a UTF-8 mark is kept as U+FEFF). Null (and *length = 0) for an
// empty input or when memory runs out. The caller frees the result.
char16_t* DecodeLanguageFileBytes(const uint8_t* data, size_t size, size_t* length);

// Reads the file at path and decodes it as DecodeLanguageFileBytes does.
// Null when the file is missing, unreadable, empty, larger than
// kMaxLanguageFileBytes, or memory runs out.
char16_t* ReadTextFileAsUnicode(const char16_t* path, size_t* length);

// Copies one field from *read to *write, unescaping as it goes, and advances
// both. Stops in front of the CR, LF, unescaped "|" or NUL that ends the
// field; a backslash right before the NUL ends the field and adds nothing.
// *write never passes *read, so read and write may share one buffer.
void ReadLanguageField(char16_t** read, char16_t** write);

// True when both texts hold the same printf conversions in the same order,
// compared by what each reads from the argument list ("*" widths and
// precisions, then the value): spellings that read the same argument are
// equal ("%I64u" and "%llu", "%s" and "%S"), flags and numeric widths may
// differ. A conversion is "%", flags (- + # 0), width, precision, length
// prefix and a conversion letter; "%%" and a "%" that starts no conversion
// ("50% done", "100%") are text.
bool HaveSamePrintfConversions(const char16_t* english, const char16_t* translation);

// True when text is a printf format: it holds a conversion or a "%%" (the
// programs pass no other text to Format, and prose writes "%" alone).
bool IsFormatText(const char16_t* text);

// Whether translation may stand for english: always for a text that is no
// format (IsFormatText); for a format only with the same conversions
// (HaveSamePrintfConversions) and no "%" that starts no conversion, since
// the formatter would read either wrongly.
bool IsUsableTranslation(const char16_t* english, const char16_t* translation);

// True for a usable language code: 1 to 32 units, each an ASCII letter,
// digit, "_" or "-". The code becomes part of a file name, so nothing that
// could name another folder (dots, slashes, colons) passes.
bool IsValidLanguageCode(const char16_t* code);

// The language code for a Windows language id (primary language in the low
// 10 bits, sub-language above). Chinese (4) gives "sc" for sub-languages 2
// and 4, else "cn"; unknown languages give "en". The text is static.
const char16_t* GetLanguageCodeForLangId(uint16_t langId);

// The language file's path: folder is localizationFolder when it is not
// empty, else defaultFolder; the code is configuredLanguage when it is a
// valid code (IsValidLanguageCode), else systemCode. A backslash is put
// between folder and name only when the folder does not end with one. Empty
// when both folders are empty or the allocation fails. Null counts as empty.
CString MakeLocalizationFilePath(const char16_t* localizationFolder, const char16_t* defaultFolder,
                                 const char16_t* configuredLanguage, const char16_t* systemCode);

// The translations of one language file. Not copyable. Reading is safe from
// any thread once loading has finished; loading is not.
class CQorLocalizerCore {
 public:
  CQorLocalizerCore();
  virtual ~CQorLocalizerCore();
  CQorLocalizerCore(const CQorLocalizerCore&) = delete;
  CQorLocalizerCore& operator=(const CQorLocalizerCore&) = delete;

  // Drops the current translations, then reads and parses the file. False
  // when the file cannot be read (ReadTextFileAsUnicode) or memory runs out;
  // no translations are left then. A file without valid lines gives true.
  bool LoadFile(const char16_t* path);

  // As LoadFile for a text already in memory: takes ownership of text (a
  // malloc'ed, NUL-terminated buffer of length units; null gives false) and
  // parses it in place. Used by LoadFile and by callers with their own source.
  bool LoadText(char16_t* text, size_t length);

  // Drops every translation and frees the text.
  void Clear();

  // The non-empty translation of english (looked up by its whole text, case
  // matters), or null. The pointer stays valid until the next load or Clear.
  const char16_t* Lookup(const char16_t* english) const;

  // Replaces the text in buffer (length units, capacity units in all, the NUL
  // included) with its translation, cut at capacity - 1 units and always
  // NUL-terminated, and returns the new length. Without a translation (or
  // with capacity < 1) the buffer is unchanged and length comes back.
  int TranslateBuffer(char16_t* buffer, int length, int capacity) const;

  // The setup's text lookup: empty for null or "", else the translation when
  // there is one, else the part after the first BEL when the text holds one,
  // else text itself. Points into the localizer's data or into text.
  const char16_t* TranslateText(const char16_t* text) const;

  // Number of stored pairs.
  int GetCount() const { return m_translations ? m_translations->GetCount() : 0; }

 private:
  // Parses m_languageText in place and fills the map. False when memory runs
  // out while inserting.
  bool ParseText();
  // Stores a parsed pair unless one side is empty or it is a format whose
  // translation is not usable (IsUsableTranslation).
  bool StorePair(const char16_t* key, const char16_t* value);

  char16_t* m_languageText = nullptr;
  // Rebuilt empty by every load, so a new file starts from the initial size.
  std::optional<CStringPtrMap<char16_t, const char16_t*>> m_translations;
};
