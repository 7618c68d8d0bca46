#pragma once
// Inputs of the targets that take several things at once: a sequence of
// parts, each a little-endian uint32 length and that many bytes. A length
// beyond the input's end is cut there; parts past the end are empty. Inside
// a part, CByteReader takes fixed-width fields that read as 0 past its end,
// so that every input means something. The seed generator writes the same
// form (AppendPart). Require is how the targets state what must hold
// beyond "no crash".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// Aborts the run, naming the promise that failed, when ok is false.
inline void Require(bool ok, const char* promise) {
  if (ok) return;
  std::fprintf(stderr, "fuzz: broken promise: %s\n", promise);
  std::abort();
}

struct SPart {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

class CPartReader {
 public:
  CPartReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  // The next part; empty at the end of the input.
  SPart Next() {
    if (m_size - m_at < 4) {
      m_at = m_size;
      return {};
    }
    const uint32_t length = uint32_t(m_data[m_at]) | uint32_t(m_data[m_at + 1]) << 8 |
                            uint32_t(m_data[m_at + 2]) << 16 | uint32_t(m_data[m_at + 3]) << 24;
    m_at += 4;
    const size_t size = length < m_size - m_at ? length : m_size - m_at;
    SPart part{m_data + m_at, size};
    m_at += size;
    return part;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

class CByteReader {
 public:
  explicit CByteReader(SPart part) : m_part(part) {}

  bool AtEnd() const { return m_at >= m_part.size; }
  uint8_t U8() { return m_at < m_part.size ? m_part.data[m_at++] : 0; }
  uint16_t U16() {
    const uint16_t low = U8();
    return uint16_t(low | U8() << 8);
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | uint32_t(U16()) << 16;
  }
  uint64_t U64() {
    const uint64_t low = U32();
    return low | uint64_t(U32()) << 32;
  }
  // A uint16 count of UTF-16LE units, then the units (cut at the end).
  std::u16string Text() {
    const size_t count = U16();
    std::u16string text;
    for (size_t i = 0; i < count && !AtEnd(); ++i) text += char16_t(U16());
    return text;
  }
  // A uint32 count of bytes, then the bytes (cut at the end).
  std::string Bytes() {
    const uint32_t count = U32();
    const size_t left = m_part.size - (m_at < m_part.size ? m_at : m_part.size);
    const size_t size = count < left ? count : left;
    std::string bytes(reinterpret_cast<const char*>(m_part.data + m_at), size);
    m_at += size;
    return bytes;
  }

 private:
  SPart m_part;
  size_t m_at = 0;
};

// The writers of the same forms, for seeds.
inline void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}
inline void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  AppendU16(out, uint16_t(value));
  AppendU16(out, uint16_t(value >> 16));
}
inline void AppendU64(std::vector<uint8_t>& out, uint64_t value) {
  AppendU32(out, uint32_t(value));
  AppendU32(out, uint32_t(value >> 32));
}
inline void AppendText(std::vector<uint8_t>& out, const std::u16string& text) {
  AppendU16(out, uint16_t(text.size()));
  for (char16_t c : text) AppendU16(out, c);
}
inline void AppendBytes(std::vector<uint8_t>& out, const std::string& bytes) {
  AppendU32(out, uint32_t(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}
inline void AppendPart(std::vector<uint8_t>& out, const std::vector<uint8_t>& part) {
  AppendU32(out, uint32_t(part.size()));
  out.insert(out.end(), part.begin(), part.end());
}

}  // namespace fuzz
