// The finish page's address and the browser's link colours.

#include "setup/finish_address.h"

#include "foundation/sys/codepage.h"
#include "setup/setup_text.h"

namespace {

// Bytes of 0x80 and above, the parts of a multi-byte UTF-8 character, match none of these ranges
// and so are escaped.
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// One number of 1 to 3 digits, from 0 to 255, between blanks.
bool ParseComponent(const std::u16string& text, uint8_t& value) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  unsigned number = 0;
  size_t digits = 0;
  // Stopping after four digits keeps number at 9999 or less however long the text is, and still
  // lets the check below see that there were too many: "0255" is refused for its length.
  while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && digits < 4) {
    number = number * 10 + unsigned(text[at] - u'0');
    ++at;
    ++digits;
  }
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (digits == 0 || digits > 3 || at != text.size() || number > 255) return false;
  value = uint8_t(number);
  return true;
}

}  // namespace

std::u16string EncodeQueryValue(const std::u16string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string bytes = JyxUtf16ToUtf8(text);
  std::u16string out;
  out.reserve(bytes.size() * 3);
  for (const char byte : bytes) {
    // As a signed char the byte 0xC3 would be negative, and c >> 4 would index before kHex. The
    // letter é is the bytes C3 A9 and becomes "%C3%A9".
    const unsigned char c = static_cast<unsigned char>(byte);
    if (IsUnreserved(c)) {
      out += char16_t(c);
    } else {
      out += u'%';
      out += char16_t(kHex[c >> 4]);
      out += char16_t(kHex[c & 0xF]);
    }
  }
  return out;
}

std::u16string GetFinishAddress(const std::u16string& webSite, const std::u16string& supportSite, int32_t productId,
                                const SFinishChoices& choices) {
  if (choices.updates || choices.newsletter) {
    // The cut comes before the encoding, so no "%XX" is split; a surrogate pair can be, and its
    // half is then encoded as U+FFFD.
    std::u16string address = supportSite + u"/support/installer.asp?product_id=" + FormatText(u"%d", productId) +
                             u"&email=" + EncodeQueryValue(choices.email.substr(0, kSubscriptionEmailChars));
    if (choices.products) address += u"&products=yes";
    if (choices.updates) address += u"&updates=yes";
    if (choices.newsletter) address += u"&newsletter=yes";
    return address;
  }
  if (choices.products) return webSite + u"/products";
  return std::u16string();
}

bool ParseLinkColor(const std::u16string& text, SLinkColor& color) {
  const size_t first = text.find(u',');
  if (first == std::u16string::npos) return false;
  const size_t second = text.find(u',', first + 1);
  if (second == std::u16string::npos) return false;
  // A third comma ends up in the last part, as "3,4" of "1,2,3,4", where ParseComponent refuses
  // it. color is written only after all three parts have passed.
  SLinkColor parsed;
  if (!ParseComponent(text.substr(0, first), parsed.red) ||
      !ParseComponent(text.substr(first + 1, second - first - 1), parsed.green) ||
      !ParseComponent(text.substr(second + 1), parsed.blue))
    return false;
  color = parsed;
  return true;
}
