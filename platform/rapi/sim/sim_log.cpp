/*
 * Turns device calls into text for the log and keeps a bounded queue of them. QuoteSimText and
 * SimHex render single values, and FormatSimCall puts a stored call on one line, with "-" in place
 * of session 0.
 */
#include "platform/rapi/sim/sim_log.h"

#include <cstdio>

#include "foundation/sys/codepage.h"

std::string QuoteSimText(const char16_t* text) {
  if (!text) return "null";
  // Control characters are written as \xNN, so that an entry stays one line.
  std::string quoted = "\"";
  for (char c : JyxUtf16ToUtf8(std::u16string_view(text))) {
    // Where char is signed, the bytes of a non-ASCII character are negative; without the cast they
    // would pass for control characters.
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02x", static_cast<unsigned>(c));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string SimHex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string FormatSimCall(const SSimCall& call) {
  char tail[64];
  std::snprintf(tail, sizeof(tail), " -> 0x%llx error %u", static_cast<unsigned long long>(call.result),
                call.error);
  std::string line = call.session ? "s" + std::to_string(call.session) + " " : std::string("- ");
  line += call.op;
  if (!call.args.empty()) line += " " + call.args;
  return line + tail;
}

void CSimLog::Add(SSimCall call) {
  // Dropping the oldest entry before the push keeps the size within kCapacity.
  if (m_calls.size() >= kCapacity) m_calls.pop_front();
  m_calls.push_back(std::move(call));
}
