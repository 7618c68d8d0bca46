/*
 * Turns checked components and ticked products into download items, and works out the local file
 * name for a download. Both lists are built through MakeItem, but only product addresses have
 * their placeholders filled; component addresses are passed on as they stand. A name from a header
 * and a name from an address both end in MakeSafeDownloadName, so the same checks hold for either
 * source. No state is kept between calls.
 */
#include "setup/download_list.h"

#include <algorithm>

#include "foundation/file_name.h"
#include "foundation/wstr.h"
#include "setup/finish_address.h"

namespace {

const std::u16string kLanguagePlaceholder = u"%LANGUAGE%";
const std::u16string kScreenPlaceholder = u"%SCREEN%";

void ReplaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to) {
  // The search goes on behind the inserted text, so a value that itself holds from is not replaced
  // again and the loop comes to an end.
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

bool IsBlankOrQuote(char16_t c) { return c == u' ' || c == u'\t' || c == u'"' || c == u'\''; }

// The console and clock devices, which Windows opens by these names as it
// opens CON and NUL (the part before the first dot, trailing blanks
// dropped, in any case).
bool IsConsoleOrClockName(const std::u16string& name) {
  // For "CONIN$ .txt" the dot gives base 7, and dropping the blank before it gives 6, the length
  // of "conin$".
  size_t base = name.find(u'.');
  if (base == std::u16string::npos) base = name.size();
  while (base > 0 && name[base - 1] == u' ') --base;
  for (const char16_t* device : {u"conin$", u"conout$", u"clock$"}) {
    const std::u16string wanted = device;
    // The lengths must be equal because the comparison covers only base characters: without that,
    // "con" would match as the start of "conin$".
    if (base == wanted.size() && JyxStrNICmp(name.c_str(), device, static_cast<int>(base)) == 0) return true;
  }
  return false;
}

SDownloadItem MakeItem(const std::u16string& folder, const std::u16string& name, const std::u16string& address1,
                       const std::u16string& address2) {
  SDownloadItem item;
  item.Name = name;
  item.Address1 = address1;
  item.LocalPath1 = folder;
  // Without an address 2, LocalPath2 stays empty as well instead of naming the folder.
  if (!address2.empty()) {
    item.Address2 = address2;
    item.LocalPath2 = folder;
  }
  return item;
}

// The position of needle in text from 1 on, without regard to case; npos
// when none.
size_t FindNoCase(const std::u16string& text, const std::u16string& needle) {
  // The sum is compared, not text.size() - needle.size(), which would wrap round for a text
  // shorter than needle.
  for (size_t at = 1; at + needle.size() <= text.size(); ++at) {
    if (JyxStrNICmp(text.c_str() + at, needle.c_str(), static_cast<int>(needle.size())) == 0) return at;
  }
  return std::u16string::npos;
}

}  // namespace

bool GetScreenClass(int32_t width, int32_t height, std::u16string& screenClass) {
  screenClass.clear();
  if (width <= 0 || height <= 0) return false;
  const int32_t shortSide = std::min(width, height);
  // 240 x 240 gives "square", 240 x 320 "qvga" and 480 x 640 "vga"; 320 x 320 is equal-sided but
  // not below 320, so it gives "qvga".
  if (width == height && shortSide < 320) {
    screenClass = u"square";
  } else {
    screenClass = shortSide >= 480 ? u"vga" : u"qvga";
  }
  return true;
}

std::u16string FillAddressPlaceholders(const std::u16string& address, const std::u16string& languageCode,
                                       const std::u16string& screenClass) {
  std::u16string filled = address;
  if (!languageCode.empty()) {
    // The value is cut before it is encoded, so the cut cannot fall inside a percent escape.
    ReplaceAll(filled, kLanguagePlaceholder, EncodeQueryValue(languageCode.substr(0, kAddressValueChars)));
  }
  ReplaceAll(filled, kScreenPlaceholder, EncodeQueryValue(screenClass.substr(0, kAddressValueChars)));
  return filled;
}

bool AddressNeedsScreen(const std::u16string& address) {
  const size_t at = address.find(kScreenPlaceholder);
  return at != std::u16string::npos && at > 0;
}

std::vector<SDownloadItem> GetComponentDownloads(const std::u16string& folder, const CComponentsModel& components) {
  std::vector<SDownloadItem> items;
  for (size_t i = 0; i < components.GetCount(); ++i) {
    const ECheckState state = components.GetState(i);
    const SComponentRecord& record = components.GetRecord(i);
    if ((state != kStateChecked && state != kStateFixed) || record.Address1.empty()) continue;
    items.push_back(MakeItem(folder, record.Name, record.Address1, record.Address2));
  }
  return items;
}

