#pragma once
// Text encoders shared by the exporters: UTF-8 and Base64, vCard values
// with quoted-printable, iCalendar text with escaping and folding, CSV
// fields, and mail header words.
//
// Exported files are bytes; the encoders give std::string byte strings so
// that a byte never has to pass through a UTF-16 unit. Nothing here throws;
// on memory failure the containers of the standard library raise, which the
// program treats like any other allocation failure outside CString.

#include <string>
#include <string_view>

#include "foundation/string.h"

// The UTF-8 bytes of text; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8ByteString(const CString& text);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64Encode(std::string_view bytes);

// One vCard 2.1 value, escaped and encoded.
struct SVCardValue {
  std::string text;              // the value as it goes after the ":"
  bool quotedPrintable = false;  // text is quoted-printable
  bool utf8 = false;             // the characters were taken as UTF-8 (CHARSET=UTF-8)
};

// Escapes a backslash and ";" with a backslash in each part and joins the
// parts with ";". Text with a character above 127 is taken as UTF-8. The
// value becomes quoted-printable when it holds a control character, DEL, an
// 8-bit byte or ends in a blank; then "=", those bytes and the final blanks
// are written as "=XX". count may be 0 (empty value).
SVCardValue EncodeVCardList(const CString* parts, int count);
inline SVCardValue EncodeVCardText(const CString& text) { return EncodeVCardList(&text, 1); }

// The whole property line of a vCard: name, ";CHARSET=UTF-8" and
// ";ENCODING=QUOTED-PRINTABLE" as the value needs, ":" and the value, with
// CR LF. A quoted-printable line is cut into pieces of at most 75
// characters, each but the last ending in a soft line break "=" CR LF; a
// cut never falls inside an "=XX" triple.
std::string MakeVCardLine(std::string_view name, const SVCardValue& value);

// iCalendar TEXT (RFC 5545 3.3.11) as UTF-8: backslash, ";" and "," get a
// backslash; CR LF, a lone CR and a lone LF become "\n"; other control
// characters but the tab become a blank, as the format allows none.
std::string EscapeICalText(const CString& text);

// An iCalendar content line folded at 75 octets: CR LF and one blank are
// put in before a character that would make a line longer; a UTF-8
// sequence is never split. The result ends in CR LF.
std::string FoldICalLine(std::string_view line);

// A CSV field into out: every double quote doubled; the whole field in
// double quotes when it holds CR, LF, ";" or a double quote. False (out
// unspecified) when memory runs out.
bool QuoteCsvField(const CString& text, CString& out);

// The longest line of a mail, CR LF not counted (RFC 5322, 2.1.1).
inline constexpr int kMailLineLimit = 998;

// Header text of a mail (RFC 5322 unstructured text). Printable ASCII is
// kept as it is, unless it holds "=?" (which a reader would take for an
// encoded word); when it would make the line longer than kMailLineLimit it
// is folded before blanks (FoldPlainHeader), or, with a word too long for
// any line, encoded as below. Anything else becomes UTF-8 "B" encoded words (RFC 2047)
// of at most 75 characters, cut only between characters, and folded so that
// no line holding them exceeds 76 characters. used: characters already on
// the first line (the header name and ": "). *lastLine (may be null) gets
// the length of the last line of the result, used included when the result
// stays on the first line.
std::string EncodeHeaderText(const CString& text, int used, int* lastLine = nullptr);
// The same, always as encoded words (for text that is ASCII but would not
// stand as it is, such as a display name with a stray double quote).
std::string EncodeHeaderWords(const CString& text, int used, int* lastLine = nullptr);

// Folds printable ASCII header text before blanks so that lines keep to 78
// characters where the words allow; used: characters already on the first
// line. False (out unspecified) when a word would make a line longer than
// kMailLineLimit. *lastLine (may be null) gets the last line's length.
bool FoldPlainHeader(const std::string& text, int used, std::string& out, int* lastLine);

// Whether some line of bytes (lines end in CR LF) is longer than
// kMailLineLimit.
bool HasLongMailLine(std::string_view bytes);

// A mail body (lines end in CR LF) as quoted-printable (RFC 2045, 6.7):
// "=", control characters, DEL, 8-bit bytes and blanks at a line end as
// "=XX", lines cut by soft breaks to at most 76 characters; the line ends
// stay.
std::string EncodeQuotedPrintableBody(std::string_view bytes);
