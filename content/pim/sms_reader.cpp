#include "content/pim/sms_reader.h"

#include <new>

#include "content/db/db_maps.h"
#include "foundation/endian.h"

namespace {

constexpr uint32_t kAccountName = 0x8117001F;
constexpr uint32_t kFolderAccount = 0x80050013;
constexpr uint32_t kParentFolder = 0x0E090013;
constexpr uint32_t kFolderName = 0x3001001F;
constexpr uint32_t kMessageAccount = 0x80110013;
constexpr uint32_t kMessageProperties = 0x80060013;
constexpr uint32_t kRecipientBlock = 0x800E0041;
constexpr uint32_t kText = 0x0037001F;
constexpr uint32_t kAddress = 0x0C1F001F;
constexpr uint32_t kSent = 0x0E060040;
constexpr uint32_t kReceived = 0x30080040;
constexpr uint32_t kFlags = 0x0E070013;

constexpr uint32_t kRecipientHeader = 32;

// u32 of a value of exactly 4 bytes; false for a value of any other size,
// which counts as absent.
bool ReadU32(const CDbCommon::CProperty* p, uint32_t* out) {
  if (!p || p->value.size != 4 || !p->value.data) return false;
  *out = ReadLe32(p->value.data);
  return true;
}

uint32_t U32Of(const CDbCommon::CRecord& record, uint32_t id) {
  uint32_t value = 0;
  return ReadU32(record.FindProperty(id), &value) ? value : 0;
}

// out = the text of property id ("" when absent); false when the text
// could not be copied for lack of memory.
bool TextOf(const CDbCommon::CRecord& record, uint32_t id, CString& out) {
  const CDbCommon::CProperty* p = record.FindProperty(id);
  out.Empty();
  return !p || p->GetString(out);
}

uint64_t TimeOf(const CDbCommon::CRecord& record, uint32_t id) {
  const CDbCommon::CProperty* p = record.FindProperty(id);
  return p ? p->GetFileTime() : 0;
}

// text = UTF-16 of block[offset, size) up to its first zero unit; only
// whole units inside the block are read. False when memory runs out.
bool BlockText(const uint8_t* block, uint32_t size, uint32_t offset, CString& text) {
  uint32_t units = 0;
  while (uint64_t(offset) + 2 * (uint64_t(units) + 1) <= size && ReadLe16(block + offset + 2 * units) != 0) ++units;
  text.Empty();
  if (units == 0) return true;
  char16_t* out = text.GetBuffer(int(units));
  if (!out) return false;
  for (uint32_t i = 0; i < units; ++i) out[i] = char16_t(ReadLe16(block + offset + 2 * i));
  text.ReleaseBuffer(int(units));
  return true;
}

enum class ERecipient { Formatted, Invalid, OutOfMemory };

// FormatSmsRecipient, telling an invalid block from memory running out.
ERecipient FormatRecipient(const uint8_t* block, uint32_t size, CString& out) {
  if (!block || size < kRecipientHeader || ReadLe32(block) != size) return ERecipient::Invalid;
  const uint32_t name_at = ReadLe32(block + 20);
  const uint32_t address_at = ReadLe32(block + 24);
  if (name_at >= size || address_at >= size) return ERecipient::Invalid;
  CString name;
  CString address;
  CString text;
  if (!BlockText(block, size, name_at, name) || !BlockText(block, size, address_at, address) ||
      !text.Format(u"\"%s\" <%s>", name.GetString(), address.GetString()))
    return ERecipient::OutOfMemory;
  out = text;
  return ERecipient::Formatted;
}

template <class T>
void DeleteAll(CJyxArray<T*>& items) {
  for (int i = 0; i < items.count; ++i) delete items.data[i];
  items.RemoveAll();
}

}  // namespace

bool FormatSmsRecipient(const uint8_t* block, uint32_t size, CString& out) {
  return FormatRecipient(block, size, out) == ERecipient::Formatted;
}

CString CSmsReader::CSmsMsg::GetDisplayText() const {
  CString text = m_text;
  const int n = text.GetLength();
  if (n == 0) return text;
  char16_t* units = text.GetBuffer(n);
  if (!units) return CString();
  for (int i = 0; i < n; ++i)
    if (units[i] < 32) units[i] = u' ';
  text.ReleaseBuffer(n);
  return text;
}

CSmsReader::CSmsReader() : m_repairedItemsName(kRepairedItemsDefaultName) {}

CSmsReader::~CSmsReader() {
  ClearMessages();
  ClearFolders();
}

uint32_t CSmsReader::FindSmsFolderId(const CCeDbVol& volume) {
  m_outOfMemory = false;
  m_unreadableFolders = 0;
  const CCeDbVol::CDbInfo* db = volume.GetDatabase(volume.FindDatabase(kFoldersDatabase));
  if (!db) return 0;
  CCeDbVol::CRecord record;
  for (int i = 0; i < db->m_records.count; ++i) {
    const uint32_t id = db->m_records.data[i];
    bool out_of_memory = false;
    if (id == 0) continue;
    // A record or a name passed over for lack of memory may be the
    // account's: the messages would look absent.
    CString name;
    if (!volume.ReadRecord(id, record, &out_of_memory)) {
      if (!out_of_memory) {
        ++m_unreadableFolders;
        continue;
      }
      m_outOfMemory = true;
      return 0;
    }
    if (!TextOf(record, kAccountName, name)) {
      m_outOfMemory = true;
      return 0;
    }
    if (name.CompareNoCase(kSmsAccountName) == 0) return id;
  }
  return 0;
}

