// The first command-line argument, split the way the shell quotes paths.

#include "viewer/command_line.h"

namespace {

// Cuts the first argument out of a command line in one pass, with a single flag deciding whether a
// blank ends it or belongs to it.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

}  // namespace

CString GetFirstCommandLineArgument(const char16_t* commandLine) {
  CString argument;
  if (!commandLine) return argument;
  const char16_t* p = commandLine;
  while (*p && IsBlank(*p)) ++p;
  bool quoted = false;
  for (; *p; ++p) {
    if (*p == u'"') {
      if (!quoted) {
        quoted = true;
        continue;
      }
      if (p[1] == 0) break;
      // "a""b" yields a"b; the extra step keeps the second quote from closing the group.
      if (p[1] == u'"') {
        argument += u'"';
        ++p;
        continue;
      }
      quoted = false;
      continue;
    }
    if (!quoted && IsBlank(*p)) break;
    argument += *p;
  }
  return argument;
}
