#pragma once
// The setup's start-up: the configuration record, the desktop part's
// default folder, the language, COM and (for Symbian builds) the
// phone-connectivity library, then the wizard.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Exit codes of the program.
inline constexpr int kExitDone = 0;         // the wizard ran, or the user cancelled the language choice
inline constexpr int kExitNoConfig = 1;     // the configuration record or a build table is unusable
inline constexpr int kExitNoConnApi = 2;    // the phone-connectivity library did not start
inline constexpr int kExitInstallFailed = 3;  // the installation failed, or left out chosen items

// The whole program. instance is the program's own; its resources come
// from resources (the same instance in the program, a resource library in
// tests). commandLine is the whole command line, the program's name first.
// Returns the exit code. User-interface thread; one run at a time.
int RunSetup(HINSTANCE instance, HINSTANCE resources, const wchar_t* commandLine);

// FILE 111 into the setup state's record; false when it is missing,
// longer than the record, or its product name is not usable
// (IsUsableProductName).
bool LoadSetupConfig();

// The desktop part's default folder: the program-files folder (or
// "C:\Program Files" when the system gives none), "\Velmora\" and the
// product name.
std::u16string MakeDesktopInstallFolder(const std::u16string& productName);

// The language file FILE id into the setup's localizer; false when the
// resource is missing, empty or unreadable (the texts stay English).
bool LoadLanguageStrings(uint32_t id);

// The language choice of a many-language build: the code from the
// command line or the user-interface language, else the language dialog.
// False when the user cancelled the dialog.
bool ChooseStartupLanguage(const std::vector<std::u16string>& args);

// The arguments of a whole command line; the program's name first.
std::vector<std::u16string> SplitCommandLine(const wchar_t* commandLine);