bool CSmsReader::LoadFolders(const CCeDbVol& volume, uint32_t account) {
  ClearFolders();
  m_outOfMemory = false;
  // The walk below meets every record FindSmsFolderId met.
  m_unreadableFolders = 0;
  const CCeDbVol::CDbInfo* db = volume.GetDatabase(volume.FindDatabase(kFoldersDatabase));
  if (!db) return false;
  CCeDbVol::CRecord record;
  for (int i = 0; i < db->m_records.count; ++i) {
    const uint32_t id = db->m_records.data[i];
    bool out_of_memory = false;
    if (id == 0 || id == account) continue;
    if (!volume.ReadRecord(id, record, &out_of_memory)) {
      if (out_of_memory) return FailFolders();
      ++m_unreadableFolders;
      continue;
    }
    uint32_t owner = 0;
    if (!ReadU32(record.FindProperty(kFolderAccount), &owner) || owner != account) continue;
    // A folder left out, or one the map cannot find, would send its
    // messages to the repaired items: memory failures fail the load.
    CSmsFolder* folder = new (std::nothrow) CSmsFolder();
    if (!folder) return FailFolders();
    folder->m_id = id;
    folder->m_parentId = U32Of(record, kParentFolder);
    if (!TextOf(record, kFolderName, folder->m_name) || m_folders.Add(folder) < 0) {
      delete folder;
      return FailFolders();
    }
    if (!m_folderById.SetValue(id, folder)) return FailFolders();
  }
  return true;
}

bool CSmsReader::FailFolders() {
  ClearMessages();
  ClearFolders();
  m_outOfMemory = true;
  return false;
}

bool CSmsReader::FailMessages() {
  ClearMessages();
  m_outOfMemory = true;
  return false;
}

bool CSmsReader::LinkFolders() {
  for (int i = 0; i < m_folders.count; ++i) m_folders.data[i]->m_children.RemoveAll();
  m_root = nullptr;
  m_outOfMemory = false;
  bool linked = true;
  for (int i = 0; i < m_folders.count; ++i) {
    CSmsFolder* folder = m_folders.data[i];
    folder->m_visited = false;
    CSmsFolder* parent = folder->m_parentId != 0 ? FindFolder(folder->m_parentId) : nullptr;
    if (parent && parent->m_children.Add(folder) < 0) linked = false;
  }
  CSmsFolder* root = nullptr;
  for (int i = 0; i < m_folders.count && !root; ++i)
    if (m_folders.data[i]->m_name.CompareNoCase(kRootFolderName) == 0) root = m_folders.data[i];
  // A folder missing from its parent's list would be lost from the tree
  // (and, without a root, from the folders shown beside it).
  if (!linked) return FailLinks();
  if (!root) return true;
  m_root = root;
  if (!WalkFromRoot()) return FailLinks();
  // A repaired-items folder made before the links were rebuilt hangs under
  // the root again.
  if (!m_repairedItems) return true;
  if (m_root->m_children.Add(m_repairedItems) < 0) return FailLinks();
  m_repairedItems->m_visited = true;
  return true;
}

bool CSmsReader::FailLinks() {
  m_root = nullptr;
  m_outOfMemory = true;
  return false;
}

// Depth first from m_root, children in order: a child that was already
// reached is removed from its parent's list (the next child moves into its
// place), so every folder appears at most once under the root. The stack
// holds at most one frame per folder, since a folder is pushed only on its
// first visit.
bool CSmsReader::WalkFromRoot() {
  struct SFrame {
    CSmsFolder* folder;
    int next;
  };
  CJyxArray<SFrame> stack;
  if (!stack.SetSize(m_folders.count + 1)) return false;
  int depth = 0;
  m_root->m_visited = true;
  stack.data[depth++] = SFrame{m_root, 0};
  while (depth > 0) {
    SFrame& frame = stack.data[depth - 1];
    CJyxArray<CSmsFolder*>& children = frame.folder->m_children;
    if (frame.next >= children.count) {
      --depth;
      continue;
    }
    CSmsFolder* child = children.data[frame.next];
    if (child->m_visited) {
      children.RemoveAt(frame.next);
      continue;
    }
    ++frame.next;
    child->m_visited = true;
    if (depth >= stack.count) return false;
    stack.data[depth++] = SFrame{child, 0};
  }
  return true;
}

