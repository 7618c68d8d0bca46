#pragma once
// The desktop part's installation folder as the user typed or chose it:
// whether its text can name a folder at all, before the system is asked
// whether it can be made or written there.

#include <string>

// True for a full path of a folder: a drive ("C:\") or a share
// ("\\server\share") and then names separated by backslashes (a final
// backslash allowed), each one a name a folder may have (no '/', ':',
// '<', '>', '"', '|', '?', '*' or control character, not "." or "..", no
// trailing dot or space, no device name). False for an empty, relative or
// drive-relative ("C:folder") path.
bool IsUsableDesktopFolder(const std::u16string& path);
