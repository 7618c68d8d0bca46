#pragma once
// Independent readers of the export files for the tests: small Python
// scripts beside this file (readers/*.py) parse an exported file with
// vobject, icalendar, email or csv and print a canonical JSON dump, which
// the tests compare with JSON built here from the expected values.
//
// Python runs in the native build only; under Wine there is none.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/sys/codepage.h"
#include "foundation/sys/file.h"

namespace export_readers {

inline bool ReadersAvailable() {
#ifdef _WIN32
  return false;
#else
  return true;
#endif
}

// The folder of the reader scripts, given by the build as an absolute path.
inline std::string ReadersFolder() { return QOR_EXPORT_READERS_DIR; }

// Runs readers/<script> on file and gives what it printed (without the
// final line break); "" with *ok false when it failed.
inline std::string RunReader(const char* script, const std::u16string& file, bool* ok = nullptr) {
  std::string target = JyxUtf16ToUtf8(file);
  for (char& c : target)
    if (c == '\\') c = '/';
  // Debian's interpreter carries the readers' packages.
  const char* python = JyxFileExists(u"/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string command = std::string(python) + " '" + ReadersFolder() + script + "' '" + target + "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (ok) *ok = false;
    return out;
  }
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  if (ok) *ok = status == 0;
  return out;
}

// JSON text as Python's json.dumps(ensure_ascii=True) writes it.
inline std::string Json(const std::u16string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (char16_t c : text) {
    if (c == u'"') {
      out += "\\\"";
    } else if (c == u'\\') {
      out += "\\\\";
    } else if (c == u'\n') {
      out += "\\n";
    } else if (c == u'\r') {
      out += "\\r";
    } else if (c == u'\t') {
      out += "\\t";
    } else if (c >= 0x20 && c < 0x7f) {
      out += char(c);
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(c >> shift) & 15];
    }
  }
  return out + "\"";
}
inline std::string Json(const char16_t* text) { return Json(std::u16string(text)); }
inline std::string JsonNull() { return "null"; }

inline std::string JsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out + "]";
}

// An object with its keys sorted, as json.dumps(sort_keys=True).
inline std::string JsonObject(const std::map<std::string, std::string>& fields) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : fields) {
    out += (first ? "\"" : ",\"") + key + "\":" + value;
    first = false;
  }
  return out + "}";
}

}  // namespace export_readers

// Skips a test that needs a Python reader where there is none.
#define SKIP_WITHOUT_READERS()                                                      \
  do {                                                                              \
    if (!export_readers::ReadersAvailable()) GTEST_SKIP() << "no Python readers under Wine"; \
  } while (0)