bool CSmsReader::LoadMessages(const CCeDbVol& volume, uint32_t account) {
  ClearMessages();
  m_outOfMemory = false;
  const CCeDbVol::CDbInfo* db = volume.GetDatabase(volume.FindDatabase(kMessagesDatabase));
  if (!db) return false;
  CCeDbVol::CRecord record;
  for (int i = 0; i < db->m_records.count; ++i) {
    const uint32_t id = db->m_records.data[i];
    bool out_of_memory = false;
    if (id == 0) continue;
    if (!volume.ReadRecord(id, record, &out_of_memory)) {
      if (out_of_memory) return FailMessages();
      ++m_unreadableMessages;
      continue;
    }
    uint32_t folder_id = 0;
    bool unreadable = false;
    CSmsMsg* message = LoadMessage(volume, record, account, &folder_id, &out_of_memory, &unreadable);
    if (unreadable) ++m_unreadableMessages;
    // A message that cannot be made, kept or placed would be missing from
    // its folder while the load looked complete.
    if (out_of_memory) return FailMessages();
    if (!message) continue;
    if (m_messages.Add(message) < 0) {
      delete message;
      return FailMessages();
    }
    if (!PlaceMessage(message, folder_id)) return FailMessages();
  }
  return true;
}

// The message of one record of "pmailMsgs" when it belongs to account and
// its property record reads; null otherwise. *folder_id gets its folder.
CSmsReader::CSmsMsg* CSmsReader::LoadMessage(const CCeDbVol& volume, const CDbCommon::CRecord& record,
                                             uint32_t account, uint32_t* folder_id, bool* out_of_memory,
                                             bool* unreadable) const {
  uint32_t owner = 0;
  if (!ReadU32(record.FindProperty(kMessageAccount), &owner) || owner != account) return nullptr;
  *folder_id = U32Of(record, kParentFolder);
  uint32_t properties_id = 0;
  if (!ReadU32(record.FindProperty(kMessageProperties), &properties_id)) return nullptr;
  CCeDbVol::CRecord properties;
  if (!volume.ReadRecord(properties_id, properties, out_of_memory)) {
    *unreadable = !*out_of_memory;
    return nullptr;
  }
  CSmsMsg* message = new (std::nothrow) CSmsMsg();
  if (!message || !TextOf(properties, kText, message->m_text) ||
      !TextOf(properties, kAddress, message->m_address)) {
    delete message;
    *out_of_memory = true;
    return nullptr;
  }
  message->m_sent = TimeOf(properties, kSent);
  message->m_received = TimeOf(properties, kReceived);
  message->m_flags = U32Of(properties, kFlags);
  if (message->IsOutgoing()) {
    const CDbCommon::CProperty* block = record.FindProperty(kRecipientBlock);
    if (block && FormatRecipient(block->value.data, block->value.size, message->m_address) ==
                     ERecipient::OutOfMemory) {
      delete message;
      *out_of_memory = true;
      return nullptr;
    }
  }
  return message;
}

bool CSmsReader::PlaceMessage(CSmsMsg* message, uint32_t folder_id) {
  CSmsFolder* folder = folder_id != 0 ? FindFolder(folder_id) : nullptr;
  if (!folder) folder = GetRepairedItemsFolder();
  return folder && folder->m_messages.Add(message) >= 0;
}

void CSmsReader::ClearMessages() {
  m_unreadableMessages = 0;
  // Folders only point at the messages; their lists go with them.
  for (int i = 0; i < m_folders.count; ++i) m_folders.data[i]->m_messages.RemoveAll();
  DeleteAll(m_messages);
}

void CSmsReader::ClearFolders() {
  m_unreadableFolders = 0;
  DeleteAll(m_folders);
  ResetDbMap(m_folderById);
  m_root = nullptr;
  m_repairedItems = nullptr;
}

bool CSmsReader::HasFolders() const {
  for (int i = 0; i < m_folders.count; ++i) {
    const CSmsFolder* folder = m_folders.data[i];
    if (folder->m_messages.count > 0 || folder->m_name.CompareNoCase(kRootFolderName) != 0) return true;
  }
  return false;
}

CSmsReader::CSmsFolder* CSmsReader::GetRepairedItemsFolder() {
  if (m_repairedItems) return m_repairedItems;
  CSmsFolder* folder = new (std::nothrow) CSmsFolder();
  if (!folder) return nullptr;
  folder->m_name = m_repairedItemsName;
  if (m_folders.Add(folder) < 0) {
    delete folder;
    return nullptr;
  }
  // A folder left out of the root's children would hold messages the tree
  // never shows: without the link there is no folder.
  if (m_root && m_root->m_children.Add(folder) < 0) {
    m_folders.RemoveAt(m_folders.count - 1);
    delete folder;
    return nullptr;
  }
  if (m_root) folder->m_visited = m_root->m_visited;
  m_repairedItems = folder;
  return folder;
}

void CSmsReader::SetRepairedItemsName(const CString& name) {
  m_repairedItemsName = name.IsEmpty() ? CString(kRepairedItemsDefaultName) : name;
}

CSmsReader::CSmsFolder* CSmsReader::FindFolder(uint32_t id) const {
  CSmsFolder* folder = nullptr;
  return m_folderById.LookupValue(id, folder) ? folder : nullptr;
}
