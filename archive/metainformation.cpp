// CStorageFileMetainformation: version 1 header regions and stream 269.

#include "archive/metainformation.h"

#include <cstring>

#include "archive/crypto.h"
#include "archive/storage_file.h"
#include "archive/storage_format.h"
#include "archive/storage_stream.h"
#include "foundation/endian.h"

namespace {

// Field layout of the device information block.
constexpr uint32_t kPlatformOffset = 0, kPlatformSize = 520;
// The fields join without a gap up to the OS numbers: 520 + 524 = 1044. The device name ends the
// block exactly, 1896 + 1296 = 3192, so no field reaches past kDeviceInfoSize.
constexpr uint32_t kPlatformInfoOffset = 520, kPlatformInfoSize = 524;
constexpr uint32_t kOsMajorOffset = 1044, kOsMinorOffset = 1048, kOsBuildOffset = 1052;
constexpr uint32_t kDeviceNameOffset = 1896, kDeviceNameSize = 1296;

// Region A of a version 1 archive.
constexpr uint32_t kRegionADigest = 8, kRegionADevice = 24, kRegionATime = 3216;
// Region B of a version 1 archive.
constexpr uint32_t kRegionBFlash = 9, kRegionBBits = 16, kRegionBCarried1 = 20, kRegionBCarried2 = 32;

// Measures the text first, so that the buffer is requested once at its final length. A 520-byte
// field holds 260 units; without a NUL all 260 are taken, and the bound is tested before each
// read.
bool DecodeText(const uint8_t* field, uint32_t fieldBytes, CString& text) {
  const int units = int(fieldBytes / 2);
  int length = 0;
  while (length < units && ReadLe16(field + 2 * length) != 0) ++length;
  text.Empty();
  if (length == 0) return true;
  char16_t* out = text.GetBuffer(length);
  if (!out) return false;
  for (int i = 0; i < length; ++i) out[i] = char16_t(ReadLe16(field + 2 * i));
  text.ReleaseBuffer(length);
  return true;
}

// Reads exactly size logical bytes.
bool ReadExact(CStorageStream& stream, void* buffer, uint32_t size) {
  uint32_t done = 0;
  // A short read counts as failure even if the stream reports success, so a truncated stream
  // cannot pass off a half-filled field as read.
  return stream.ReadFiltered(buffer, size, &done) && done == size;
}

}  // namespace

bool DecodeDeviceInfo(const uint8_t* block, SDeviceInfo& info) {
  info.osMajor = ReadLe32(block + kOsMajorOffset);
  info.osMinor = ReadLe32(block + kOsMinorOffset);
  info.osBuild = ReadLe32(block + kOsBuildOffset);
  bool ok = DecodeText(block + kPlatformOffset, kPlatformSize, info.platform) &&
            DecodeText(block + kPlatformInfoOffset, kPlatformInfoSize, info.platformInfo) &&
            DecodeText(block + kDeviceNameOffset, kDeviceNameSize, info.deviceName);
  // The chain stops at the first failure, leaving earlier texts decoded and later ones with their
  // old content; emptying all three avoids that mix. The OS numbers stay set.
  if (!ok) {
    info.platform.Empty();
    info.platformInfo.Empty();
    info.deviceName.Empty();
  }
  return ok;
}

uint32_t CStorageFileMetainformation::GetOsMajor() const {
  return ReadLe32(m_deviceInfo + kOsMajorOffset);
}

int ContentSlotOfBit2Index(uint32_t index) {
  // The low indexes just shift down by one (10 gives slot 9), but these follow no formula: index
  // 15 reads entry 2 and gives slot 17.
  static const int kHighSlots[6] = {14, 15, 17, 16, 12, 13};  // indexes 13 to 18
  if (index >= 1 && index <= 12) return int(index) - 1;
  if (index >= 13 && index <= 18) return kHighSlots[index - 13];
  return -1;
}

void CStorageFileMetainformation::ClearContentFlags() {
  for (bool& flag : m_contentFlags) flag = false;
}

bool CStorageFileMetainformation::Read(CStorageFile& archive) {
  // Needed because neither format sets every slot: version 1 leaves 12 to 17 alone, and version 2
  // sets only those it has records for. Flags from an earlier Read would otherwise survive.
  ClearContentFlags();
  if (!archive.IsOpen()) return false;
  // Both regions must exist; an archive with only one of them is read as version 2.
  if (archive.FindStreamIndex(STREAM_ID_V1_HEADER) >= 0 && archive.FindStreamIndex(STREAM_ID_V1_CONTENT_FLAGS) >= 0)
    return ReadV1Header(archive) && ReadV1ContentFlags(archive);
  return ReadV2(archive);
}

