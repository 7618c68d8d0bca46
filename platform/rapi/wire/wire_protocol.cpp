/*
 * Turns a host address into its HOST:PORT/TOKEN text and back, and find data into wire fields and
 * back. Each pair must change together: the reader takes the fields in exactly the order in which
 * the writer puts them.
 */
#include "platform/rapi/wire/wire_protocol.h"

bool ParseWireAddress(std::string_view text, SWireAddress* address) {
  const size_t colon = text.find(':');
  const size_t slash = text.find('/', colon == std::string_view::npos ? 0 : colon);
  if (colon == std::string_view::npos || slash == std::string_view::npos || colon == 0 ||
      slash == colon + 1 || slash + 1 >= text.size()) {
    return false;
  }
  uint32_t port = 0;
  for (char c : text.substr(colon + 1, slash - colon - 1)) {
    // Tested after each digit, so the number can't overflow: 65536 fails at its last digit, 6553 *
    // 10 + 6.
    if (c < '0' || c > '9' || (port = port * 10 + (c - '0')) > 65535) return false;
  }
  const std::string_view token = text.substr(slash + 1);
  for (char c : token) {
    if (c <= ' ' || c > '~') return false;
  }
  address->host = std::string(text.substr(0, colon));
  address->port = static_cast<uint16_t>(port);
  address->token = std::string(token);
  // Port 0 is refused only here, when *address has already been filled.
  return port != 0;
}

std::string FormatWireAddress(const SWireAddress& address) {
  return address.host + ":" + std::to_string(address.port) + "/" + address.token;
}

void WriteWireFindData(CWireWriter& writer, const SSimFindData& data) {
  writer.U32(data.attributes).U64(data.creationTime).U64(data.lastAccessTime).U64(data.lastWriteTime);
  writer.U64(data.size).U32(data.oid).Text(data.name);
}

SSimFindData ReadWireFindData(CWireReader& reader) {
  SSimFindData data;
  data.attributes = reader.U32();
  data.creationTime = reader.U64();
  data.lastAccessTime = reader.U64();
  data.lastWriteTime = reader.U64();
  data.size = reader.U64();
  data.oid = reader.U32();
  data.name = reader.Text();
  return data;
}
