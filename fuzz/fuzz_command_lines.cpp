// The command lines of the programs: the viewer's first argument, the tray
// program's start switches and the device programs' command lines it makes,
// and the setup's "-language" switch. The input is UTF-16LE text (an odd
// last byte is dropped) up to its first NUL, as every program gets its
// command line; the setup sees it split into arguments at line feeds.
//
// Beyond no crash: the viewer's argument is never longer than its line and
// holds no NUL; a path quoted by the viewer's rule (a quote inside doubled)
// comes back whole; a device program's line carries its path as one quoted
// argument or is refused; the setup's language code is a valid code or none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "fuzz/fuzz_parts.h"
#include "setup/command_options.h"
#include "sync/device_paths.h"
#include "sync/shell_rules.h"
#include "viewer/command_line.h"

namespace {

using fuzz::Require;

std::u16string Text(const CString& text) {
  return std::u16string(text.GetString(), size_t(text.GetLength()));
}

// path between quotes with each quote doubled, as the viewer's rule reads
// one literal quote inside quotes, then a blank and more arguments.
std::u16string QuoteForViewer(const std::u16string& path) {
  std::u16string line = u"\"";
  for (char16_t c : path) {
    line += c;
    if (c == u'"') line += u'"';
  }
  return line + u"\" /more \"args\"";
}

void CheckViewer(const std::u16string& line) {
  const std::u16string argument = Text(GetFirstCommandLineArgument(line.c_str()));
  Require(argument.size() <= line.size(), "the viewer's argument is not longer than its line");
  Require(argument.find(u'\0') == std::u16string::npos, "the viewer's argument holds no NUL");
  if (line.find(u'"') == std::u16string::npos) {
    const size_t start = line.find_first_not_of(u" \t\n\r\v\f");
    const size_t end = start == std::u16string::npos ? start : line.find_first_of(u" \t\n\r\v\f", start);
    const std::u16string token =
        start == std::u16string::npos ? std::u16string() : line.substr(start, end - start);
    Require(argument == token, "an unquoted line gives its first word");
  }
  const std::u16string quoted = QuoteForViewer(line);
  Require(Text(GetFirstCommandLineArgument(quoted.c_str())) == line, "a quoted path comes back whole");
}

void CheckTray(const std::u16string& line) {
  const CString text(line.c_str());
  const bool show = IsShowWindowCommandLine(text);
  const bool quit = IsQuitCommandLine(text);
  Require(!(show && quit), "one line does not both show and quit");
  if (show) Require(text.GetLength() == 7 && text[0] == u'/', "only a whole \"/normal\" shows the window");
  if (quit) Require(text.GetLength() == 5 && text[0] == u'/', "only a whole \"/quit\" quits");
  for (const char16_t* sw : {kFullBackupSwitch, kExternalOpenSwitch}) {
    CString made;
    const bool ok = MakeDeviceCommandLine(sw, text, made);
    const std::u16string path = Text(text);
    if (path.find(u'"') != std::u16string::npos) {
      Require(!ok && made.IsEmpty(), "a device path with a quote is refused");
      continue;
    }
    Require(ok, "a device path without a quote makes a command line");
    const std::u16string expected = std::u16string(sw) + u" \"" + path + u"\"";
    Require(Text(made) == expected, "the device program gets its switch and one quoted path");
  }
}

bool IsValidCode(const std::u16string& code) {
  if (code.empty() || code.size() > 32) return false;
  for (char16_t c : code) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!letter && !(c >= u'0' && c <= u'9') && c != u'_' && c != u'-') return false;
  }
  return true;
}

void CheckSetup(const std::u16string& text) {
  std::vector<std::u16string> args = {u"QorSetup.exe"};
  size_t start = 0;
  for (size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1) {
    args.push_back(text.substr(start, end - start));
  }
  args.push_back(text.substr(start));
  std::u16string value;
  if (GetCommandLineOption(args, u"-language", value)) {
    bool found = false;
    for (size_t i = 1; i < args.size() && !found; ++i) {
      const size_t eq = args[i].find(u'=');
      found = eq != std::u16string::npos && args[i].substr(eq + 1) == value;
    }
    Require(found, "the switch's value is the text after an argument's \"=\"");
  }
  for (bool autoDetect : {false, true}) {
    const std::u16string code = PickStartupLanguageCode(args, autoDetect, u"de");
    Require(code.empty() || IsValidCode(code), "the start-up language is a valid code or none");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += char16_t(data[i] | data[i + 1] << 8);
  const std::u16string line = text.substr(0, text.find(u'\0'));
  CheckViewer(line);
  CheckTray(line);
  CheckSetup(line);
  return 0;
}
