/*
 * Builds mail volumes in memory as three linked databases for folders, messages and message
 * properties. Small helpers turn numbers, times and text into little-endian property values;
 * CSmsVolumeBuilder puts them into records and returns each record's identifier, which later
 * records use to name their account, folder or properties. As an identifier can be computed from
 * the stored id, records may also refer to ones added later or to none at all. The standard volume
 * uses this to combine ordinary messages with cycles, dangling references and damaged recipient
 * blocks.
 */
#include "testkit/sms_fixture.h"

namespace testkit {

namespace {

// Stored ids of the three database objects. They are named because AddUnreadable needs them again
// to write a record by hand; records must use other ids.
constexpr uint32_t kFoldersDbStored = 0x10;
constexpr uint32_t kMessagesDbStored = 0x11;
constexpr uint32_t kPropertiesDbStored = 0x12;

void Append32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Goes by the length of the string, so a zero unit inside the text is copied too, and one more
// closes it.
void AppendText(std::vector<uint8_t>& out, const std::u16string& text) {
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

}  // namespace

SCeDbValue SmsText(uint32_t id, const std::u16string& text) {
  SCeDbValue v{id, {}};
  AppendText(v.bytes, text);
  return v;
}

SCeDbValue SmsU32(uint32_t id, uint32_t value) {
  SCeDbValue v{id, {}};
  Append32(v.bytes, value);
  return v;
}

// Low half first, which makes the eight bytes one little-endian 64-bit number.
SCeDbValue SmsTime(uint32_t id, uint64_t filetime) {
  SCeDbValue v{id, {}};
  Append32(v.bytes, uint32_t(filetime));
  Append32(v.bytes, uint32_t(filetime >> 32));
  return v;
}

SCeDbValue SmsBlob(uint32_t id, const std::vector<uint8_t>& bytes) { return SCeDbValue{id, bytes}; }

std::vector<uint8_t> SmsRecipientBlock(const std::u16string& name, const std::u16string& address) {
  std::vector<uint8_t> texts;
  AppendText(texts, name);
  // Offsets count from the start of the block, whose header is 32 bytes. "Anna Berg" takes 9 units
  // and a zero, 20 bytes, so the address is at 52.
  const uint32_t address_at = uint32_t(32 + texts.size());
  AppendText(texts, address);
  std::vector<uint8_t> out;
  out.reserve(32 + texts.size());
  Append32(out, uint32_t(32 + texts.size()));
  // Fills bytes 4 to 19 with zeros, so that the name offset lands at 20 and the address offset at
  // 24. The tests below patch those positions.
  out.resize(20, 0);
  Append32(out, 32);
  Append32(out, address_at);
  Append32(out, 0);
  out.insert(out.end(), texts.begin(), texts.end());
  return out;
}

CSmsVolumeBuilder::CSmsVolumeBuilder() {
  m_folders = m_builder.AddDatabase(u"pmailFolders", kFoldersDbStored);
  m_messages = m_builder.AddDatabase(u"pmailMsgs", kMessagesDbStored);
  m_properties = m_builder.AddDatabase(u"pmailProps", kPropertiesDbStored);
}

uint32_t CSmsVolumeBuilder::IdentifierOf(uint32_t stored, uint32_t top_bits) {
  // Stored id 0x117 with top bits 2 gives 0x32000117. The stored id must fit in 24 bits, or it
  // would run into the top bits.
  return 0x30000000u | ((top_bits & 15) << 24) | stored;
}

uint32_t CSmsVolumeBuilder::AddRecordTo(int db, uint32_t stored, const std::vector<SCeDbValue>& values,
                                        const SCeDbCoding& coding, uint32_t top_bits) {
  const int object = m_builder.AddRecord(db, values, coding, stored);
  // Set before the identifier is read, as the top bits are part of it.
  m_builder.SetEntryTopBits(object, top_bits);
  return m_builder.Identifier(object);
}

uint32_t CSmsVolumeBuilder::AddAccount(uint32_t stored, const std::u16string& name) {
  return AddRecordTo(m_folders, stored, {SmsText(0x8117001F, name)}, {}, 0);
}

uint32_t CSmsVolumeBuilder::AddFolder(uint32_t stored, uint32_t account, uint32_t parent, const std::u16string& name,
                                      uint32_t top_bits) {
  std::vector<SCeDbValue> values = {SmsU32(0x80050013, account)};
  if (parent != 0) values.push_back(SmsU32(0x0E090013, parent));
  values.push_back(SmsText(0x3001001F, name));
  // Folder records are stored chunk-compressed, as the device often does.
  return AddRecordTo(m_folders, stored, values, SCeDbCoding{ECeDbCoding::kCompressed}, top_bits);
}

uint32_t CSmsVolumeBuilder::AddFolderRecord(uint32_t stored, const std::vector<SCeDbValue>& values) {
  return AddRecordTo(m_folders, stored, values, {}, 0);
}

uint32_t CSmsVolumeBuilder::AddMessageRecord(uint32_t stored, const std::vector<SCeDbValue>& values,
                                             const SCeDbCoding& coding) {
  return AddRecordTo(m_messages, stored, values, coding, 0);
}

uint32_t CSmsVolumeBuilder::AddMessage(uint32_t stored, uint32_t account, uint32_t folder,
                                       const SSmsMessage& message, const std::vector<uint8_t>& recipients) {
  // Each message takes the next property id, starting at 0x8000, so callers should keep their own
  // stored ids below that.
  const uint32_t properties_stored = m_nextPropertyStored++;
  const std::vector<SCeDbValue> properties = {
      SmsText(0x0037001F, message.text), SmsText(0x0C1F001F, message.address), SmsTime(0x0E060040, message.sent),
      SmsTime(0x30080040, message.received), SmsU32(0x0E070013, message.flags)};
  // Property records in split-text coding, message records stored.
  const uint32_t properties_id =
      AddRecordTo(m_properties, properties_stored, properties,
                  SCeDbCoding{ECeDbCoding::kSplitText, ECeDbPart::kCompressed, ECeDbPart::kRaw}, 0);
  std::vector<SCeDbValue> values = {SmsU32(0x80110013, account)};
  if (folder != 0) values.push_back(SmsU32(0x0E090013, folder));
  values.push_back(SmsU32(0x80060013, properties_id));
  if (!recipients.empty()) values.push_back(SmsBlob(0x800E0041, recipients));
  return AddMessageRecord(stored, values);
}

void CSmsVolumeBuilder::AddUnreadable(int db, uint32_t stored) {
  // Any database other than the folders is taken for the messages.
  const uint32_t db_stored = db == m_folders ? kFoldersDbStored : kMessagesDbStored;
  const std::vector<uint8_t> coded = {1, 2, 3, 4};
  // Goes round AddRecord and adds the object by hand, as the record is to claim coding 3 with four
  // bytes that do not decode.
  m_builder.AddObject(0x80000000, CCeDbBuilder::RecordData(db_stored, {0x0037001F}, 4, ECeDbCoding(3), coded),
                      stored);
}

void CSmsVolumeBuilder::AddUnreadableFolderRecord(uint32_t stored) { AddUnreadable(m_folders, stored); }
void CSmsVolumeBuilder::AddUnreadableMessageRecord(uint32_t stored) { AddUnreadable(m_messages, stored); }

namespace {

// Several parents are named before their records exist, which works because identifiers are
// computed. The order matters to tests: the unreadable record stands first, and the second account
// named "SMS" comes after the one in lower case.
void AddStandardFolders(CSmsVolumeBuilder& b) {
  using S = SSmsStandardIds;
  auto id = [](uint32_t stored) { return CSmsVolumeBuilder::IdentifierOf(stored); };
  const uint32_t archive = CSmsVolumeBuilder::IdentifierOf(S::kArchive, 2);
  b.AddUnreadableFolderRecord(0x0FF);
  const uint32_t other = b.AddAccount(S::kOtherAccount, u"ActiveSync");
  b.AddFolder(S::kOtherInbox, other, 0, u"Inbox");
  const uint32_t sms = b.AddAccount(S::kSmsAccount, u"sms");
  b.AddFolder(S::kRoot, sms, archive, u"IPM.Root");
  b.AddFolder(S::kInbox, sms, id(S::kRoot), u"Inbox");
  b.AddFolder(S::kOutbox, sms, id(S::kRoot), u"Outbox");
  b.AddFolder(S::kSent, sms, id(S::kRoot), u"Sent Items");
  b.AddFolder(S::kDeleted, sms, id(S::kRoot), u"Deleted Items");
  b.AddFolder(S::kDrafts, sms, id(S::kRoot), u"Drafts");
  // Closes the loop: the root's parent is Archive, Archive's is Inbox, and Inbox's is the root.
  b.AddFolder(S::kArchive, sms, id(S::kInbox), u"Archive", 2);
  b.AddFolder(S::kSelf, sms, id(S::kSelf), u"Self");
  b.AddFolder(S::kCycleA, sms, id(S::kCycleB), u"Cycle A");
  b.AddFolder(S::kCycleB, sms, id(S::kCycleA), u"Cycle B");
  b.AddFolder(S::kOrphan, sms, id(0xFFF0), u"Orphan");
  // Written from raw values because AddFolder would always add the account property.
  b.AddFolderRecord(S::kNoAccount, {SmsU32(0x0E090013, id(S::kRoot)), SmsText(0x3001001F, u"No account")});
  b.AddAccount(S::kSecondSms, u"SMS");
}

// Copies a block and overwrites four bytes at the given offset: 0 is the size, 20 the name offset,
// 24 the address offset. The block must reach at least to at + 4.
std::vector<uint8_t> Block(const std::vector<uint8_t>& good, size_t at, uint32_t value) {
  std::vector<uint8_t> out = good;
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(value >> (8 * i));
  return out;
}

void AddStandardMessages(CSmsVolumeBuilder& b) {
  using S = SSmsStandardIds;
  auto id = [](uint32_t stored) { return CSmsVolumeBuilder::IdentifierOf(stored); };
  const uint32_t sms = id(S::kSmsAccount);
  const uint64_t t1 = 133529115000000000ull;
  const uint64_t t2 = 133529117700000000ull;
  const std::vector<uint8_t> anna = SmsRecipientBlock(u"Anna Berg", u"+49171555");
  // The address runs to the end of an odd-sized block without a zero unit.
  std::vector<uint8_t> open_end = SmsRecipientBlock(u"Ben", u"");
  // Removes the zero unit of the empty address, leaving 40 bytes. Five characters and a stray 'x'
  // bring the block to 51, so the text ends at the block's end with half a unit left over.
  open_end.resize(open_end.size() - 2);
  for (char16_t c : std::u16string(u"+4989")) {
    open_end.push_back(uint8_t(c));
    open_end.push_back(0);
  }
  open_end.push_back('x');
  // The size field still held the old length and has to match, or the block would test a wrong
  // size instead.
  open_end = Block(open_end, 0, uint32_t(open_end.size()));
  b.AddMessage(0x200, sms, id(S::kInbox), {u"Hello\r\nWorld", u"+4930111", t1, t2, 0x1});
  b.AddMessage(0x201, sms, id(S::kSent), {u"On my way", u"+49000", t1, 0, 0x21}, anna);
  // Claims 74 bytes where the block has 72.
  b.AddMessage(0x202, sms, id(S::kSent), {u"Size differs", u"+49000", t1, 0, 0x21},
               Block(anna, 0, uint32_t(anna.size() + 2)));
  // The address offset is 72, exactly the block's length and so just past its last byte.
  b.AddMessage(0x203, sms, id(S::kOutbox), {u"Address offset out", u"+49000", 0, 0, 0x20},
               Block(anna, 24, uint32_t(anna.size())));
  // Cut to 28 bytes, less than the 32-byte header, but with a size field that agrees.
  b.AddMessage(0x204, sms, id(S::kSent), {u"Short block", u"+49000", t1, 0, 0x20},
               Block(std::vector<uint8_t>(anna.begin(), anna.begin() + 28), 0, 28));
  b.AddMessage(0x205, sms, id(S::kSent), {u"Open end", u"+49000", t1, 0, 0x20}, open_end);
  b.AddMessage(0x206, sms, id(S::kInbox), {u"Incoming with block", u"+4930111", t1, t2, 0}, anna);
  b.AddMessage(0x207, sms, id(0xFFF1), {u"Unknown folder", u"+4930111", t1, t2, 0});
  b.AddMessage(0x208, sms, 0, {u"No folder", u"+4930111", t1, t2, 0});
  b.AddMessage(0x209, sms, id(S::kOtherInbox), {u"Foreign folder", u"+4930111", t1, t2, 0});
  b.AddMessage(0x20A, id(S::kOtherAccount), id(S::kOtherInbox), {u"Other account", u"a@b", t1, t2, 0});
  // No record has the stored id 0x7777, so the reference to the properties leads nowhere.
  b.AddMessageRecord(0x20B, {SmsU32(0x80110013, sms), SmsU32(0x0E090013, id(S::kInbox)),
                             SmsU32(0x80060013, id(0x7777))});
  // Has no account, while its properties are readable: 0x8000 is the property record of the first
  // message above.
  b.AddMessageRecord(0x20C, {SmsU32(0x0E090013, id(S::kInbox)), SmsU32(0x80060013, id(0x8000))});
  // The explicit length 7 keeps the zero and the text after it, which a plain literal would lose.
  b.AddMessage(0x20D, sms, CSmsVolumeBuilder::IdentifierOf(S::kArchive, 2),
               {std::u16string(u"Hi\0junk", 7), u"+4930222", t1, t2, 0});
  b.AddMessage(0x20E, sms, id(S::kSelf), {u"In self", u"+4930333", t1, t2, 0});
  b.AddMessage(0x20F, sms, id(S::kCycleA), {u"In cycle", u"+4930444", t1, t2, 0});
  b.AddUnreadableMessageRecord(0x210);
  b.AddMessage(0x211, sms, id(S::kInbox), {u"Name offset out", u"+4930555", t1, t2, 0x20},
               Block(anna, 20, uint32_t(anna.size())));
}

}  // namespace

std::vector<uint8_t> BuildStandardSmsVolume() {
  CSmsVolumeBuilder b;
  AddStandardFolders(b);
  AddStandardMessages(b);
  return b.Build();
}

}  // namespace testkit
