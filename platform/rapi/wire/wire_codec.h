#pragma once
// The binary frames of the control channel: little-endian numbers, byte
// strings and UTF-16 texts (a null text is told apart from an empty one).
// A frame is a 32-bit length followed by that many bytes.
//
// CWireReader treats its bytes as outside input: every read checks the
// length first, and once one read failed the reader stays failed, so a
// message is decoded completely and then checked once with Ok().

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/guid.h"
#include "platform/rapi/wire/wire_socket.h"

// The largest frame either side accepts: a file block of the device's
// largest file and room for its arguments.
inline constexpr uint32_t kWireMaxFrame = 256u * 1024 * 1024 + 4096;

class CWireWriter {
 public:
  CWireWriter& U8(uint8_t value);
  CWireWriter& U16(uint16_t value);
  CWireWriter& U32(uint32_t value);
  CWireWriter& U64(uint64_t value);
  CWireWriter& Bytes(const void* data, uint32_t size);
  // A text that may be null.
  CWireWriter& Text(const char16_t* text);
  CWireWriter& Text(const std::u16string& text) { return Text(text.c_str()); }
  CWireWriter& Guid(const SJyxGuid& guid);
  const std::vector<uint8_t>& Data() const { return m_data; }

 private:
  std::vector<uint8_t> m_data;
};

class CWireReader {
 public:
  explicit CWireReader(const std::vector<uint8_t>& data) : m_data(data) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  // A byte string; empty after a failure.
  std::string Bytes();
  // A text and whether it was null (*isNull may be null).
  std::u16string Text(bool* isNull = nullptr);
  SJyxGuid Guid();
  // True when every read so far found its bytes.
  bool Ok() const { return m_ok; }
  // True when the whole frame was read, and nothing failed.
  bool Done() const { return m_ok && m_at == m_data.size(); }

 private:
  bool Take(size_t size, const uint8_t** bytes);

  const std::vector<uint8_t>& m_data;
  size_t m_at = 0;
  bool m_ok = true;
};

// Sends one frame. Receives one frame: false at the end of the stream, on an
// error or for a length above kWireMaxFrame.
bool SendWireFrame(CWireSocket& socket, const CWireWriter& frame);
bool ReceiveWireFrame(CWireSocket& socket, std::vector<uint8_t>* frame);
