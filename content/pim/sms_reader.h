#pragma once
// CSmsReader: the text messages and their folder tree from the mail volume
// "cemail.vol", opened by CCeDbVol.
//
// Messages of every account share the databases "pmailFolders" and
// "pmailMsgs"; the reader keeps those of the text-message account, the
// record of "pmailFolders" whose account name is "SMS" (any case). The
// caller runs FindSmsFolderId and, when it gives an account, LoadFolders,
// LinkFolders and LoadMessages with it, in this order.
//
// Folder parent links come from the volume and may form cycles; the tree
// under the "IPM.Root" folder is made a proper tree (every folder at most
// once) by a walk with its own stack, so no volume can make it recurse.
// Numbers are taken only from values of exactly 4 bytes, and the recipient
// block of an outgoing message is read only inside its own size.
//
// Everything runs on one thread; messages and folders live until the next
// clear, and views hold plain pointers to them.

#include <cstdint>

#include "content/db/cedb_volume.h"
#include "content/db/db_common.h"
#include "foundation/array.h"
#include "foundation/map.h"
#include "foundation/string.h"

class CSmsReader {
 public:
  static constexpr const char16_t* kFoldersDatabase = u"pmailFolders";
  static constexpr const char16_t* kMessagesDatabase = u"pmailMsgs";
  static constexpr const char16_t* kSmsAccountName = u"SMS";
  static constexpr const char16_t* kRootFolderName = u"IPM.Root";
  // Name of the folder for messages whose folder is unknown, until the
  // owner sets the translated one (SetRepairedItemsName).
  static constexpr const char16_t* kRepairedItemsDefaultName = u"Repaired Items";
  // Bit of CSmsMsg::m_flags marking a message sent from the device.
  static constexpr uint32_t kSentFromDevice = 0x20;

  class CSmsMsg {
   public:
    CSmsMsg() = default;
    CSmsMsg(const CSmsMsg&) = delete;
    CSmsMsg& operator=(const CSmsMsg&) = delete;
    virtual ~CSmsMsg() = default;

    CString GetText() const { return m_text; }
    CString GetAddress() const { return m_address; }
    // The text with every character below 32 (line breaks, tabs) replaced
    // by a blank; empty when memory runs out.
    CString GetDisplayText() const;
    bool IsOutgoing() const { return (m_flags & kSentFromDevice) != 0; }

    CString m_text;          // text 0x0037001F of the property record
    CString m_address;       // text 0x0C1F001F, or for outgoing messages "name" <address> of the recipient
    uint64_t m_sent = 0;     // FILETIME (UTC) 0x0E060040
    uint64_t m_received = 0; // FILETIME (UTC) 0x30080040
    uint32_t m_flags = 0;    // u32 0x0E070013
  };

  class CSmsFolder {
   public:
    CSmsFolder() = default;
    CSmsFolder(const CSmsFolder&) = delete;
    CSmsFolder& operator=(const CSmsFolder&) = delete;
    virtual ~CSmsFolder() = default;

    CString GetName() const { return m_name; }

    uint32_t m_id = 0;         // the folder's record identifier (0: repaired items)
    uint32_t m_parentId = 0;   // u32 0x0E090013 of the folder record
    bool m_visited = false;    // reached by the walk from the root
    CString m_name;            // text 0x3001001F
    CJyxArray<CSmsMsg*> m_messages;     // not owned
    CJyxArray<CSmsFolder*> m_children;  // not owned
  };

  CSmsReader();
  CSmsReader(const CSmsReader&) = delete;
  CSmsReader& operator=(const CSmsReader&) = delete;
  // Clears messages and folders.
  virtual ~CSmsReader();

