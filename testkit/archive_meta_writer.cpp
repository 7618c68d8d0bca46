// Metainformation of the test archive writer: the device information block,
// stream 269 and the version 1 header regions.

#include <cstring>

#include "foundation/endian.h"
#include "testkit/archive_writer.h"
#include "testkit/archive_writer_internal.h"

namespace testkit {
namespace {

// Writes the same metainformation in two forms: a tagged byte sequence (MetainformationBytes) and
// two fixed-size regions filled at set offsets (BuildV1RegionA and BuildV1RegionB). Both forms
// take the digest and device block from DigestOf and DeviceBlockOf, where a value given by the
// caller replaces the computed one. Fixed blocks start zeroed, so whatever is not written stays
// zero. PutText relies on that: it cuts a text at the field size, and a text that fills its field
// has no terminator.
void PutText(std::vector<uint8_t>& block, size_t offset, size_t fieldSize, const std::u16string& text) {
  std::vector<uint8_t> bytes = Utf16Le(text);
  size_t n = bytes.size() < fieldSize ? bytes.size() : fieldSize;
  memcpy(block.data() + offset, bytes.data(), n);
  // The rest of the field stays zero, which terminates a shorter text.
}

void Append32(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t b[4];
  WriteLe32(b, value);
  out.insert(out.end(), b, b + 4);
}

void AppendTag(std::vector<uint8_t>& out, const std::string& tag) { out.insert(out.end(), tag.begin(), tag.end()); }

// A given digest is used even if it does not match the password.
std::array<uint8_t, 16> DigestOf(const SMetainformation& meta, const std::u16string& password) {
  return meta.digest ? *meta.digest : Md5OfPassword(password);
}

// A given block is passed on unchanged, whatever its size.
std::vector<uint8_t> DeviceBlockOf(const SMetainformation& meta) {
  if (!meta.deviceInfo.empty()) return meta.deviceInfo;
  return BuildDeviceInfoBlock(meta.device);
}

}  // namespace

// The fields adjoin: 0 + 520 = 520, 520 + 524 = 1044, three 32-bit numbers up to 1056, the carried
// bytes up to 1896, and the device name up to 3192.
std::vector<uint8_t> BuildDeviceInfoBlock(const SDeviceInfoFields& fields) {
  std::vector<uint8_t> block(kDeviceInfoSize, 0);
  PutText(block, 0, 520, fields.platform);
  PutText(block, 520, 524, fields.platformInfo);
  WriteLe32(block.data() + 1044, fields.osMajor);
  WriteLe32(block.data() + 1048, fields.osMinor);
  WriteLe32(block.data() + 1052, fields.osBuild);
  // The pattern cycles through 0xC0 to 0xC6, starting with 0xC6 since 1056 % 7 is 6, so none of
  // these bytes is zero.
  for (size_t i = 1056; i < 1896; ++i) block[i] = uint8_t(0xC0 + i % 7);  // carried bytes
  PutText(block, 1896, 1296, fields.deviceName);
  return block;
}

// Slots 0 to 11 map to 1 to 12, and the rest go through the table: slot 12 gives 17, slot 14 gives
// 13. No valid slot gives 0, which stands for out of range. The table has six entries, so
// kContentFlagCount must not exceed 18.
uint32_t Bit2IndexForSlot(uint32_t slot) {
  static const uint32_t kHighSlots[6] = {17, 18, 13, 14, 16, 15};  // slots 12 to 17
  if (slot < 12) return slot + 1;
  if (slot < kContentFlagCount) return kHighSlots[slot - 12];
  return 0;
}

std::vector<uint8_t> CArchiveWriter::MetainformationBytes(const SMetainformation& meta,
                                                          const std::u16string& password) {
  std::vector<uint8_t> out;
  Append32(out, meta.method);
  Append32(out, meta.encrypted ? 1 : 0);
  std::array<uint8_t, 16> digest = DigestOf(meta, password);
  out.insert(out.end(), digest.begin(), digest.end());
  std::vector<uint8_t> device = DeviceBlockOf(meta);
  out.insert(out.end(), device.begin(), device.end());
  uint8_t time[8];
  WriteLe64(time, meta.backupTime);
  out.insert(out.end(), time, time + 8);
  Append32(out, meta.carried1);
  Append32(out, meta.carried2);
  AppendTag(out, meta.startTag);
  // Given records replace the content flags entirely, even when the list is empty. They are
  // written in their own order, with any index or value.
  if (meta.bit2Records) {
    for (const auto& [index, value] : *meta.bit2Records) {
      AppendTag(out, "Bit2");
      Append32(out, index);
      Append32(out, value);
    }
  } else {
    for (uint32_t slot = 0; slot < kContentFlagCount; ++slot) {
      // A cleared flag leaves no record at all, rather than one with value 0.
      if (!meta.contentFlags[slot]) continue;
      AppendTag(out, "Bit2");
      Append32(out, Bit2IndexForSlot(slot));
      Append32(out, 1);
    }
  }
  AppendTag(out, meta.endTag);
  out.insert(out.end(), meta.afterEndTag.begin(), meta.afterEndTag.end());
  return out;
}

std::vector<uint8_t> BuildV1RegionA(const SMetainformation& meta, const std::u16string& password) {
  std::vector<uint8_t> region(kV1RegionASize, 0);
  // Only whether a method is set survives here: method 2 is stored as 1, while
  // MetainformationBytes writes the number itself.
  WriteLe32(region.data(), meta.method != 0 ? 1 : 0);
  WriteLe32(region.data() + 4, meta.encrypted ? 1 : 0);
  std::array<uint8_t, 16> digest = DigestOf(meta, password);
  memcpy(region.data() + 8, digest.data(), 16);
  std::vector<uint8_t> device = DeviceBlockOf(meta);
  // Copies a fixed length, so a device block given by the caller must hold at least
  // kDeviceInfoSize bytes.
  memcpy(region.data() + 24, device.data(), kDeviceInfoSize);
  WriteLe64(region.data() + 3216, meta.backupTime);
  return region;
}

std::vector<uint8_t> BuildV1RegionB(const SMetainformation& meta) {
  std::vector<uint8_t> region(kV1RegionBSize, 0);
  for (int slot = 0; slot < 8; ++slot) region[slot] = meta.contentFlags[slot] ? 1 : 0;
  // Slot 8 goes to byte 9; byte 8 stays zero.
  region[9] = meta.contentFlags[8] ? 1 : 0;
  uint32_t bits = 0;
  // Slots 9 to 11 become bits 0 to 2: slots 9 and 11 set give 1 + 4 = 5. Later slots are not
  // written to this region.
  for (int k = 0; k < 3; ++k)
    if (meta.contentFlags[9 + k]) bits |= 1u << k;
  WriteLe32(region.data() + 16, bits);
  WriteLe32(region.data() + 20, meta.carried1);
  WriteLe32(region.data() + 32, meta.carried2);
  return region;
}

}  // namespace testkit
