#pragma once
// CCeDbVol: reader of the Windows CE object-store database volume (CEDB),
// the format of the mail volume "cemail.vol" in a backup.
//
// Layout: u16 0x0400 at 0 and "EKIM" at 8; from 0x1000 up to 1024 directory
// slots, each the offset (relative to base 0x5000) of a directory block, a
// later zero slot ending the list. Objects are {u32 size (low 24 bits) |
// type (high 8 bits), u32, u32 stored id} followed by size bytes of data.
// Directory blocks (0x20) list objects, database objects (0x70) carry a
// name, record objects (0x80) carry the id of their database's object and
// coded property values.
//
// The image is untrusted: every offset, size and count in it is checked
// before use, and a failed check makes the volume (Open) or the record
// (ReadRecord) count as absent.
//
// Files: cedb_volume.cpp (open, directory, databases, record lists),
// cedb_record.cpp (decoding record objects), cedb_codec.* (the value codec).

#include <cstddef>
#include <cstdint>

#include "content/db/db_common.h"
#include "foundation/array.h"
#include "foundation/binary_buffer.h"
#include "foundation/map.h"
#include "foundation/string.h"

// Why CCeDbVol::Open refused its image: the first check that failed.
enum class ECeDbFailure {
  None,                   // opened (or not tried)
  NotAVolume,             // no image, shorter than 12 bytes, or no volume mark and signature
  DirectoryOutsideImage,  // a directory slot or block lies past the end of the image
  NotADirectory,          // a slot names an object that is no directory block
  TooManyEntries,         // the directory blocks list more entries than the image can hold
  ObjectOutsideImage,     // an object's header or data lies past the end of the image
  DuplicateId,            // two objects share a stored id or an identifier
  BadDatabase,            // a database object is too short to hold its name
  BadRecord,              // a record object is too short to name its database
  UnknownDatabase,        // a record names an object that is no database
  OutOfMemory,            // the directory or the databases could not be held
};

class CCeDbVol {
 public:
  static constexpr uint32_t kBase = 0x5000;
  static constexpr uint32_t kTypeDirectory = 0x20000000;
  static constexpr uint32_t kTypeDatabase = 0x70000000;
  static constexpr uint32_t kTypeRecord = 0x80000000;

  // One used directory entry.
  struct SOffsetInfo {
    uint32_t offset;      // absolute image offset of the object header
    uint32_t entry;       // position of the entry within its directory block
    uint32_t identifier;  // 0x30000000 | entry bits 28-31 as bits 24-27 | stored id
    uint32_t stored_id;   // the header's third word
  };

  class CDbInfo {
   public:
    CDbInfo() = default;
    CDbInfo(const CDbInfo&) = delete;
    CDbInfo& operator=(const CDbInfo&) = delete;
    virtual ~CDbInfo() = default;
    // A copy of the name (at most 32 characters).
    CString GetName() const { return m_name; }

    CString m_name;
    // Identifiers of the database's records, in directory order.
    CJyxArray<uint32_t> m_records;
  };

  class CProperty : public CDbCommon::CProperty {};

  class CRecord : public CDbCommon::CRecord {
   public:
    // Decodes the data of a record object (data[0, size)) into record, which
    // must be empty. true when every property was decoded; on false record
    // may hold the properties decoded before the failure (the caller clears
    // it). Reads nothing outside data. *outOfMemory (may be null) is set
    // when the failure was memory running out.
    static bool Decode(const uint8_t* data, size_t size, CDbCommon::CRecord& record,
                       bool* outOfMemory = nullptr);
  };

  // One object of the image: header fields and a view of its data inside
  // the image (valid while the image is unchanged).
  class CBlock {
   public:
    virtual ~CBlock() = default;
    uint32_t size = 0;
    uint32_t type = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
    const uint8_t* data = nullptr;
  };

  CCeDbVol();
  CCeDbVol(const CCeDbVol&) = delete;
  CCeDbVol& operator=(const CCeDbVol&) = delete;
  // Frees everything, the image included.
  virtual ~CCeDbVol();

  // Clears the derived state, then checks and parses m_image. true when the
  // whole volume was understood; on false the derived state is cleared
  // again (the image stays) and GetFailure says why.
  bool Open();
  // Why the last Open failed; None after one that succeeded. Clear and
  // Reset keep it.
  ECeDbFailure GetFailure() const { return m_failure; }
  // Deletes the databases, empties the objects and maps, base 0; keeps the
  // image.
  void Clear();
  // Clear, then frees the image.
  void Reset();

  // Number of databases found by the last Open (0 when not open).
  int GetDatabaseCount() const { return m_databases.count; }
  // Database i (0 <= i < GetDatabaseCount()), owned by the reader until
  // Clear; null for a position out of range.
  const CDbInfo* GetDatabase(int i) const;
  // Position of the first database whose name equals name ignoring case;
  // -1 when none.
  int FindDatabase(const char16_t* name) const;
  // Empties record, then fills it with the decoded properties of the object
  // with that identifier. false, with record empty, when the identifier is
  // unknown, the object cannot be read or its values cannot be decoded, or
  // when memory ran out; *outOfMemory (may be null) tells the last apart.
  bool ReadRecord(uint32_t identifier, CDbCommon::CRecord& record, bool* outOfMemory = nullptr) const;

  // Base offset of object offsets: kBase while open, else 0.
  uint32_t GetBase() const { return m_base; }
  // Used directory entries of the open volume, in directory order.
  int GetObjectCount() const { return m_objects.count; }
  // Object i of the directory (i must be in range).
  const SOffsetInfo& GetObject(int i) const { return m_objects.data[i]; }

  // The volume file's bytes, written by the owner before Open and left
  // unchanged while the volume is open (objects point into it).
  CJyxBinaryBuffer m_image;
  // The databases in directory order (owned); read directly by clients.
  CJyxArray<CDbInfo*> m_databases;

 private:
  bool ReadDirectory();
  bool ReadDirectoryBlock(const CBlock& block);
  bool AddObject(uint32_t entry, uint32_t position);
  bool ReadDatabases();
  bool AddDatabase(const SOffsetInfo& object);
  bool ReadRecordLists();
  bool AddRecordToList(const SOffsetInfo& object);
  bool ReadBlock(uint64_t position, CBlock& block) const;
  uint32_t TypeAt(uint32_t offset) const;
  void DeleteDatabases();
  // Keeps the first failure of an Open; returns false.
  bool Fail(ECeDbFailure failure);

  ECeDbFailure m_failure = ECeDbFailure::None;
  uint32_t m_base = 0;
  uint64_t m_entriesLeft = 0;
  CJyxArray<SOffsetInfo> m_objects;
  CScalarMap<uint32_t, uint32_t> m_objectById{5};
  CScalarMap<uint32_t, uint32_t> m_objectByStoredId{5};
  CScalarMap<uint32_t, uint32_t> m_databaseById{5};
};
