// Command-line switches.

#include "setup/command_options.h"

#include "foundation/localizer_core.h"

// Finds a "name=value" switch among the arguments and derives the start-up language code from it.
// A valid code on the command line wins over the detected one, which is used only with autoDetect.
bool GetCommandLineOption(const std::vector<std::u16string>& args, const char16_t* name, std::u16string& value) {
  value.clear();
  const std::u16string wanted = name ? name : u"";
  for (size_t i = 1; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    const size_t equals = arg.find(u'=');
    if (equals == std::u16string::npos) continue;
    // For "-lang=de", equals is 5, so the first five units are compared with "-language"; longer
    // text is refused first.
    if (equals > wanted.size() || wanted.compare(0, equals, arg, 0, equals) != 0) continue;
    value = arg.substr(equals + 1);
    return true;
  }
  return false;
}

std::u16string PickStartupLanguageCode(const std::vector<std::u16string>& args, bool autoDetect,
                                       const std::u16string& detectedCode) {
  std::u16string code;
  // The check reads up to the first NUL: a code holding one is refused whole.
  if (GetCommandLineOption(args, u"-language", code) && code.find(u'\0') == std::u16string::npos &&
      IsValidLanguageCode(code.c_str()))
    return code;
  if (autoDetect) return detectedCode;
  return std::u16string();
}
