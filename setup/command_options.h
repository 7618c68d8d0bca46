#pragma once
// The setup's command line: "name=value" switches such as
// "-language=de", and the language code start-up goes with.

#include <string>
#include <vector>

// Looks through args from the second on (args[0] is the program) for one
// that holds "=" and whose text before the first "=" equals the first
// characters of name (as many as that text has): "-lang=de" counts as
// "-language", and so does an argument that begins with "=". The first
// match wins: value is the text after its "=", and the result true.
// Otherwise value is empty and the result false. Case matters.
bool GetCommandLineOption(const std::vector<std::u16string>& args, const char16_t* name, std::u16string& value);

// The language code start-up looks for before it asks the user: the value
// of "-language" when it is a valid language code (IsValidLanguageCode:
// letters, digits, "_" and "-", at most 32 units, no NUL), else, with autoDetect,
// detectedCode (empty when the user-interface language has none). An
// empty result means the user is asked. A switch whose value is no valid
// code counts as absent.
std::u16string PickStartupLanguageCode(const std::vector<std::u16string>& args, bool autoDetect,
                                       const std::u16string& detectedCode);
