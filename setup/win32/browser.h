#pragma once
// Opening an address in the user's browser.

#include <string>

// Opens address (http or https) with the shell's handler for its scheme,
// the address handed over whole as the document to open, never as a
// command-line argument of a program found elsewhere. False when the
// address has another scheme or the shell could not start a handler.
// User-interface thread.
bool OpenUrlInBrowser(const std::wstring& address);
