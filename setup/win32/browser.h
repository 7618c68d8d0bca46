#pragma once
// Opening an address in the user's browser.

#include <windows.h>

#include <string>

// Opens address (http or https) with the open command the system has for
// its scheme, the address put in whole as the command's one document
// argument (the shell's own way truncates long addresses under Wine).
// False when the address has another scheme, holds a quote, blank or
// control character, or no handler could be started. Any thread.
bool OpenUrlInBrowser(const std::wstring& address);

// OpenUrlInBrowser, and when that fails the user is told which address
// could not be opened (a box owned by owner), since nothing else would
// show that the page the user asked for never came. User-interface thread.
bool OpenUrlOrTell(HWND owner, const std::wstring& address);