  // The identifier of the first record of "pmailFolders" whose first
  // account-name property equals "SMS" ignoring case; 0 when the database
  // or such a record is missing, and 0 with IsOutOfMemory when memory runs
  // out for a record. volume is only read.
  uint32_t FindSmsFolderId(const CCeDbVol& volume);
  // ClearFolders, then one folder per record of "pmailFolders" that belongs
  // to account (records that are damaged are skipped). false when
  // "pmailFolders" is missing, or when memory runs out for a record, a
  // folder, its name or its place in the id map: then no folders are left.
  bool LoadFolders(const CCeDbVol& volume, uint32_t account);
  // Rebuilds the children lists from the parent ids, finds the root
  // ("IPM.Root", any case) and walks the tree from it, cutting every
  // child that was already reached (cycles, a folder that is its own
  // parent). Folders not reachable from the root keep their links and are
  // not part of the tree. False when memory runs out for a child link or
  // the walk's stack; the root is then null. True without a root folder
  // when every link was made.
  bool LinkFolders();
  // ClearMessages (and the folders' message lists), then loads the
  // account's messages of "pmailMsgs" in order and puts each into its
  // folder, or into the repaired-items folder when its folder is unknown.
  // Damaged records are skipped. false when "pmailMsgs" is missing, or
  // when memory runs out for a record, a message, its texts or its place in
  // a folder: then no messages are left.
  bool LoadMessages(const CCeDbVol& volume, uint32_t account);
  // True when the last FindSmsFolderId, LoadFolders, LinkFolders or
  // LoadMessages failed for lack of memory (each clears it when it starts),
  // as opposed to a database or an account that is missing.
  bool IsOutOfMemory() const { return m_outOfMemory; }
  // Records that could not be decoded (damaged) and so were left out: those
  // of "pmailFolders" met by the last LoadFolders (or, before it and when
  // none followed, by FindSmsFolderId), and those of "pmailMsgs" met by the
  // last LoadMessages, with the property records of the account's messages
  // that do not decode. ClearFolders and ClearMessages forget their parts.
  uint32_t GetUnreadableRecordCount() const { return m_unreadableFolders + m_unreadableMessages; }

  // Deletes the messages and empties the array and every folder's list.
  void ClearMessages();
  // Deletes the folders, empties the map, forgets root and repaired items.
  void ClearFolders();
  // true when some folder holds a message or has a name other than
  // "IPM.Root" (any case).
  bool HasFolders() const;
  // The repaired-items folder, made on first use (appended to the folders
  // and, when there is a root, to its children); null only when it or its
  // place among the folders or the root's children cannot be allocated
  // (nothing is made then).
  CSmsFolder* GetRepairedItemsFolder();
  // Name given to the repaired-items folder when it is made (the viewer
  // passes its translated text). An empty name keeps the default.
  void SetRepairedItemsName(const CString& name);

  CSmsFolder* GetRoot() const { return m_root; }
  // The folder of record identifier id; null when none.
  CSmsFolder* FindFolder(uint32_t id) const;

  CJyxArray<CSmsMsg*> m_messages;   // owned, in load order
  CJyxArray<CSmsFolder*> m_folders; // owned, in load order (repaired items last)

 private:
  // *out_of_memory is set when the message, its record or its texts could
  // not be allocated, *unreadable when its property record does not decode.
  CSmsMsg* LoadMessage(const CCeDbVol& volume, const CDbCommon::CRecord& record, uint32_t account,
                       uint32_t* folder_id, bool* out_of_memory, bool* unreadable) const;
  // False when the folder list could not take the message.
  bool PlaceMessage(CSmsMsg* message, uint32_t folder_id);
  // Each marks the reader out of memory and returns false: FailFolders
  // after ClearMessages and ClearFolders, FailLinks after forgetting the
  // root, FailMessages after ClearMessages.
  bool FailFolders();
  bool FailLinks();
  bool FailMessages();
  bool WalkFromRoot();

  CScalarMap<uint32_t, CSmsFolder*> m_folderById{5};
  CSmsFolder* m_root = nullptr;
  CSmsFolder* m_repairedItems = nullptr;
  CString m_repairedItemsName;
  bool m_outOfMemory = false;
  uint32_t m_unreadableFolders = 0;
  uint32_t m_unreadableMessages = 0;
};

// The recipient of an outgoing message from its recipient block: u32 total
// size at 0 (equal to size, at least 32), u32 offset of the display name at
// 20 and of the address at 24, each text running to its first zero unit or
// the end of the block. Writes "name" <address> to out and returns true;
// false (out unchanged) when the block is not valid, the address offset is
// not below the size, or memory runs out.
bool FormatSmsRecipient(const uint8_t* block, uint32_t size, CString& out);
