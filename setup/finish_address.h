#pragma once
// What the finish page opens in the browser: the subscription address of
// the maker's support site, or the maker's products page, from the page's
// tick boxes and the e-mail address typed there; and the link colours the
// browser's settings give.

#include <cstddef>
#include <cstdint>
#include <string>

// The most characters of the e-mail field that count (the edit takes no
// more).
inline constexpr size_t kSubscriptionEmailChars = 1024;

// text as a URL query value: its UTF-8 bytes, each but the unreserved
// letters, digits, "-", ".", "_" and "~" written as "%XX" (upper-case
// hex), so that no character of it can end the value, add a key or start a
// fragment. An unpaired surrogate is encoded as U+FFFD.
std::u16string EncodeQueryValue(const std::u16string& text);

struct SFinishChoices {
  bool updates = false;     // "Subscribe me to %s update information."
  bool newsletter = false;  // "Subscribe me to the monthly QOR Newsletter."
  bool products = false;    // "I want to learn about other QOR products."
  std::u16string email;
};

// The address to open, or empty when nothing is ticked. With updates or
// the newsletter ticked: supportSite + "/support/installer.asp?product_id=
// <productId>&email=<the first kSubscriptionEmailChars characters of email,
// encoded>", then "&products=yes", "&updates=yes", "&newsletter=yes" for
// the boxes ticked, in that order. Otherwise, with products ticked:
// webSite + "/products". The sites are scheme and host, without a final
// "/".
std::u16string GetFinishAddress(const std::u16string& webSite, const std::u16string& supportSite, int32_t productId,
                                const SFinishChoices& choices);

struct SLinkColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// A colour of the browser's settings ("Anchor Color"): three decimal
// numbers from 0 to 255 for red, green and blue, separated by commas,
// blanks allowed around them. False, with color unchanged, for any other
// text (a missing comma, nothing after the second, a number out of range).
bool ParseLinkColor(const std::u16string& text, SLinkColor& color);