bool CStorageFileMetainformation::ReadV1Header(CStorageFile& archive) {
  uint8_t region[kV1RegionASize];
  uint32_t done = 0;
  if (!archive.ReadRawStream(STREAM_ID_V1_HEADER, region, kV1RegionASize, &done) || done != kV1RegionASize)
    return false;
  // Version 1 stores only whether data is compressed, so any nonzero value becomes bzip2. Version
  // 2 keeps the stored method number as it is.
  m_dwMethod = ReadLe32(region) != 0 ? STORAGE_METHOD_BZIP2 : STORAGE_METHOD_NONE;
  m_bEncrypted = ReadLe32(region + 4) != 0;
  memcpy(m_passwordDigest, region + kRegionADigest, kPasswordDigestSize);
  memcpy(m_deviceInfo, region + kRegionADevice, kDeviceInfoSize);
  // The time follows the device block directly: 24 + 3192 = 3216, and its 8 bytes end the region
  // at 3224.
  backupTime = ReadLe64(region + kRegionATime);
  return true;
}

bool CStorageFileMetainformation::ReadV1ContentFlags(CStorageFile& archive) {
  uint8_t region[kV1RegionBSize];
  uint32_t done = 0;
  if (!archive.ReadRawStream(STREAM_ID_V1_CONTENT_FLAGS, region, kV1RegionBSize, &done) || done != kV1RegionBSize)
    return false;
  // Bytes 0 to 7 go to the slots of the same number; byte 8 is passed over and byte 9 supplies
  // slot 8.
  for (int slot = 0; slot < 8; ++slot) m_contentFlags[slot] = region[slot] != 0;
  m_contentFlags[CONTENT_FLASH_CARDS] = region[kRegionBFlash] != 0;
  const uint32_t bits = ReadLe32(region + kRegionBBits);
  // Bits 0 to 2 become slots 9 to 11: a value of 5 sets 9 and 11 and clears 10.
  for (int k = 0; k < 3; ++k) m_contentFlags[9 + k] = (bits & (1u << k)) != 0;
  m_dwCarried1 = ReadLe32(region + kRegionBCarried1);
  m_dwCarried2 = ReadLe32(region + kRegionBCarried2);
  return true;
}

bool CStorageFileMetainformation::ReadV2(CStorageFile& archive) {
  const int index = archive.FindStreamIndex(STREAM_ID_METAINFORMATION);
  // Verified before it is opened, so a damaged stream is rejected before any field is taken from
  // it.
  if (index < 0 || !archive.VerifyStream(index, nullptr)) return false;
  CStorageStream* stream = archive.OpenStreamByIndex(index);
  if (!stream) return false;
  const bool ok = ReadV2Fields(*stream) && ReadV2Records(*stream);
  // Reached on success and failure alike, so the opened stream is closed either way.
  archive.CloseStream(stream);
  return ok;
}

// The fields have no lengths or names of their own, so the reads must keep this exact order; a
// swapped or missing one would shift everything after it.
bool CStorageFileMetainformation::ReadV2Fields(CStorageStream& stream) {
  uint32_t method = 0, encrypted = 0;
  uint8_t time[8];
  char tag[4];
  if (!stream.ReadDWORD(&method) || !stream.ReadDWORD(&encrypted)) return false;
  if (!ReadExact(stream, m_passwordDigest, kPasswordDigestSize) || !ReadExact(stream, m_deviceInfo, kDeviceInfoSize))
    return false;
  if (!ReadExact(stream, time, 8) || !stream.ReadDWORD(&m_dwCarried1) || !stream.ReadDWORD(&m_dwCarried2))
    return false;
  m_dwMethod = method;
  m_bEncrypted = encrypted != 0;
  backupTime = ReadLe64(time);
  // The tag shows that the reads stayed in step with the layout. It comes last, so the members
  // above are already changed when it does not match.
  return ReadExact(stream, tag, 4) && memcmp(tag, "bU01", 4) == 0;
}

// Succeeds only at the closing tag; a stream that ends before it, or holds an unknown tag, fails,
// though flags already set remain.
bool CStorageFileMetainformation::ReadV2Records(CStorageStream& stream) {
  // Every record takes 12 bytes of the stream, so the loop ends with it.
  for (;;) {
    char tag[4];
    if (!ReadExact(stream, tag, 4)) return false;
    if (memcmp(tag, "bL3e", 4) == 0) return true;
    if (memcmp(tag, "Bit2", 4) != 0) return false;
    uint32_t index = 0, value = 0;
    if (!stream.ReadDWORD(&index) || !stream.ReadDWORD(&value)) return false;
    const int slot = ContentSlotOfBit2Index(index);
    // A record with an unmapped index is skipped without an error, and when an index repeats, the
    // last record wins.
    if (slot >= 0) m_contentFlags[slot] = value != 0;
  }
}

bool CheckPasswordDigest(const char16_t* password, const uint8_t* digest) {
  if (!digest) return false;
  CCryptoHashMD5 md5;
  size_t length = 0;
  while (password && password[length] != 0) ++length;
  // UTF-16LE bytes, whatever the byte order of this machine.
  bool ok = true;
  for (size_t i = 0; i < length && ok; ++i) {
    // Low byte first: the letter A, 0x0041, is hashed as 41 00.
    const uint8_t bytes[2] = {uint8_t(password[i]), uint8_t(password[i] >> 8)};
    ok = md5.Update(bytes, 2);
  }
  uint8_t computed[kPasswordDigestSize];
  if (!ok || md5.GetHash(computed) != kPasswordDigestSize) return false;
  return memcmp(computed, digest, kPasswordDigestSize) == 0;
}
