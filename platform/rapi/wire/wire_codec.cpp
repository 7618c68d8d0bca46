/*
 * Encodes values into a growing byte vector and decodes them back in the same order. Fields carry
 * no tags, so writer and reader must agree on the sequence. Reads go through Take, which advances
 * the position and remembers the first failure. The two frame functions put a four-byte length
 * before a body on its way to the socket and use it to size the body on receipt.
 */
#include "platform/rapi/wire/wire_codec.h"

#include <cstring>

#include "foundation/endian.h"

CWireWriter& CWireWriter::U8(uint8_t value) {
  m_data.push_back(value);
  return *this;
}

CWireWriter& CWireWriter::U16(uint16_t value) {
  uint8_t bytes[2];
  WriteLe16(bytes, value);
  m_data.insert(m_data.end(), bytes, bytes + 2);
  return *this;
}

CWireWriter& CWireWriter::U32(uint32_t value) {
  uint8_t bytes[4];
  WriteLe32(bytes, value);
  m_data.insert(m_data.end(), bytes, bytes + 4);
  return *this;
}

// Low half first, which makes one little-endian 64-bit number: 0x100000002 becomes 02 00 00 00 01
// 00 00 00.
CWireWriter& CWireWriter::U64(uint64_t value) {
  U32(static_cast<uint32_t>(value));
  return U32(static_cast<uint32_t>(value >> 32));
}

CWireWriter& CWireWriter::Bytes(const void* data, uint32_t size) {
  U32(size);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (size) m_data.insert(m_data.end(), p, p + size);
  return *this;
}

// Null is the single byte 0; an empty text is 1 and a zero length. The length counts UTF-16 units,
// so u"ab" takes 1 + 4 + 4 = 9 bytes.
CWireWriter& CWireWriter::Text(const char16_t* text) {
  if (!text) return U8(0);
  U8(1);
  const std::u16string_view view(text);
  U32(static_cast<uint32_t>(view.size()));
  for (char16_t c : view) U16(c);
  return *this;
}

CWireWriter& CWireWriter::Guid(const SJyxGuid& guid) {
  uint8_t bytes[16];
  WriteGuidLe(bytes, guid);
  m_data.insert(m_data.end(), bytes, bytes + 16);
  return *this;
}

bool CWireReader::Take(size_t size, const uint8_t** bytes) {
  // Compares with the bytes left, because m_at + size could wrap. m_at never passes the end, so
  // the subtraction can't.
  if (!m_ok || size > m_data.size() - m_at) {
    m_ok = false;
    return false;
  }
  *bytes = m_data.data() + m_at;
  m_at += size;
  return true;
}

uint8_t CWireReader::U8() {
  const uint8_t* p = nullptr;
  return Take(1, &p) ? p[0] : 0;
}

uint16_t CWireReader::U16() {
  const uint8_t* p = nullptr;
  return Take(2, &p) ? ReadLe16(p) : 0;
}

uint32_t CWireReader::U32() {
  const uint8_t* p = nullptr;
  return Take(4, &p) ? ReadLe32(p) : 0;
}

uint64_t CWireReader::U64() {
  // Read in a statement of its own: C++ doesn't fix which operand of | runs first.
  const uint64_t low = U32();
  return low | uint64_t{U32()} << 32;
}

std::string CWireReader::Bytes() {
  const uint32_t size = U32();
  const uint8_t* p = nullptr;
  if (!Take(size, &p)) return std::string();
  return std::string(reinterpret_cast<const char*>(p), size);
}

std::u16string CWireReader::Text(bool* isNull) {
  const bool present = U8() != 0;
  if (isNull) *isNull = !present;
  if (!present) return std::u16string();
  const uint32_t length = U32();
  const uint8_t* p = nullptr;
  // The first test keeps the doubling from wrapping where size_t has 32 bits.
  if (length > m_data.size() / 2 || !Take(size_t{length} * 2, &p)) {
    m_ok = false;
    return std::u16string();
  }
  std::u16string text(length, u'\0');
  for (uint32_t i = 0; i < length; ++i) text[i] = ReadLe16(p + 2 * i);
  return text;
}

SJyxGuid CWireReader::Guid() {
  const uint8_t* p = nullptr;
  return Take(16, &p) ? ReadGuidLe(p) : SJyxGuid{};
}

bool SendWireFrame(CWireSocket& socket, const CWireWriter& frame) {
  // One send for the length and the body: two small sends would cost a
  // round trip each on some systems.
  std::vector<uint8_t> bytes(4 + frame.Data().size());
  WriteLe32(bytes.data(), static_cast<uint32_t>(frame.Data().size()));
  if (!frame.Data().empty()) std::memcpy(bytes.data() + 4, frame.Data().data(), frame.Data().size());
  return socket.SendAll(bytes.data(), bytes.size());
}

bool ReceiveWireFrame(CWireSocket& socket, std::vector<uint8_t>* frame) {
  uint8_t header[4];
  if (!socket.ReceiveAll(header, 4)) return false;
  const uint32_t length = ReadLe32(header);
  // Tested before the resize, so a bad length allocates nothing. The body stays unread, which
  // leaves the stream off a frame boundary.
  if (length > kWireMaxFrame) return false;
  frame->resize(length);
  return length == 0 || socket.ReceiveAll(frame->data(), length);
}
