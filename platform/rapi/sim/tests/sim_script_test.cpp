// The fixture format: words and quotes, values, and the messages of bad
// lines.

#include "platform/rapi/sim/tests/sim_test_util.h"

namespace {

// One line object is parsed into repeatedly, so the checks for empty words and options also show
// that each parse clears what the previous one left.
TEST(SimScriptWordsTest, QuotesCommentsAndOptions) {
  SSimLine line;
  std::string error;
  // Within quotes a doubled quote stands for one quote character, and the backslash is an ordinary
  // character. Unquoted text of the form name=value becomes an option, and the rest of the line
  // after # is dropped.
  ASSERT_TRUE(ParseSimLine("file \"\\Storage Card\\a b.exe\" name=\"say \"\"hi\"\"\" size=10 # comment",
                           &line, &error));
  EXPECT_EQ(line.words, (std::vector<std::string>{"file", "\\Storage Card\\a b.exe"}));
  EXPECT_EQ(line.options.at("name"), "say \"hi\"");
  EXPECT_EQ(line.options.at("size"), "10");
  // The six words are reg, HKLM, Software, a=b, sz and x=y. Registry names and data may thus
  // contain equals signs as long as they are quoted.
  ASSERT_TRUE(ParseSimLine("reg HKLM Software \"a=b\" sz \"x=y\"", &line, &error));
  EXPECT_EQ(line.words.size(), 6u);  // quoted equals signs make no options
  EXPECT_TRUE(line.options.empty());
  ASSERT_TRUE(ParseSimLine("   # only a comment", &line, &error));
  EXPECT_TRUE(line.words.empty());
  EXPECT_FALSE(ParseSimLine("file \"\\open", &line, &error));
  EXPECT_EQ(error, "unclosed quote");
  EXPECT_FALSE(ParseSimLine("file \\a size=1 size=2", &line, &error));
  EXPECT_EQ(error, "option 'size' given twice");
}

// The parsers take the complete text or refuse it, so trailing characters, missing digits and
// wrong separators all fail.
TEST(SimScriptWordsTest, Values) {
  uint64_t n = 0;
  EXPECT_TRUE(ParseSimNumber("0x1F", &n));
  EXPECT_EQ(n, 31u);
  // 4294967296 is 2 to the power of 32, one more than 32 bits hold. The twenty nines in the list
  // below exceed 64 bits and must be refused, not wrapped around.
  EXPECT_TRUE(ParseSimNumber("4294967296", &n));
  EXPECT_EQ(n, 4294967296u);
  for (const char* bad : {"", "0x", "12a", "-1", "99999999999999999999"})
    EXPECT_FALSE(ParseSimNumber(bad, &n)) << bad;
  SJyxGuid guid;
  EXPECT_TRUE(ParseSimGuid("{35440327-1517-4B72-865E-3FFE8E97002F}", &guid));
  EXPECT_EQ(guid.Data1, 0x35440327u);
  EXPECT_EQ(guid.Data3, 0x4B72u);
  // The fourth group, 865E, fills Data4[0] and Data4[1] byte by byte, and the last group continues
  // from Data4[2]. The first three groups are read as whole numbers.
  EXPECT_EQ(guid.Data4[1], 0x5E);
  EXPECT_EQ(guid.Data4[2], 0x3F);
  for (const char* bad : {"35440327-1517-4B72-865E-3FFE8E97002F", "{35440327-1517-4B72-865E-3FFE8E97002G}",
                          "{35440327+1517-4B72-865E-3FFE8E97002F}"}) {
    EXPECT_FALSE(ParseSimGuid(bad, &guid)) << bad;
  }
  uint64_t t = 0;
  // Time counts units of 100 nanoseconds from the start of 1601, so one millisecond is 10000. A
  // plain number is taken as such a count directly.
  EXPECT_TRUE(ParseSimTime("1601-01-01T00:00:00.001", &t));
  EXPECT_EQ(t, 10000u);
  EXPECT_TRUE(ParseSimTime("125911584000000000", &t));
  EXPECT_EQ(t, 125911584000000000u);
  // Refused in turn: a day that February does not have, a space instead of the T, hour 24, and
  // fields without leading zeros.
  for (const char* bad :
       {"2009-02-30T00:00:00", "2009-01-01 00:00:00", "2009-01-01T24:00:00", "2009-1-1T0:0:0"}) {
    EXPECT_FALSE(ParseSimTime(bad, &t)) << bad;
  }
  uint32_t root = 0;
  // Root names have long and short forms but must be in capitals.
  EXPECT_TRUE(ParseSimRoot("HKEY_USERS", &root));
  EXPECT_EQ(root, kSimHkeyUsers);
  EXPECT_FALSE(ParseSimRoot("hklm", &root));
}

using SimScriptTest = SimTest;

// All rows run on the same device, and the message must match in full, including the line number,
// which counts from 1. In the row with \x and \x\y the first line has to take effect before the
// second can fail. A dword of 0x100000000 is one past the 32-bit range, and "abc" is an odd number
// of digits that cannot make whole bytes.
TEST_F(SimScriptTest, BadLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"folder \\ok\nunknown x", "line 2: unknown command 'unknown'"},
      {"file \\a sizes=1", "line 1: unknown option 'sizes'"},
      {"file \\a size=1 text=x", "line 1: give one of size, text and src"},
      {"file \\a size=10 marker=yes", "line 1: a file with the marker needs at least 36 bytes"},
      {"file \\a text=x marker=yes", "line 1: marker needs size"},
      {"file \\a size=999999999999", "line 1: bad value for 'size'"},
      {"file a.txt", "line 1: 'a.txt' is no device path"},
      {"file \\", "line 1: the root folder cannot be given"},
      {"file \\x text=1\nfile \\x\\y text=2", "line 2: the path is in the way or the file is open"},
      {"file \\a src=/no/such/file", "line 1: cannot read the host file"},
      {"device os=5", "line 1: bad value for 'os'"},
      {"device id={1}", "line 1: bad value for 'id'"},
      {"device temp=Temp", "line 1: bad value for 'temp'"},
      {"reg HKXX Software", "line 1: unknown root 'HKXX'"},
      {"reg HKLM Software v dword 0x100000000", "line 1: bad value or type"},
      {"reg HKLM Software v binary abc", "line 1: bad value or type"},
      {"reg HKLM \\Software", "line 1: bad key path"},
      {"program \\p.exe copy", "line 1: program kind is backup or restore"},
      {"program \\p.exe backup outcome=maybe", "line 1: bad value for 'outcome'"},
      {"program \\p.exe backup block=0", "line 1: bad value for 'block'"},
      {"fault sometimes", "line 1: unknown fault 'sometimes'"},
      {"fault read-error path=\\a", "line 1: this fault needs at="},
      {"fault gate gate=g", "line 1: gate needs gate= and block="},
      {"fault disconnect block=0", "line 1: disconnect needs block="},
      {"fault undeletable key=Software", "line 1: undeletable needs key= and value="},
      {"fault delay ms=5 path=relative", "line 1: bad value for 'path'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(RunSimScript(*m_device, c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // A refused file line leaves no file behind.
  auto session = Session();
  // Several rows above name \a with a bad option or size, so one lookup covers all of them.
  EXPECT_EQ(session->CeGetFileAttributes(u"\\a"), kSimInvalidValue);
}

// Runs the example from the readme itself, so changing the example there means changing the
// expectations below as well.
TEST_F(SimScriptTest, TheReadmeExampleDescribesADevice) {
  CJyxFile file;
  ASSERT_TRUE(file.OpenRead(JyxUtf8ToUtf16(QOR_RAPI_README).c_str()));
  std::string text(200000, '\0');
  uint32_t done = 0;
  ASSERT_TRUE(file.Read(text.data(), static_cast<uint32_t>(text.size()), &done));
  // Cuts the buffer to the bytes really read, so the searches do not run over the zeros behind
  // them.
  text.resize(done);
  const size_t section = text.find("## Fixture format");
  const size_t start = text.find("```\n", section);
  const size_t end = text.find("```", start + 4);
  ASSERT_NE(end, std::string::npos);
  // The text between the fences is the fixture; 4 skips the three backticks and the line break of
  // the opening one.
  Fixture(text.substr(start + 4, end - start - 4).c_str());
  SSimFacts facts;
  ASSERT_TRUE(m_device->DeviceInfo(&facts));
  EXPECT_EQ(facts.name, u"Ann's Phone");
  EXPECT_EQ(m_device->Faults().size(), 2u);
  // The example refuses one session. This call uses up that refusal, so it must come before
  // Session(), which needs a working set-up.
  EXPECT_EQ(m_device->CreateSession()->CeRapiInit(), kSimHrFail);  // refuse-session count=1
  auto s = Session();
  EXPECT_EQ(List(*s, u"\\Backups\\*"),
            (std::vector<std::string>{"Backup_20090101.exe", "notes.txt", "..\\x.exe"}));
}

// A program line alone is enough to make its file, with the archive attribute as default. For the
// folder the directory bit is added to the given 0x2, while the file keeps exactly the 0x7 it was
// given.
TEST_F(SimScriptTest, AProgramLineMakesItsFileAndEntriesKeepTheirAttributes) {
  Fixture(
      "program \"\\Program Files\\Qor Backup\\QORBackup.exe\" backup\n"
      "folder \\Hidden attributes=0x2\n"
      "file \\Hidden\\sys.dat size=3 attributes=0x7\n");
  auto s = Session();
  EXPECT_EQ(s->CeGetFileAttributes(u"\\Program Files\\Qor Backup\\QORBackup.exe"), kSimAttrArchive);
  EXPECT_EQ(s->CeGetFileAttributes(u"\\Hidden"), kSimAttrDirectory | kSimAttrHidden);
  EXPECT_EQ(s->CeGetFileAttributes(u"\\Hidden\\sys.dat"), 0x7u);
}

}  // namespace
