#pragma once
// Mail volumes ("cemail.vol") for tests of the text-message reader, written
// with CCeDbBuilder: the databases "pmailFolders" (account and folder
// records), "pmailMsgs" (message records) and "pmailProps" (the messages'
// property records).

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/cedb_builder.h"

namespace testkit {

SCeDbValue SmsText(uint32_t id, const std::u16string& text);  // UTF-16LE with a zero unit
SCeDbValue SmsU32(uint32_t id, uint32_t value);
SCeDbValue SmsTime(uint32_t id, uint64_t filetime);
SCeDbValue SmsBlob(uint32_t id, const std::vector<uint8_t>& bytes);

// A recipient block: u32 size, 16 bytes of zeros, u32 name offset, u32
// address offset, u32 0, then the name and the address as UTF-16LE, each
// with a zero unit.
std::vector<uint8_t> SmsRecipientBlock(const std::u16string& name, const std::u16string& address);

// The fields of a message's property record; flags bit 0x20 marks a message
// sent from the device.
struct SSmsMessage {
  std::u16string text;
  std::u16string address;
  uint64_t sent = 0;
  uint64_t received = 0;
  uint32_t flags = 0;
};

class CSmsVolumeBuilder {
 public:
  CSmsVolumeBuilder();

  // The record identifier of the object with stored id stored and the
  // given top bits of its directory entry.
  static uint32_t IdentifierOf(uint32_t stored, uint32_t top_bits = 0);

  // An account record (name property only). Returns its identifier.
  uint32_t AddAccount(uint32_t stored, const std::u16string& name);
  // A folder record of account; parent 0 leaves the parent property out.
  uint32_t AddFolder(uint32_t stored, uint32_t account, uint32_t parent, const std::u16string& name,
                     uint32_t top_bits = 0);
  // Any record of "pmailFolders" or "pmailMsgs" from its values.
  uint32_t AddFolderRecord(uint32_t stored, const std::vector<SCeDbValue>& values);
  uint32_t AddMessageRecord(uint32_t stored, const std::vector<SCeDbValue>& values, const SCeDbCoding& coding = {});
  // A property record in "pmailProps" and the message record pointing at
  // it: account, folder (0: no folder property) and the recipient block
  // (empty: none). Returns the message record's identifier.
  uint32_t AddMessage(uint32_t stored, uint32_t account, uint32_t folder, const SSmsMessage& message,
                      const std::vector<uint8_t>& recipients = {});
  // A record object of the folder or message database whose values cannot
  // be decoded (coding 3).
  void AddUnreadableFolderRecord(uint32_t stored);
  void AddUnreadableMessageRecord(uint32_t stored);

  std::vector<uint8_t> Build() { return m_builder.Build(); }
  CCeDbBuilder& builder() { return m_builder; }

 private:
  uint32_t AddRecordTo(int db, uint32_t stored, const std::vector<SCeDbValue>& values, const SCeDbCoding& coding,
                       uint32_t top_bits);
  void AddUnreadable(int db, uint32_t stored);

  CCeDbBuilder m_builder;
  int m_folders = 0;
  int m_messages = 0;
  int m_properties = 0;
  uint32_t m_nextPropertyStored = 0x8000;
};

// Stored ids of the standard volume's records (identifiers are 0x30000000
// | stored id unless noted).
struct SSmsStandardIds {
  static constexpr uint32_t kOtherAccount = 0x100;
  static constexpr uint32_t kOtherInbox = 0x101;
  static constexpr uint32_t kSmsAccount = 0x110;
  static constexpr uint32_t kRoot = 0x111;
  static constexpr uint32_t kInbox = 0x112;
  static constexpr uint32_t kOutbox = 0x113;
  static constexpr uint32_t kSent = 0x114;
  static constexpr uint32_t kDeleted = 0x115;
  static constexpr uint32_t kDrafts = 0x116;
  static constexpr uint32_t kArchive = 0x117;  // directory entry top bits 2: identifier 0x32000117
  static constexpr uint32_t kSelf = 0x118;
  static constexpr uint32_t kCycleA = 0x119;
  static constexpr uint32_t kCycleB = 0x11A;
  static constexpr uint32_t kOrphan = 0x11B;
  static constexpr uint32_t kNoAccount = 0x11C;
  static constexpr uint32_t kSecondSms = 0x11D;
};

// The standard volume: an unreadable record first, a second account
// ("ActiveSync") with a folder, the text-message account named "sms" in
// lower case, its standard folders under "IPM.Root" (whose parent is
// "Archive", so the tree has a cycle through the root), a folder that is
// its own parent, two folders that name each other, a folder whose parent
// does not exist, a folder record without account, a later account also
// named "SMS"; and messages: incoming and outgoing with valid and invalid
// recipient blocks, messages of unknown, missing and foreign folders, of
// the other account, without account, without readable property record,
// and an unreadable message record.
std::vector<uint8_t> BuildStandardSmsVolume();

}  // namespace testkit
