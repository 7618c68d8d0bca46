#pragma once
// The download list: the files that checked components and ticked extra
// products fetch from the internet before the installation, and the
// window-free rules the download thread follows for each of them: the
// addresses with their placeholders filled, the screen class, and the
// local file name taken from the server's answer or the address.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup/components_model.h"
#include "setup/products_table.h"
#include "setup/wizard_choices.h"

// One entry of the list: a package and, when Address2 is not empty, its
// ini file. LocalPath1/2 start as the download folder (ending in "\") and
// get the file name once the download of that file has begun.
struct SDownloadItem {
  std::u16string Name;
  std::u16string Address1;
  std::u16string LocalPath1;
  std::u16string Address2;
  std::u16string LocalPath2;
};

// The most characters of a language code or screen class put into an
// address (before encoding).
inline constexpr size_t kAddressValueChars = 32;
// The most characters of a local file name taken from a server or address.
inline constexpr size_t kDownloadNameChars = 128;

// The screen class of a device screen: false (class empty) unless both
// sides are positive; "square" for equal sides below 320, otherwise "vga"
// when the shorter side is at least 480, else "qvga".
bool GetScreenClass(int32_t width, int32_t height, std::u16string& screenClass);

// address with every "%LANGUAGE%" replaced by languageCode (left as it is
// when the code is empty) and every "%SCREEN%" by screenClass; both values
// are cut to kAddressValueChars and percent-encoded first, so that they
// cannot add a path, a query key or a fragment.
std::u16string FillAddressPlaceholders(const std::u16string& address, const std::u16string& languageCode,
                                       const std::u16string& screenClass);

// True when address holds "%SCREEN%" after its first character (only
// then does the device's screen size matter).
bool AddressNeedsScreen(const std::u16string& address);

// The items of the checked (state 2 or 3) components with a non-empty
// address 1, in table order, each file's local path set to folder.
std::vector<SDownloadItem> GetComponentDownloads(const std::u16string& folder, const CComponentsModel& components);

// The items of the ticked products with a non-empty address 1, in slot
// order, placeholders filled. screenClass is called at most once, and only
// when an address needs "%SCREEN%"; it answers the class to use.
std::vector<SDownloadItem> GetProductDownloads(const std::u16string& folder, const SOtherProducts& products,
                                               const std::u16string& languageCode,
                                               const std::function<std::u16string()>& screenClass);

// The number of files of items (two for an item with an address 2).
size_t CountDownloadFiles(const std::vector<SDownloadItem>& items);

// Whether choices a and b give the same download list: the same check
// state of every component, and the same products ticked.
bool HaveSameDownloadChoices(const SWizardChoices& a, const SWizardChoices& b);

// True for a name that may be another file's short (8.3) name: at most 8
// characters, or at most 8, a dot and at most 3, holding a "~". A download
// of such a name could open an existing file of another long name, so it
// is never taken.
bool IsShortNameForm(const std::u16string& name);

// name as a file name the download may create in its folder: surrounding
// white space and quotes dropped; false for an empty name, one holding a
// path separator, ":", a control character, "..", a reserved device name,
// CONIN$, CONOUT$ or CLOCK$ (also with an extension), a trailing dot or
// space, one in the short-name form (IsShortNameForm), or more than
// kDownloadNameChars characters.
bool MakeSafeDownloadName(const std::u16string& name, std::u16string& safe);

// The file name a Content-Disposition header gives: the value of
// "filename=" (found after the header's first character, without regard
// to case) up to the next ";", passed through MakeSafeDownloadName. False
// when there is none or it is not safe.
bool GetContentDispositionFileName(const std::u16string& header, std::u16string& name);

// The file name an address gives: the text after the last "/" of its path
// (query and fragment dropped; percent-escapes kept as they stand), passed
// through MakeSafeDownloadName. False when that is empty or not safe.
bool GetAddressFileName(const std::u16string& address, std::u16string& name);
