#include "archive/crc32.h"

#include "archive/crc32_clmul.h"

#include <array>

namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 16>;

// tables[0][x]: the register change for byte x; tables[k][x]: the same for
// x followed by k zero bytes, so that sixteen bytes are taken in one step.
constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t reg = i << 24;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
    tables[0][i] = reg;
  }
  for (size_t k = 1; k < tables.size(); ++k)
    for (uint32_t i = 0; i < 256; ++i)
      tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
  return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

uint32_t UpdateBytewise(uint32_t reg, const uint8_t* p, size_t size) {
  for (size_t i = 0; i < size; ++i) reg = (reg << 8) ^ kCrcTables[0][((reg >> 24) ^ p[i]) & 0xFF];
  return reg;
}

using UpdateFunction = uint32_t (*)(uint32_t, const void*, size_t);

UpdateFunction PickUpdate() {
  if (CanUpdateCrc32Clmul512()) return UpdateCrc32Clmul512;
  if (CanUpdateCrc32Clmul()) return UpdateCrc32Clmul;
  return UpdateCrc32Sliced;
}

}  // namespace

uint32_t UpdateCrc32(uint32_t reg, const void* data, size_t size) {
  static const UpdateFunction update = PickUpdate();
  return update(reg, data, size);
}

uint32_t UpdateCrc32Sliced(uint32_t reg, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const auto& t = kCrcTables;
  for (; size >= 16; p += 16, size -= 16) {
    // The register is most significant bit first: the first four bytes
    // meet it in big-endian order.
    reg ^= (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    reg = t[15][reg >> 24] ^ t[14][(reg >> 16) & 0xFF] ^ t[13][(reg >> 8) & 0xFF] ^ t[12][reg & 0xFF] ^
          t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^
          t[4][p[11]] ^ t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
  }
  return UpdateBytewise(reg, p, size);
}

uint32_t UpdateCrc32Bytewise(uint32_t reg, const void* data, size_t size) {
  return UpdateBytewise(reg, static_cast<const uint8_t*>(data), size);
}

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;

// a times b modulo the polynomial (bit 31 is the x^31 coefficient).
uint32_t MultiplyMod(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (int bit = 31; bit >= 0; --bit) {
    product = (product & 0x80000000u) ? (product << 1) ^ kPolynomial : product << 1;
    if ((a >> bit) & 1) product ^= b;
  }
  return product;
}

}  // namespace

uint32_t ShiftCrc32(uint32_t reg, uint64_t bytes) {
  // x^(8 bytes) by squaring, starting from x^8.
  uint32_t power = 1, square = 0x100;
  for (uint64_t e = bytes; e; e >>= 1) {
    if (e & 1) power = MultiplyMod(power, square);
    square = MultiplyMod(square, square);
  }
  return MultiplyMod(reg, power);
}
