#pragma once
// The grammar of a volume stream: a sequence of top-level records, each a u32
// tag followed by its payload. Integers are u32 little-endian unless stated;
// a string is a u32 count n and n + 1 UTF-16LE units ending in a zero; a
// bool is a u32, non-zero meaning true.
//
//  1 VREC_END             none; ends the stream
//  2 VREC_DB_VOLUME       16 opaque bytes; string volume name; nested tag 3
//                         records any number of times, closed by tag 6
//  3 VREC_DATABASE        u32 opaque; string name; u32 opaque; 120 opaque
//                         bytes; nested tag 4 records, closed by tag 5.
//                         Also allowed at top level
//  4 VREC_DB_RECORD       (inside 3) u32 opaque; u16 opaque; u32 n; n bytes
//  5 VREC_DATABASE_END    (inside 3) none
//  6 VREC_DB_VOLUME_END   (inside 2) none
//  7 VREC_VOLUME_FILE     string device path; u32 n; n bytes; u32 complete
//                         flag (zero: the data is discarded)
//  8 VREC_REG_KEY         u32 root key; string subkey; bool present; when
//                         present: string class name, nested 9 to 12, closed
//                         by tag 13
//  9                      (inside 8) string, opaque
// 10 VREC_REG_VALUE       (inside 8) string name; u32 type; u32 n; n bytes
// 11                      (inside 8) string, opaque
// 12                      (inside 8) string; string; both opaque
// 13 VREC_REG_KEY_END     (inside 8) none
// 14 VREC_DIRECTORY       string device folder path; u32 opaque; nested tag
//                         15 (string, opaque) and 16 records, closed by 17
// 16 VREC_FILE            (inside 14 or 18) 36 bytes of find data; string
//                         name; bool present; when present and not a
//                         directory: u32 n and n bytes of data
// 17 VREC_DIRECTORY_END   (inside 14) none
// 18 VREC_SINGLE_FILE     string device folder path; u32 that must be 16; a
//                         tag 16 payload
// 19 VREC_BLOB            u32 n; n opaque bytes
//
// An item's record position in the item index points at the first payload
// byte of its tag 16, 7 or 10 record (just after the tag).

#include <cstdint>

inline constexpr uint32_t VREC_END = 1;
inline constexpr uint32_t VREC_DB_VOLUME = 2;
inline constexpr uint32_t VREC_DATABASE = 3;
inline constexpr uint32_t VREC_DB_RECORD = 4;
inline constexpr uint32_t VREC_DATABASE_END = 5;
inline constexpr uint32_t VREC_DB_VOLUME_END = 6;
inline constexpr uint32_t VREC_VOLUME_FILE = 7;
inline constexpr uint32_t VREC_REG_KEY = 8;
inline constexpr uint32_t VREC_REG_OPAQUE_9 = 9;
inline constexpr uint32_t VREC_REG_VALUE = 10;
inline constexpr uint32_t VREC_REG_OPAQUE_11 = 11;
inline constexpr uint32_t VREC_REG_OPAQUE_12 = 12;
inline constexpr uint32_t VREC_REG_KEY_END = 13;
inline constexpr uint32_t VREC_DIRECTORY = 14;
inline constexpr uint32_t VREC_DIRECTORY_NOTE = 15;
inline constexpr uint32_t VREC_FILE = 16;
inline constexpr uint32_t VREC_DIRECTORY_END = 17;
inline constexpr uint32_t VREC_SINGLE_FILE = 18;
inline constexpr uint32_t VREC_BLOB = 19;

// Opaque byte counts of the database records.
inline constexpr uint32_t kDbVolumeOpaqueBytes = 16;
inline constexpr uint32_t kDatabaseOpaqueBytes = 120;

// The find data of a file entry: u32 attributes, creation, last access and
// last write time (FILETIMEs), u32 size high part, u32 size low part.
inline constexpr uint32_t kFindDataSize = 36;
inline constexpr uint32_t kFindDataAttributesOffset = 0;
inline constexpr uint32_t kFindDataCreationOffset = 4;
inline constexpr uint32_t kFindDataLastAccessOffset = 12;
inline constexpr uint32_t kFindDataLastWriteOffset = 20;
inline constexpr uint32_t kFindDataSizeHighOffset = 28;
inline constexpr uint32_t kFindDataSizeLowOffset = 32;
// Attribute bit of a directory entry.
inline constexpr uint32_t kFindAttrDirectory = 0x10;

// Registry root keys as the device writes them.
inline constexpr uint32_t kRegRootClassesRoot = 0x80000000u;
inline constexpr uint32_t kRegRootCurrentUser = 0x80000001u;
inline constexpr uint32_t kRegRootLocalMachine = 0x80000002u;
inline constexpr uint32_t kRegRootUsers = 0x80000003u;

// A volume file is written here, in its target's folder, first, and moved
// onto the target only when its record says it is complete.
inline constexpr const char16_t* kVolumeTempFileName = u"temp_DCA76B4A3BA040DDB615BAE562A01491.vol";
