// The backup of tools/viewer.

#include "testkit/showcase_backup.h"

#include <string>

#include "testkit/archive_writer.h"
#include "testkit/backup_builder.h"
#include "testkit/pim_fixture.h"
#include "testkit/sms_fixture.h"

namespace testkit {

namespace {

// FILETIMEs (UTC) of a few days in June 2009.
constexpr uint64_t kMinute = 600000000ull;
// A FILETIME counts units of 100 ns, so kMinute is 60 seconds times 10000000. The messages, calls
// and appointments are placed by adding or subtracting minutes from these days, so moving one
// constant shifts each entry derived from it. The backup time lies after the last message and the
// last call; keep it so, or the phone would hold messages from after its own backup.
constexpr uint64_t kBackupTime = 128893057200000000ull;  // 2009-06-12 18:42
constexpr uint64_t kJune9 = 128890416000000000ull;       // 2009-06-09 17:20
constexpr uint64_t kJune10 = 128890953000000000ull;      // 2009-06-10 08:15
constexpr uint64_t kJune11 = 128891953800000000ull;      // 2009-06-11 12:03
// 19:30 UTC: 702000000000 units, or 70200 seconds, past midnight of 2009-06-11.
constexpr uint64_t kJune11Evening = 128892222000000000ull;
constexpr uint64_t kJune12 = 128892670800000000ull;      // 2009-06-12 07:58
constexpr uint64_t kJune12Noon = 128892855000000000ull;  // 2009-06-12 13:05
constexpr uint64_t kJune15 = 128895300000000000ull;      // 2009-06-15 09:00
constexpr uint64_t kJune20 = 128899296000000000ull;      // 2009-06-20 00:00

std::vector<uint8_t> Text(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Takes 32 bits but writes the low 16, low byte first; higher bits are dropped without notice.
void Le16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Le32(std::vector<uint8_t>& out, uint32_t v) {
  Le16(out, v & 0xFFFF);
  Le16(out, v >> 16);
}

// A small 24-bit BMP picture: a sky over a meadow, with a sun.
std::vector<uint8_t> Picture(int width, int height, uint8_t sunShift) {
  // BMP rows are padded to a multiple of 4 bytes. A width of 5 has 15 bytes of pixels and a row of
  // 16; the widths used here, 64 and 48, give 192 and 144 and need no padding.
  const uint32_t row = uint32_t(width * 3 + 3) & ~3u;
  std::vector<uint8_t> bmp = {'B', 'M'};
  // File size: 14 bytes of file header, 40 of info header, then the pixels. For 64 x 48 that is 54
  // + 192 * 48 = 9270. It has to agree with what the loops below append.
  Le32(bmp, 54 + row * uint32_t(height));
  Le32(bmp, 0);
  // Offset of the pixels, right behind the two headers, as a 24-bit picture has no palette.
  Le32(bmp, 54);
  Le32(bmp, 40);
  Le32(bmp, uint32_t(width));
  Le32(bmp, uint32_t(height));
  Le16(bmp, 1);
  Le16(bmp, 24);
  // The remaining 24 bytes of the 40-byte info header. The first zero among them means
  // uncompressed pixels.
  for (int i = 0; i < 6; ++i) Le32(bmp, 0);
  for (int y = 0; y < height; ++y) {  // bottom row first
    for (int x = 0; x < width; ++x) {
      // The sun's centre is three quarters up and, without a shift, three quarters to the right.
      // sunShift moves it left: at width 48 with a shift of 12 the centre is x = 24, at 64 with no
      // shift it is x = 48.
      const int dx = x - width * 3 / 4 + sunShift, dy = y - height * 3 / 4;
      uint8_t b, g, r;
      // Compares squares to avoid a root. The radius is a sixth of the height: for height 48 the
      // limit is 2304 / 36 = 64, so a radius of 8.
      if (dx * dx + dy * dy < height * height / 36) {
        b = 40, g = 210, r = 250;
      } else if (y < height / 3) {
        // The bottom third is meadow, with a slight stripe from x % 7. The green value grows by 2
        // a row and fits a byte at the heights used here; it would wrap from row 58 on.
        b = uint8_t(30 + x % 7), g = uint8_t(140 + y * 2), r = 50;
      } else {
        b = uint8_t(255 - y), g = uint8_t(170 + y / 2), r = 110;
      }
      // BMP stores a pixel as blue, green, red.
      bmp.push_back(b);
      bmp.push_back(g);
      bmp.push_back(r);
    }
    for (uint32_t pad = uint32_t(width * 3); pad < row; ++pad) bmp.push_back(0);
  }
  return bmp;
}

// Writes the folders of stream 3 one after another, each between BeginDirectory and EndDirectory.
// Folders are not nested in the calls: a parent names its child with AddSubdirectory, and the
// child's content follows in a block of its own under the full path. A new subfolder therefore
// needs both, with the same spelling.
void AddDocuments(CBackupBuilder& b) {
  b.BeginDirectory(3, u"\\My Documents");
  b.AddFile(3, u"Shopping list.txt", Text("Milk\r\nBread\r\nCoffee beans\r\nTomatoes\r\nBatteries (AA)\r\n"));
  b.AddFile(3, u"Packing for Lisbon.txt",
            Text("Passport\r\nCharger and travel adapter\r\nSunglasses\r\nGuide book\r\nHotel booking: "
                 "Rua das Flores 12, check-in 15:00\r\n"));
  b.AddSubdirectory(3, u"My Pictures");
  b.AddSubdirectory(3, u"Business");
  b.AddSubdirectory(3, u"Personal");
  b.AddSubdirectory(3, u"Templates");
  b.EndDirectory(3);
  b.BeginDirectory(3, u"\\My Documents\\My Pictures");
  // Beach.bmp and Garden.bmp differ in size and in the place of the sun, so the two can be told
  // apart when shown.
  b.AddFile(3, u"Beach.bmp", Picture(64, 48, 0));
  b.AddFile(3, u"Garden.bmp", Picture(48, 36, 12));
  b.EndDirectory(3);
  b.BeginDirectory(3, u"\\My Documents\\Business");
  b.AddFile(3, u"Meeting notes 2009-06-11.txt",
            Text("Quarterly review with Tom and Sarah\r\n- Budget approved for the new office printers\r\n"
                 "- Sarah sends the revised schedule by Friday\r\n- Next review: 15 June, 9:00, room 2\r\n"));
  b.AddFile(3, u"Expenses June.csv", Text("Date;What;Amount\r\n2009-06-03;Taxi to airport;38.50\r\n"
                                          "2009-06-04;Hotel (2 nights);212.00\r\n2009-06-05;Dinner with "
                                          "client;64.20\r\n"));
  b.EndDirectory(3);
  b.BeginDirectory(3, u"\\My Documents\\Personal");
  b.AddFile(3, u"Recipe - lemon cake.txt",
            Text("200 g butter, 200 g sugar, 4 eggs, 200 g flour, 1 lemon (zest and juice).\r\n"
                 "Bake 50 minutes at 175 C.\r\n"));
  b.EndDirectory(3);
  b.BeginDirectory(3, u"\\My Documents\\Templates");
  b.AddFile(3, u"Memo.txt", Text("To:\r\nFrom:\r\nDate:\r\nSubject:\r\n\r\n"));
  b.EndDirectory(3);
  b.BeginDirectory(3, u"\\Windows");
  // 4096 equal bytes as filler. The ring tone in AddRegistry refers to this file by name, so
  // rename both together.
  b.AddFile(3, u"Alarm1.wav", std::vector<uint8_t>(4096, 0x80));
  b.AddSubdirectory(3, u"Start Menu");
  b.EndDirectory(3);
  b.BeginDirectory(3, u"\\Windows\\Start Menu");
  b.AddFile(3, u"Notes.lnk", Text("22#\"\\Windows\\notes.exe\""));
  b.EndDirectory(3);
}

// Text as a registry value holds it: UTF-16LE with a closing zero unit that counts as part of the
// data. "ar" becomes 61 00 72 00 00 00, six bytes.
std::vector<uint8_t> Utf16(const std::u16string& text) {
  std::vector<uint8_t> out;
  for (char16_t c : text) Le16(out, c);
  Le16(out, 0);
  return out;
}

std::vector<uint8_t> Dword(uint32_t value) {
  std::vector<uint8_t> out;
  Le32(out, value);
  return out;
}

// Fills stream 5. The number after each value name is the registry type, and the bytes must suit
// it: the text types take Utf16, type 4 (REG_DWORD) takes the four bytes of Dword.
void AddRegistry(CBackupBuilder& b) {
  constexpr uint32_t kCurrentUser = 0x80000001u, kLocalMachine = 0x80000002u;
  b.AddRegistryKey(5, kCurrentUser, u"ControlPanel\\Owner", u"",
                   {{u"Name", 1, Utf16(u"Anna Berg")}, {u"Telephone", 1, Utf16(u"+44 7700 900123")},
                    {u"E-mail", 1, Utf16(u"anna.berg@example.com")}});
  // Type 2 is REG_EXPAND_SZ, so %WINDIR% is stored as written and left for the reader to expand.
  b.AddRegistryKey(5, kCurrentUser, u"ControlPanel\\Sounds\\RingTone0", u"",
                   {{u"Sound", 2, Utf16(u"%WINDIR%\\Alarm1.wav")}, {u"Script", 1, Utf16(u"ar")}});
  b.AddRegistryKey(5, kLocalMachine, u"Software\\Microsoft\\Today", u"",
                   {{u"Skin", 1, Utf16(u"\\Windows\\stwater_240_240.tsk")}, {u"Date", 4, Dword(1)}});
  b.AddRegistryKey(5, kLocalMachine, u"Ident", u"",
                   {{u"Name", 1, Utf16(u"AnnasPhone")}, {u"Desc", 1, Utf16(u"Pocket PC")},
                    {u"OrigName", 7, Utf16(u"PocketPC")}});
}

// Builds the mail volume in the order account, folders, messages, because later records carry the
// identifiers of earlier ones. The stored ids are kept in separate ranges: 0x100 to 0x106 for
// account and folders, 0x200 and up for messages, while the builder numbers its property records
// from 0x8000.
std::vector<uint8_t> MessageVolume() {
  CSmsVolumeBuilder b;
  auto id = [](uint32_t stored) { return CSmsVolumeBuilder::IdentifierOf(stored); };
  const uint32_t sms = b.AddAccount(0x100, u"SMS");
  b.AddFolder(0x101, sms, 0, u"IPM.Root");
  // The identifier follows from the stored id alone, here 0x30000101, so it can be worked out
  // instead of kept from AddFolder. The root itself was added with parent 0 and so has no parent
  // property.
  const uint32_t root = id(0x101);
  const uint32_t inbox = b.AddFolder(0x102, sms, root, u"Inbox");
  b.AddFolder(0x103, sms, root, u"Outbox");
  const uint32_t sent = b.AddFolder(0x104, sms, root, u"Sent Items");
  const uint32_t deleted = b.AddFolder(0x105, sms, root, u"Deleted Items");
  const uint32_t drafts = b.AddFolder(0x106, sms, root, u"Drafts");
  // kSent is bit 0x20, which marks a message sent from the device, together with the read bit 0x1.
  constexpr uint32_t kRead = 0x1, kSent = 0x21;
  // The fields are text, address, time sent, time received and flags. Incoming messages arrive one
  // minute after they were sent; this one was sent at 08:15 and received at 08:16.
  b.AddMessage(0x200, sms, inbox,
               {u"Running 10 minutes late, order me a coffee please!", u"+44 7700 900456", kJune10, kJune10 + kMinute,
                kRead});
  b.AddMessage(0x201, sms, inbox,
               {u"Your parcel will be delivered tomorrow between 9:00 and 13:00.", u"DeliverCo", kJune11,
                kJune11 + kMinute, kRead});
  // Flags 0: without the read bit the message counts as unread.
  b.AddMessage(0x202, sms, inbox,
               {u"Happy birthday! Dinner on Saturday at ours? Tom says hi.", u"+44 7700 900789", kJune12,
                kJune12 + kMinute, 0});
  b.AddMessage(0x203, sms, inbox,
               {u"Flight TP1357 to Lisbon is on time. Boarding at gate 22 from 17:40.", u"+351 21 000 0000",
                kJune12Noon, kJune12Noon + kMinute, 0});
  // An outgoing message leaves the address empty and the time received 0; the other party stands
  // in the recipient block instead. At 08:17 it answers message 0x200, received a minute before
  // from the same number.
  b.AddMessage(0x204, sms, sent, {u"Sure, see you at the cafe at 8:30.", u"", kJune10 + 2 * kMinute, 0, kSent},
               SmsRecipientBlock(u"Tom Wilson", u"+44 7700 900456"));
  b.AddMessage(0x205, sms, sent,
               {u"Thank you! Saturday is perfect, I'll bring the lemon cake.", u"", kJune12 + 20 * kMinute, 0, kSent},
               SmsRecipientBlock(u"Sarah Miller", u"+44 7700 900789"));
  b.AddMessage(0x206, sms, deleted,
               {u"Your code for the car park is 4711.", u"CityParking", kJune9, kJune9 + kMinute, kRead});
  // A draft was never sent, so it has no address, no times and no flags.
  b.AddMessage(0x207, sms, drafts, {u"Don't forget the passports and the charger", u"", 0, 0, 0});
  return b.Build();
}

std::vector<uint8_t> DateValue(uint64_t filetime) {
  return PimU64(filetime);
}

// The columns are declared once for the table, and each record then brings just the cells it has.
// A cell's id must be one of the declared ids.
SPimTable Contacts() {
  SPimTable t{u"Contacts Database", 0, {}, {}, {}};
  for (uint32_t id : {0x0080001Fu, 0x0082001Fu, 0x0084001Fu, 0x008A001Fu, 0x0090001Fu, 0x0096001Fu, 0x0097001Fu,
                      0x0099001Fu, 0x00C1001Fu, 0x00C2001Fu})
    t.columns.push_back({id, kEdbText});
  t.columns.push_back({0x00F00040, kEdbRaw8});
  struct SPerson {
    const char16_t* fileAs;
    const char16_t* first;
    const char16_t* last;
    const char16_t* company;
    const char16_t* mail;
    const char16_t* mobile;
    const char16_t* work;
    const char16_t* home;
    uint64_t birthday;
  };
  // An empty string or a birthday of 0 means the person lacks that field. Tom's birthday is the
  // FILETIME of 1995-07-13, midnight UTC. His mobile number and Sarah's return in the messages,
  // calls and speed dials, so change them everywhere.
  const SPerson people[] = {
      {u"Wilson, Tom", u"Tom", u"Wilson", u"Harbour Design Ltd", u"tom.wilson@example.com", u"+44 7700 900456",
       u"+44 20 7946 0321", u"", 124500672000000000ull},
      {u"Miller, Sarah", u"Sarah", u"Miller", u"", u"sarah.m@example.net", u"+44 7700 900789", u"",
       u"+44 161 496 0754", 0},
      {u"Costa, Joao", u"Joao", u"Costa", u"Lisboa Tours", u"joao@example.pt", u"+351 912 345 678",
       u"+351 21 000 1234", u"", 0},
      {u"Dentist (Dr. Patel)", u"", u"", u"Smile Dental Practice", u"", u"", u"+44 20 7946 0999", u"", 0},
  };
  for (const SPerson& p : people) {
    std::vector<SPimCell> r = {{0x0080001F, PimText(p.fileAs)}};
    // Tests the first character: for an empty string it is the closing zero, and the cell is left
    // out instead of stored as empty text. The dentist ends up with three cells: the file-as name,
    // the company and the work number. The pointers must not be null.
    if (*p.first) r.push_back({0x0082001F, PimText(p.first)});
    if (*p.last) r.push_back({0x0084001F, PimText(p.last)});
    if (*p.company) r.push_back({0x008A001F, PimText(p.company)});
    if (*p.mail) r.push_back({0x0090001F, PimText(p.mail)});
    if (*p.mobile) r.push_back({0x0096001F, PimText(p.mobile)});
    if (*p.work) r.push_back({0x0097001F, PimText(p.work)});
    if (*p.home) r.push_back({0x0099001F, PimText(p.home)});
    if (p.birthday) r.push_back({0x00F00040, DateValue(p.birthday)});
    t.records.push_back(r);
  }
  return t;
}

SPimTable Calendar() {
  SPimTable t{u"Appointments Database", 0, {}, {}, {}};
  t.columns = {{0x10000066, kEdbU32}, {0x0020001F, kEdbText}, {0x0041001F, kEdbText}, {0x10420040, kEdbRaw8},
               {0x10430040, kEdbRaw8}, {0x10400013, kEdbU32}, {0x0044000B, kEdbBit},  {0x0022000B, kEdbBit},
               {0x0028000B, kEdbU32},  {0x00460013, kEdbU32}};
  // The end is worked out from start and length, so the three cells cannot disagree: 09:00 and 90
  // minutes give an end of 10:30. The product is 64 bits wide because kMinute is.
  auto add = [&t](uint32_t id, const char16_t* subject, const char16_t* where, uint64_t start, uint32_t minutes,
                  bool allDay, uint32_t remind) {
    std::vector<SPimCell> r = {{0x10000066, PimU32(id)},
                               {0x0020001F, PimText(subject)},
                               {0x0041001F, PimText(where)},
                               {0x10420040, DateValue(start)},
                               {0x10430040, DateValue(start + minutes * kMinute)},
                               {0x10400013, PimU32(minutes)},
                               {0x0044000B, {uint8_t(allDay ? 1 : 0)}}};
    // remind is in minutes, and 0 means no reminder: both cells, the bit and the minutes, are then
    // absent.
    if (remind) {
      r.push_back({0x0022000B, {1}});
      r.push_back({0x00460013, PimU32(remind)});
    }
    t.records.push_back(r);
  };
  add(0x40012001, u"Quarterly review", u"Room 2", kJune15, 90, false, 15);
  // 19:30 less 150 minutes is 17:00.
  add(0x40012002, u"Dentist", u"Smile Dental Practice", kJune11Evening - 150 * kMinute, 30, false, 60);
  // 13:05 plus 300 minutes is 18:05, which fits the boarding time of 17:40 in message 0x203.
  add(0x40012003, u"Flight to Lisbon (TP1357)", u"Heathrow Terminal 2", kJune12Noon + 300 * kMinute, 165, false,
      120);
  // 1140 minutes after midnight is 19:00.
  add(0x40012004, u"Sarah's birthday dinner", u"Sarah's place", kJune20 + 1140 * kMinute, 180, false, 0);
  // An all-day entry should start at midnight. Taking 785 minutes (13 h 5 min) from 13:05 gives
  // 00:00 on 12 June, and 1440 more give 00:00 on 13 June; the length is four whole days.
  add(0x40012005, u"Holiday in Lisbon", u"Lisbon", kJune12Noon - 785 * kMinute + 1440 * kMinute, 4 * 1440, true, 0);
  return t;
}

SPimTable Tasks() {
  SPimTable t{u"Tasks Database", 0, {}, {}, {}};
  t.columns = {{0x0020001F, kEdbText}, {0x00600013, kEdbU32}, {0x00630040, kEdbRaw8}, {0x1065000B, kEdbBit}};
  // Optional cells are left out, not written as 0: two of the four tasks have a date, and the
  // first alone has the bit 0x1065000B.
  t.records = {
      {{0x0020001F, PimText(u"Book airport parking")}, {0x00600013, PimU32(2)}, {0x1065000B, {1}}},
      {{0x0020001F, PimText(u"Send expenses to accounts")},
       {0x00600013, PimU32(1)},
       {0x00630040, DateValue(kJune15)}},
      {{0x0020001F, PimText(u"Buy a present for Sarah")}, {0x00600013, PimU32(2)}, {0x00630040, DateValue(kJune20)}},
      {{0x0020001F, PimText(u"Renew the car insurance")}, {0x00600013, PimU32(0)}},
  };
  return t;
}

SPimTable Calls() {
  SPimTable t{u"clog.db", 0, {}, {}, {}};
  t.columns = {{0x10000066, kEdbU32}, {0x0006001F, kEdbText}, {0x0007001F, kEdbText},
               {0x00020040, kEdbRaw8}, {0x00030040, kEdbRaw8}, {0x00040003, kEdbU32}};
  // Takes the length in seconds and stores the end time, one second being 10000000 units. The last
  // call starts at 08:13 and ends 612 seconds later, at 08:23:12. With 0 seconds, as in the third
  // call, start and end are equal.
  auto add = [&t](uint32_t id, const char16_t* number, const char16_t* name, uint64_t start, uint64_t seconds,
                  uint32_t flags) {
    t.records.push_back({{0x10000066, PimU32(id)},
                         {0x0006001F, PimText(number)},
                         {0x0007001F, PimText(name)},
                         {0x00020040, DateValue(start)},
                         {0x00030040, DateValue(start + seconds * 10000000ull)},
                         {0x00040003, PimU32(flags)}});
  };
  add(0x40011001, u"+44 7700 900456", u"Tom Wilson", kJune10 - 30 * kMinute, 184, 1);
  add(0x40011002, u"+44 20 7946 0999", u"Dentist (Dr. Patel)", kJune11 - 60 * kMinute, 95, 2);
  add(0x40011003, u"+44 7700 900789", u"Sarah Miller", kJune12 + 5 * kMinute, 0, 0);
  add(0x40011004, u"+44 7700 900789", u"Sarah Miller", kJune12 + 15 * kMinute, 612, 1);
  return t;
}

SPimTable SpeedDials() {
  SPimTable t{u"speed.db", 0, {{0x0007001F, kEdbText}, {0x0009001F, kEdbText}, {0x00020002, kEdbU16}}, {}, {}};
  // The names and numbers repeat those of Contacts(), apart from the voicemail, which has no
  // contact. The last cell is a 16-bit number that differs in each entry.
  t.records = {
      {{0x0007001F, PimText(u"Voicemail")}, {0x0009001F, PimText(u"+44 7700 900000")}, {0x00020002, PimU16(1)}},
      {{0x0007001F, PimText(u"Tom Wilson")}, {0x0009001F, PimText(u"+44 7700 900456")}, {0x00020002, PimU16(2)}},
      {{0x0007001F, PimText(u"Sarah Miller")}, {0x0009001F, PimText(u"+44 7700 900789")}, {0x00020002, PimU16(3)}},
  };
  return t;
}

}  // namespace

// Collects the content in the backup builder first, then hands it with the device data to the
// archive writer, whose Build() gives the bytes of the file.
std::vector<uint8_t> BuildShowcaseBackup() {
  CBackupBuilder b;
  // These are the streams that receive content below: 2 the mail volume, 3 the PIM volume and the
  // documents, 5 the registry. Content for another stream would need its number here to be
  // compressed the same way.
  for (uint32_t stream : {2u, 3u, 5u}) {
    SStreamOptions storage;
    storage.compression = ECompression::Zlib;
    b.SetStreamOptions(stream, storage);
  }
  // The database volumes are finished byte arrays by this point and go in as whole files.
  b.AddVolumeFile(2, u"\\cemail.vol", MessageVolume());
  b.AddVolumeFile(3, u"\\pim.vol", BuildPimVolume({SpeedDials(), Contacts(), Tasks(), Calls(), Calendar()}));
  AddDocuments(b);
  AddRegistry(b);
  CArchiveWriter writer;
  SMetainformation meta;
  meta.device.deviceName = u"AnnasPhone";
  meta.device.platform = u"PocketPC";
  meta.device.platformInfo = u"Windows Mobile 6.1 Professional";
  // Windows Mobile 6.1 is built on Windows CE 5.2, hence a version that differs from the name
  // above.
  meta.device.osMajor = 5;
  meta.device.osMinor = 2;
  meta.device.osBuild = 19202;
  meta.backupTime = kBackupTime;
  // Belongs with SetComment below: the flag announces the comment, so set or drop both together.
  meta.contentFlags[17] = true;  // the comment flag
  b.AddTo(writer, meta);
  writer.SetComment(u"Weekly backup before the trip to Lisbon.");
  return writer.Build().bytes;
}

}  // namespace testkit