std::vector<SDownloadItem> GetProductDownloads(const std::u16string& folder, const SOtherProducts& products,
                                               const std::u16string& languageCode,
                                               const std::function<std::u16string()>& screenClass) {
  std::vector<SDownloadItem> items;
  bool haveClass = false;
  std::u16string cls;
  // The second bound keeps a Count larger than the number of slots from indexing past them.
  for (uint32_t i = 0; i < products.Count && i < kOtherProductSlots; ++i) {
    const SOtherProduct& product = products.Slots[i];
    if (!product.Selected || product.Address1.empty()) continue;
    // The class is asked for at the first product that needs it and kept for later ones. haveClass
    // records this, not cls.empty(), so an empty answer is not asked for again.
    if (!haveClass && (AddressNeedsScreen(product.Address1) || AddressNeedsScreen(product.Address2))) {
      cls = screenClass();
      haveClass = true;
    }
    items.push_back(MakeItem(folder, product.Name, FillAddressPlaceholders(product.Address1, languageCode, cls),
                             product.Address2.empty()
                                 ? std::u16string()
                                 : FillAddressPlaceholders(product.Address2, languageCode, cls)));
  }
  return items;
}

size_t CountDownloadFiles(const std::vector<SDownloadItem>& items) {
  size_t files = 0;
  for (const SDownloadItem& item : items) files += item.Address2.empty() ? 1 : 2;
  return files;
}

bool HaveSameDownloadChoices(const SWizardChoices& a, const SWizardChoices& b) {
  if (a.components.GetStates() != b.components.GetStates() || a.hasProducts != b.hasProducts) return false;
  // hasProducts is equal on both sides here, so when it is false the product slots do not matter
  // and are not compared.
  if (!a.hasProducts) return true;
  if (a.products.Count != b.products.Count) return false;
  for (uint32_t i = 0; i < a.products.Count && i < kOtherProductSlots; ++i) {
    if (a.products.Slots[i].Selected != b.products.Slots[i].Selected) return false;
  }
  return true;
}

bool IsShortNameForm(const std::u16string& name) {
  if (name.find(u'~') == std::u16string::npos) return false;
  const size_t dot = name.find(u'.');
  if (dot == std::u16string::npos) return name.size() <= 8;
  // For "PROGRA~1.CAB" dot is 8 and extension 12 - 8 - 1 = 3, so it counts as a short name;
  // "PROGRA~1.CABX" has an extension of 4 and does not. A second dot also rules the form out.
  const size_t extension = name.size() - dot - 1;
  return dot >= 1 && dot <= 8 && extension <= 3 && name.find(u'.', dot + 1) == std::u16string::npos;
}

bool MakeSafeDownloadName(const std::u16string& name, std::u16string& safe) {
  safe.clear();
  size_t begin = 0;
  size_t end = name.size();
  while (begin < end && IsBlankOrQuote(name[begin])) ++begin;
  while (end > begin && IsBlankOrQuote(name[end - 1])) --end;
  std::u16string candidate = name.substr(begin, end - begin);
  // The length is measured after trimming, so quotes around a name do not count towards the limit.
  if (candidate.empty() || candidate.size() > kDownloadNameChars) return false;
  if (candidate.find(u"..") != std::u16string::npos) return false;
  for (char16_t c : candidate) {
    // The outer quotes are gone by now, so a double quote met here stands inside the name, as in
    // a"b.cab, and the name is refused.
    if (c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u'?' || c == u'*' || c == 0x7f) return false;
  }
  if (!IsSafePathComponent(candidate.c_str(), static_cast<int>(candidate.size())) ||
      IsConsoleOrClockName(candidate) || IsShortNameForm(candidate))
    return false;
  // safe was cleared at the start and is set only here, so it stays empty whenever the name is
  // refused.
  safe = std::move(candidate);
  return true;
}

bool GetContentDispositionFileName(const std::u16string& header, std::u16string& name) {
  name.clear();
  const std::u16string key = u"filename=";
  const size_t at = FindNoCase(header, key);
  if (at == std::u16string::npos) return false;
  const size_t begin = at + key.size();
  // For attachment; filename="a.cab"; size=5 the value is cut at the second semicolon, and its
  // quotes are dropped later by MakeSafeDownloadName. With no semicolon it runs to the header's
  // end.
  const size_t end = header.find(u';', begin);
  return MakeSafeDownloadName(header.substr(begin, end == std::u16string::npos ? std::u16string::npos : end - begin),
                              name);
}

bool GetAddressFileName(const std::u16string& address, std::u16string& name) {
  name.clear();
  // The query and fragment go first because they may hold a slash too: "/files/a.cab?from=/x" must
  // give "a.cab", not "x". An address with neither is kept whole, as substr takes npos to mean the
  // rest.
  const size_t cut = address.find_first_of(u"?#");
  const std::u16string path = address.substr(0, cut);
  const size_t slash = path.rfind(u'/');
  // A path that ends in a slash leaves an empty name, which MakeSafeDownloadName refuses.
  return MakeSafeDownloadName(slash == std::u16string::npos ? path : path.substr(slash + 1), name);
}
