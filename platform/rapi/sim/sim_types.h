#pragma once
// Values and records shared by the simulated device and its callers. The
// numbers are those of the Windows CE and Win32 interfaces the device stands
// in for, so that the COM and DLL layers pass them through unchanged.

#include <cstdint>
#include <string>

#include "foundation/guid.h"

// Error codes (GetLastError values) the device reports.
inline constexpr uint32_t kSimOk = 0;
inline constexpr uint32_t kSimErrFileNotFound = 2;
inline constexpr uint32_t kSimErrPathNotFound = 3;
inline constexpr uint32_t kSimErrAccessDenied = 5;
inline constexpr uint32_t kSimErrInvalidHandle = 6;
inline constexpr uint32_t kSimErrNotReady = 21;  // a session call before CeRapiInit
inline constexpr uint32_t kSimErrReadFault = 30;
inline constexpr uint32_t kSimErrGenFailure = 31;
inline constexpr uint32_t kSimErrSharingViolation = 32;
inline constexpr uint32_t kSimErrNoMoreFiles = 18;
inline constexpr uint32_t kSimErrFileExists = 80;
inline constexpr uint32_t kSimErrInvalidParameter = 87;
inline constexpr uint32_t kSimErrDiskFull = 112;
inline constexpr uint32_t kSimErrInvalidName = 123;
inline constexpr uint32_t kSimErrNegativeSeek = 131;
inline constexpr uint32_t kSimErrBadPathname = 161;
inline constexpr uint32_t kSimErrBadExeFormat = 193;
inline constexpr uint32_t kSimErrAlreadyExists = 183;
inline constexpr uint32_t kSimErrFilenameTooLong = 206;
inline constexpr uint32_t kSimErrMoreData = 234;
inline constexpr uint32_t kSimErrNotConnected = 1167;

// HRESULTs of the session set-up calls.
inline constexpr uint32_t kSimHrOk = 0;
inline constexpr uint32_t kSimHrFail = 0x80004005u;
inline constexpr uint32_t kSimHrNotConnected = 0x80070000u | kSimErrNotConnected;

// Results of calls that return a number or a handle.
inline constexpr uint32_t kSimInvalidValue = 0xFFFFFFFFu;  // attributes, sizes, positions, handles

// File attributes.
inline constexpr uint32_t kSimAttrReadOnly = 0x01;
inline constexpr uint32_t kSimAttrHidden = 0x02;
inline constexpr uint32_t kSimAttrSystem = 0x04;
inline constexpr uint32_t kSimAttrDirectory = 0x10;
inline constexpr uint32_t kSimAttrArchive = 0x20;
inline constexpr uint32_t kSimAttrNormal = 0x80;

// CeCreateFile access, sharing and disposition.
inline constexpr uint32_t kSimGenericRead = 0x80000000u;
inline constexpr uint32_t kSimGenericWrite = 0x40000000u;
inline constexpr uint32_t kSimShareRead = 0x1;
inline constexpr uint32_t kSimShareWrite = 0x2;
inline constexpr uint32_t kSimCreateNew = 1;
inline constexpr uint32_t kSimCreateAlways = 2;
inline constexpr uint32_t kSimOpenExisting = 3;
inline constexpr uint32_t kSimOpenAlways = 4;
inline constexpr uint32_t kSimTruncateExisting = 5;

// CeSetFilePointer origins.
inline constexpr uint32_t kSimFileBegin = 0;
inline constexpr uint32_t kSimFileCurrent = 1;
inline constexpr uint32_t kSimFileEnd = 2;

// Registry roots (the low 32 bits of the predefined HKEYs) and value types.
inline constexpr uint32_t kSimHkeyClassesRoot = 0x80000000u;
inline constexpr uint32_t kSimHkeyCurrentUser = 0x80000001u;
inline constexpr uint32_t kSimHkeyLocalMachine = 0x80000002u;
inline constexpr uint32_t kSimHkeyUsers = 0x80000003u;
inline constexpr uint32_t kSimRegSz = 1;
inline constexpr uint32_t kSimRegBinary = 3;
inline constexpr uint32_t kSimRegDword = 4;
inline constexpr uint32_t kSimRegCreatedNewKey = 1;
inline constexpr uint32_t kSimRegOpenedExistingKey = 2;

// CeGetSystemMetrics indices the device answers.
inline constexpr int32_t kSimSmCxScreen = 0;
inline constexpr int32_t kSimSmCyScreen = 1;

// Longest device path in characters, the terminator not counted.
inline constexpr size_t kSimMaxPath = 259;

// The 36 characters that end every finished backup file.
inline constexpr char kSimCompletionMarker[] = "E25890B3-443B-4277-815B-F25FBBB86242";
inline constexpr uint32_t kSimCompletionMarkerSize = 36;

// Hands out the device's handle values: never 0, never kSimInvalidValue, and
// never the same twice, so that a handle of one kind is refused by the calls
// of another. The device's lock guards it.
class CSimHandleSource {
 public:
  uint32_t Next() { return m_next += 4; }

 private:
  uint32_t m_next = 0x100;
};

// One directory entry as CeFindFirstFile reports it.
struct SSimFindData {
  uint32_t attributes = 0;
  uint64_t creationTime = 0;
  uint64_t lastAccessTime = 0;
  uint64_t lastWriteTime = 0;
  uint64_t size = 0;  // the size high part is size >> 32
  uint32_t oid = 0;   // the object identifier, unique per entry
  std::u16string name;
};

// What the device says about itself.
struct SSimFacts {
  SJyxGuid id{0x5EED0001, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
  std::u16string name = u"Pocket_PC";
  std::u16string platform = u"PocketPC";
  uint32_t osMajor = 5;
  uint32_t osMinor = 1;
  int32_t screenWidth = 240;
  int32_t screenHeight = 320;
  std::u16string tempPath = u"\\Temp";  // what CeGetTempPath answers; made when the device is
};
