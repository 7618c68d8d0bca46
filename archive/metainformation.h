#pragma once
// CStorageFileMetainformation: the description a backup carries of itself
// (default compression method, encryption, password digest, device
// information, backup time, content flags), read from the header regions of
// a version 1 archive or from stream 269 of a version 2 archive.
// CheckPasswordDigest checks a password against the stored digest.

#include <cstdint>

#include "foundation/string.h"

class CStorageFile;

// Content flag slots: which kinds of content a backup holds.
enum EContentFlag : uint32_t {
  CONTENT_VOLUME_2 = 0,
  CONTENT_VOLUME_3 = 1,
  CONTENT_VOLUME_4 = 2,
  CONTENT_VOLUME_5 = 3,
  CONTENT_REGISTRY = 6,
  CONTENT_VOLUME_10 = 7,
  CONTENT_FLASH_CARDS = 8,
  CONTENT_ITEM_INDEX = 9,
  CONTENT_COMMENT = 17,
};
inline constexpr uint32_t kContentFlagCount = 18;

// The device information block as stored (3192 bytes) and its fields.
inline constexpr uint32_t kDeviceInfoSize = 3192;
inline constexpr uint32_t kPasswordDigestSize = 16;

// The decoded device information block. A text ends at its first NUL or at
// the end of its field; nothing beyond the field is read.
struct SDeviceInfo {
  CString platform;      // 260 units at most
  CString platformInfo;  // 262 units at most
  uint32_t osMajor = 0;
  uint32_t osMinor = 0;
  uint32_t osBuild = 0;
  CString deviceName;    // 648 units at most
};

// Decodes a 3192-byte block; false when a text cannot be allocated (the
// texts are then empty).
bool DecodeDeviceInfo(const uint8_t* block, SDeviceInfo& info);

// Maps a "Bit2" record index to its content flag slot; -1 for an index
// that sets nothing.
int ContentSlotOfBit2Index(uint32_t index);

class CStorageFileMetainformation {
 public:
  CStorageFileMetainformation() { ClearContentFlags(); }
  virtual ~CStorageFileMetainformation() = default;

  // Fills the object from the opened archive (version 1 regions when both
  // are present, else stream 269, whose CRC is checked first). False when no
  // archive is open, or the metainformation is missing or damaged; the
  // fields are then partly filled and must not be used.
  bool Read(CStorageFile& archive);
  // All 18 content flags false.
  void ClearContentFlags();
  // Version 1: region A (3224 bytes), region B (40 bytes); each must be
  // read whole.
  bool ReadV1Header(CStorageFile& archive);
  bool ReadV1ContentFlags(CStorageFile& archive);

  bool HasContent(uint32_t slot) const { return slot < kContentFlagCount && m_contentFlags[slot]; }
  uint32_t GetMethod() const { return m_dwMethod; }
  bool IsEncrypted() const { return m_bEncrypted; }
  const uint8_t* GetPasswordDigest() const { return m_passwordDigest; }
  const uint8_t* GetDeviceInfoBlock() const { return m_deviceInfo; }
  // DecodeDeviceInfo of the stored block.
  bool GetDeviceInfo(SDeviceInfo& info) const { return DecodeDeviceInfo(m_deviceInfo, info); }
  // The device's OS major version from the stored block; unlike
  // GetDeviceInfo it needs no memory, so it cannot fail.
  uint32_t GetOsMajor() const;
  uint32_t GetCarriedValue1() const { return m_dwCarried1; }
  uint32_t GetCarriedValue2() const { return m_dwCarried2; }

  uint64_t backupTime = 0;  // FILETIME (UTC) of the backup

 private:
  bool ReadV2(CStorageFile& archive);
  bool ReadV2Fields(class CStorageStream& stream);
  bool ReadV2Records(class CStorageStream& stream);

  uint32_t m_dwMethod = 0;
  bool m_bEncrypted = false;
  uint8_t m_passwordDigest[kPasswordDigestSize] = {};
  uint8_t m_deviceInfo[kDeviceInfoSize] = {};
  uint32_t m_dwCarried1 = 0;
  uint32_t m_dwCarried2 = 0;
  bool m_contentFlags[kContentFlagCount];
};

// True when the MD5 of the password's UTF-16LE bytes (without the NUL; the
// empty or null password hashes nothing) equals the 16 stored bytes.
bool CheckPasswordDigest(const char16_t* password, const uint8_t* digest);
