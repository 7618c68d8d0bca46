// The document's open results for backups of every kind the viewer meets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "testkit/archive_writer.h"
#include "testkit/cedb_builder.h"
#include "testkit/sample_backup.h"
#include "viewer/document_core.h"
#include "viewer/export_commands.h"
#include "viewer/password_wipe.h"
#include "viewer/tests/viewer_test_util.h"

namespace {

using testkit::BuildSampleBackup;
using testkit::SSampleBackupOptions;
using viewer_test::CTempFolder;
using viewer_test::WriteFileBytes;

// Answers from a script; records how often a wrong password was reported.
class CScriptedPasswords : public IPasswordSource {
 public:
  explicit CScriptedPasswords(std::vector<std::u16string> answers) : answers_(std::move(answers)) {}
  // Counts the question before it looks for an answer, so a cancelled question is included in
  // asked. When the script has run out it returns false, which stands for the user's cancel.
  bool AskPassword(CString& password) override {
    ++asked;
    if (next_ >= answers_.size()) return false;
    password = answers_[next_++].c_str();
    return true;
  }
  void OnWrongPassword() override { ++wrong; }
  int asked = 0;
  int wrong = 0;

 private:
  std::vector<std::u16string> answers_;
  size_t next_ = 0;
};

// Gives each test a closed document and a temporary folder of its own. The usual course is Write,
// then OpenArchive, which checks the file and asks for the password, then RunJob with the load
// job, which fills the item index, the registry tree and the volumes.
class DocumentCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    viewer_test::UseViewerStrings();
    ASSERT_TRUE(folder.ok());
  }
  void TearDown() override { viewer_test::ForgetViewerStrings(); }

  // The document lets go of its file first: Windows refuses to rewrite a
  // file that is open for reading.
  CString Write(const std::u16string& name, const std::vector<uint8_t>& bytes) {
    doc.Close();
    const std::u16string path = folder.Sub(name);
    // An ASSERT cannot be used here: it returns without a value, and this function returns a
    // CString. A failed write is reported, and the test then goes on.
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return CString(path.c_str());
  }

  // Declared before doc because members are destroyed in reverse order: the document goes first,
  // while the folder that holds its file is still there.
  CTempFolder folder;
  CFileInfoCore doc;
};

std::vector<uint8_t> TextBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

struct SRefusedCase {
  const char* name;
  std::vector<uint8_t> bytes;
  uint32_t message;
};

TEST_F(DocumentCoreTest, RefusedFilesNameTheirMessageAndLeaveTheDocumentClosed) {
  std::vector<uint8_t> good = BuildSampleBackup({});
  std::vector<uint8_t> noMarker = good;
  // Flips one bit close to the end of the file, within the trailer's marker. Without the marker
  // the file does not count as a backup at all.
  noMarker[noMarker.size() - 5] ^= 0x01;
  std::vector<uint8_t> badTable = good;
  badTable[4] ^= 0xFF;  // the container's header right after the version
  // The trailer's first field is the archive's base offset.
  const size_t trailer = good.size() - 44;
  std::vector<uint8_t> basePastEnd = good;
  // The offset is little-endian, so its fourth byte is the highest: 0x7F there gives at least
  // 0x7F000000.
  basePastEnd[trailer + 3] = 0x7F;  // about 2 GiB into a file of a few KB
  std::vector<uint8_t> baseAtEnd = good;
  // Writes the file's own size as the offset, lowest byte first. This is the first offset with no
  // byte behind it, the edge next to the case above.
  for (int i = 0; i < 4; ++i) baseAtEnd[trailer + i] = uint8_t(good.size() >> (8 * i));
  // The message depends on how far the check gets: without a readable trailer and marker the file
  // is not a backup; with them, a bad header or base offset makes it a corrupted one.
  const SRefusedCase cases[] = {
      {"plain text", TextBytes("Just a letter, nothing to see here; no trailer at its end at all, really."),
       IDS_NOT_A_BACKUP},
      {"shorter than a trailer", TextBytes("short"), IDS_NOT_A_BACKUP},
      {"empty", {}, IDS_NOT_A_BACKUP},
      {"marker flipped", noMarker, IDS_NOT_A_BACKUP},
      {"header damaged", badTable, IDS_FILE_CORRUPTED},
      {"base past the end", basePastEnd, IDS_FILE_CORRUPTED},
      {"base at the end", baseAtEnd, IDS_FILE_CORRUPTED},
  };
  for (const SRefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptedPasswords passwords({});
    const SDocumentResult result = doc.OpenArchive(Write(u"refused.bin", c.bytes), &passwords);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messageId, c.message);
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_EQ(doc.fileSize, 0u);
    // The refusal has to come before any question for a password.
    EXPECT_EQ(passwords.asked, 0);
  }
}

TEST_F(DocumentCoreTest, MissingFileCannotBeOpened) {
  // The result carries the message; no password source is needed, as there is no file to ask
  // about.
  const SDocumentResult result = doc.OpenArchive(CString(folder.Sub(u"absent.qorbkp").c_str()), nullptr);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.messageId, uint32_t(IDS_UNABLE_TO_OPEN));
  EXPECT_FALSE(doc.IsOpen());
}

TEST_F(DocumentCoreTest, PlainBackupOpensAndLoadsItsIndex) {
  const std::vector<uint8_t> bytes = BuildSampleBackup({});
  const SDocumentResult result = doc.OpenArchive(Write(u"plain.qorbkp", bytes), nullptr);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(doc.fileSize, bytes.size());
  // Opening alone does not load the index; the tree below is there only after this job.
  ASSERT_TRUE(doc.RunJob(CFileInfoCore::MakeLoadJob()));
  EXPECT_EQ(doc.GetErrorTextId(), 0u);
  ASSERT_NE(doc.items.GetFilesRoot(), nullptr);
  EXPECT_NE(doc.items.FindFilesFolder(u"\\My Documents\\Photos"), nullptr);
  EXPECT_NE(doc.items.FindRegistryFolder(u"\\REG:\\HKEY_LOCAL_MACHINE\\Software\\Velmora"), nullptr);
  EXPECT_TRUE(doc.GetComment().IsEmpty());
}

struct SRegistryCase {
  const char* name;
  bool itemIndex;
};

// Returns an empty text when the file cannot be opened, so the searches for expected text in the
// caller then fail.
std::string ReadFileText(const std::u16string& path) {
  CJyxFile file;
  std::string bytes;
  if (!file.OpenRead(path.c_str())) return bytes;
  char buffer[4096];
  uint32_t done = 0;
  while (file.Read(buffer, sizeof(buffer), &done) && done > 0) bytes.append(buffer, done);
  // The export is UTF-16LE; the ASCII of it is enough to look at.
  std::string ascii;
  // Starts at 2 to skip the byte order mark, then takes the low byte of each unit whose high byte
  // is 0; other units are dropped.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    if (bytes[i + 1] == 0) ascii += bytes[i];
  return ascii;
}

TEST_F(DocumentCoreTest, RegistryTreeIsBuiltAndExportedWithOrWithoutTheIndex) {
  // The same key and value must be found whether the registry is read at the positions in the item
  // index or, without an index, by walking the streams.
  const SRegistryCase cases[] = {{"item positions", true}, {"walking the streams", false}};
  for (const SRegistryCase& c : cases) {
    SCOPED_TRACE(c.name);
    SSampleBackupOptions options;
    options.itemIndex = c.itemIndex;
    ASSERT_TRUE(doc.OpenArchive(Write(u"registry.qorbkp", BuildSampleBackup(options)), nullptr).ok);
    ASSERT_TRUE(doc.RunJob(CFileInfoCore::MakeLoadJob()));
    const CRegTree::CNode* key =
        doc.registryTree.GetRoot().FindPath(CString(u"HKEY_LOCAL_MACHINE\\Software\\Velmora"));
    ASSERT_NE(key, nullptr);
    EXPECT_NE(key->FindValue(CString(u"Counter")), nullptr);
    const std::u16string target = folder.Sub(u"hklm.reg");
    const CString file(target.c_str());
    // Only the branch of the named key is exported, so the other root key must not appear in the
    // text below.
    ASSERT_TRUE(doc.RunJob(CFileInfoCore::MakeExportRegistryJob(CString(u"HKEY_LOCAL_MACHINE"), file)));
    const std::string text = ReadFileText(target);
    EXPECT_NE(text.find("Windows Registry Editor Version 5.00"), std::string::npos);
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Velmora]"), std::string::npos);
    EXPECT_EQ(text.find("HKEY_CURRENT_USER"), std::string::npos);
    // A key that is not in the tree fails the job and sets an error text, but the document stays
    // usable.
    EXPECT_FALSE(doc.RunJob(CFileInfoCore::MakeExportRegistryJob(CString(u"HKEY_LOCAL_MACHINE\\Nowhere"), file)));
    EXPECT_EQ(doc.GetErrorTextId(), uint32_t(IDS_EXTRACT_ERRORS));
    doc.Close();
    // Close has to empty the registry tree too, or the next case could find the key of this one.
    EXPECT_EQ(doc.registryTree.GetRoot().FindPath(CString(u"HKEY_LOCAL_MACHINE")), nullptr);
  }
}

TEST_F(DocumentCoreTest, ExtractJobWritesTheOrderedFiles) {
  ASSERT_TRUE(doc.OpenArchive(Write(u"extract.qorbkp", BuildSampleBackup({})), nullptr).ok);
  ASSERT_TRUE(doc.RunJob(CFileInfoCore::MakeLoadJob()));
  CUnpacker::SExtractFileInfo order;
  // A folder as source puts its contents straight under the target: notes.txt lands in out itself,
  // without a "My Documents" level. Files from elsewhere in the backup must not be written.
  order.source = u"\\My Documents";
  const std::u16string target = folder.Sub(u"out");
  order.target = target.c_str();
  CUnpacker::CExtractOrders orders;
  ASSERT_GE(orders.Add(order), 0);
  ASSERT_TRUE(doc.RunJob(CFileInfoCore::MakeExtractJob(orders)));
  EXPECT_TRUE(JyxFileExists((target + u"\\notes.txt").c_str()));
  EXPECT_TRUE(JyxFileExists((target + u"\\Photos\\trip.jpg").c_str()));
  EXPECT_FALSE(JyxFileExists((target + u"\\startup.ini").c_str()));
}

// The export commands run as document jobs: the command's writer with the
// document's stop event, its failure text when it fails, none when stopped.
TEST_F(DocumentCoreTest, ExportJobWritesTheItemsAndNamesItsFailure) {
  // The export list holds pointers to these messages, so they have to outlive every job run below.
  // Their equal texts make the file names collide.
  CSmsReader::CSmsMsg messages[3];
  SExportItems items;
  for (CSmsReader::CSmsMsg& m : messages) {
    m.m_text = u"Same text";
    m.m_address = u"+4917012345";
    ASSERT_GE(items.messages.Add(&m), 0);
  }
  const SExportCommand* command = FindExportCommand(ID_EXPORT_SMS_EMLS);
  ASSERT_NE(command, nullptr);
  const std::u16string out = folder.Sub(u"out");
  ASSERT_TRUE(JyxCreateFolderPath(out.c_str()));
  ASSERT_TRUE(doc.RunJob(CFileInfoCore::MakeExportJob(*command, items, CString(out.c_str()))));
  EXPECT_EQ(doc.GetErrorTextId(), 0u);
  // The name comes from the message text; the first file gets it plain, and the later ones get (1)
  // and (2) instead of overwriting it.
  for (const char16_t* name : {u"\\Same text.eml", u"\\Same text (1).eml", u"\\Same text (2).eml"})
    EXPECT_TRUE(JyxFileExists((out + name).c_str()));
  // The export does not create its target folder: a missing one fails the job with the command's
  // own error text.
  EXPECT_FALSE(doc.RunJob(CFileInfoCore::MakeExportJob(*command, items, CString(folder.Sub(u"missing").c_str()))));
  EXPECT_EQ(doc.GetErrorTextId(), uint32_t(IDS_EXPORT_SMS_ERRORS));
  // Stopped before its first message: nothing written, nothing to tell.
  const std::u16string stopped = folder.Sub(u"stopped");
  ASSERT_TRUE(JyxCreateFolderPath(stopped.c_str()));
  doc.RequestStop();
  EXPECT_FALSE(doc.RunJob(CFileInfoCore::MakeExportJob(*command, items, CString(stopped.c_str()))));
  // A stop is no error. The 0 also shows that the text left by the failed export above is gone.
  EXPECT_EQ(doc.GetErrorTextId(), 0u);
  EXPECT_FALSE(JyxFileExists((stopped + u"\\Same text.eml").c_str()));
  doc.ResetStop();
}

TEST_F(DocumentCoreTest, DamagedStreamFailsTheLoadAsCorrupted) {
  std::vector<uint8_t> bytes = BuildSampleBackup({});
  // A byte inside the first stream's data, past the 8-byte container header:
  // the stream CRC no longer matches.
  bytes[40] ^= 0x5A;
  const SDocumentResult result = doc.OpenArchive(Write(u"damaged.qorbkp", bytes), nullptr);
  // Opening still succeeds, as the stream data is not checked there; the load job finds the damage
  // and closes the document again.
  ASSERT_TRUE(result.ok);
  EXPECT_FALSE(doc.RunJob(CFileInfoCore::MakeLoadJob()));
  EXPECT_EQ(doc.GetErrorTextId(), uint32_t(IDS_FILE_CORRUPTED));
  EXPECT_FALSE(doc.IsOpen());
}

TEST_F(DocumentCoreTest, CommentIsReadFromItsStream) {
  SSampleBackupOptions options;
  options.comment = u"Before the trip";
  ASSERT_TRUE(doc.OpenArchive(Write(u"comment.qorbkp", BuildSampleBackup(options)), nullptr).ok);
  EXPECT_TRUE(doc.metainformation.HasContent(CONTENT_COMMENT));
  // The comment can be read right after the open, without a load job.
  EXPECT_EQ(std::u16string(doc.GetComment().GetString()), u"Before the trip");
}

// The scripted answers, with the expected result and how often the user is asked and told of a
// wrong password.
struct SPasswordCase {
  const char* name;
  std::vector<std::u16string> answers;
  bool ok;
  int asked;
  int wrong;
};

TEST_F(DocumentCoreTest, PasswordLoopAsksUntilTheDigestMatchesOrTheUserCancels) {
  SSampleBackupOptions options;
  options.password = u"s3cret";
  // Written once before the loop: each case opens the same file, and the path stays valid because
  // only the document is closed in between.
  const CString path = Write(u"encrypted.qorbkp", BuildSampleBackup(options));
  // The password is case-sensitive, so S3CRET counts as wrong. An empty answer ends the loop like
  // a cancel and is not reported as wrong.
  const SPasswordCase cases[] = {
      {"right at once", {u"s3cret"}, true, 1, 0},
      {"wrong twice, then right", {u"guess", u"S3CRET", u"s3cret"}, true, 3, 2},
      {"cancelled", {}, false, 1, 0},
      {"wrong, then cancelled", {u"guess"}, false, 2, 1},
      {"empty counts as cancel", {u""}, false, 1, 0},
  };
  for (const SPasswordCase& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptedPasswords passwords(c.answers);
    const SDocumentResult result = doc.OpenArchive(path, &passwords);
    EXPECT_EQ(result.ok, c.ok);
    // Holds for the failed cases too: after a cancel there is nothing to tell the user.
    EXPECT_EQ(result.messageId, 0u);
    EXPECT_EQ(passwords.asked, c.asked);
    EXPECT_EQ(passwords.wrong, c.wrong);
    EXPECT_EQ(doc.IsOpen(), c.ok);
    if (!c.ok) continue;
    // The storage keeps the accepted password after the open, and Close has to drop it, as the
    // last check of the loop shows.
    EXPECT_EQ(std::u16string(doc.storage.GetPassword().GetString()), u"s3cret");
    ASSERT_TRUE(doc.RunJob(CFileInfoCore::MakeLoadJob()));
    EXPECT_NE(doc.items.FindFilesFolder(u"\\Windows"), nullptr);
    doc.Close();
    EXPECT_TRUE(doc.storage.GetPassword().IsEmpty());
  }
}

TEST_F(DocumentCoreTest, NoItemIndexGivesTheBareRoots) {
  SSampleBackupOptions options;
  options.itemIndex = false;
  ASSERT_TRUE(doc.OpenArchive(Write(u"noindex.qorbkp", BuildSampleBackup(options)), nullptr).ok);
  EXPECT_FALSE(doc.metainformation.HasContent(CONTENT_ITEM_INDEX));
  ASSERT_TRUE(doc.RunJob(CFileInfoCore::MakeLoadJob()));
  ASSERT_NE(doc.items.GetFilesRoot(), nullptr);
  // Without an index the files root exists but is empty, while the registry root still has its
  // folder for HKEY_LOCAL_MACHINE.
  EXPECT_EQ(doc.items.GetFilesRoot()->GetFirstChild(), nullptr);
  ASSERT_NE(doc.items.GetRegistryRoot(), nullptr);
  EXPECT_NE(doc.items.FindRegistryFolder(u"\\REG:\\HKEY_LOCAL_MACHINE"), nullptr);
}

// One database and nothing else, so a loaded volume has a count of 1 and "Messages" at index 0.
std::vector<uint8_t> SmallCemailVolume() {
  testkit::CCeDbBuilder builder;
  builder.AddDatabase(u"Messages", 1);
  return builder.Build();
}

struct SOsCase {
  uint32_t osMajor;
  bool volumeLoaded;
};

TEST_F(DocumentCoreTest, DatabaseVolumesLoadOnlyFromDevicesOfVersionFiveOn) {
  // The edge lies between 4 and 5: version 4 skips the volume though the backup contains one, and
  // the item index loads in each case.
  const SOsCase cases[] = {{4, false}, {5, true}, {6, true}};
  for (const SOsCase& c : cases) {
    SCOPED_TRACE(c.osMajor);
    SSampleBackupOptions options;
    options.osMajor = c.osMajor;
    options.cemailVolume = SmallCemailVolume();
    ASSERT_TRUE(doc.OpenArchive(Write(u"os.qorbkp", BuildSampleBackup(options)), nullptr).ok);
    ASSERT_TRUE(doc.RunJob(CFileInfoCore::MakeLoadJob()));
    EXPECT_NE(doc.items.FindFilesFolder(u"\\My Documents"), nullptr);
    // Comparing the two truth values checks both directions: the database must be there when
    // expected and absent when not.
    EXPECT_EQ(doc.cedbVolume.GetDatabaseCount() == 1, c.volumeLoaded);
    EXPECT_EQ(doc.cedbVolume.FindDatabase(u"Messages") == 0, c.volumeLoaded);
  }
}

TEST_F(DocumentCoreTest, UnreadableVolumeStillOpensTheBackup) {
  SSampleBackupOptions options;
  // The archive around these bytes is intact, so its check passes and only the volume's own reader
  // refuses them. That does not fail the load job, unlike a damaged stream.
  options.cemailVolume = TextBytes("not a database volume");
  ASSERT_TRUE(doc.OpenArchive(Write(u"badvol.qorbkp", BuildSampleBackup(options)), nullptr).ok);
  ASSERT_TRUE(doc.RunJob(CFileInfoCore::MakeLoadJob()));
  EXPECT_EQ(doc.cedbVolume.GetDatabaseCount(), 0);
  // Nothing of the refused volume may stay behind, neither databases nor its bytes.
  EXPECT_EQ(doc.cedbVolume.m_image.size, 0u);
  EXPECT_TRUE(doc.IsOpen());
}

TEST_F(DocumentCoreTest, StopRequestedBeforeTheLoadClosesSilently) {
  ASSERT_TRUE(doc.OpenArchive(Write(u"stop.qorbkp", BuildSampleBackup({})), nullptr).ok);
  // The request is made before the job starts and must survive until it does: RunJob does not
  // clear it, only ResetStop does.
  doc.RequestStop();
  EXPECT_TRUE(doc.IsStopRequested());
  EXPECT_FALSE(doc.RunJob(CFileInfoCore::MakeLoadJob()));
  // Zero tells a stop from a failure; the document is closed in both cases.
  EXPECT_EQ(doc.GetErrorTextId(), 0u);
  EXPECT_FALSE(doc.IsOpen());
  doc.ResetStop();
  EXPECT_FALSE(doc.IsStopRequested());
}

// Asks for a stop at the first piece the CRC check reports and counts every
// piece reported.
void StopAtFirstVerifiedPiece(CFileInfoCore* document, uint32_t, void* context) {
  // Counting goes on after the request, so a check that ignored the stop would give more than 1.
  if (++*static_cast<int*>(context) == 1) document->RequestStop();
}

TEST_F(DocumentCoreTest, StopDuringTheCrcCheckEndsItAtThePieceItCameIn) {
  ASSERT_TRUE(doc.OpenArchive(Write(u"verify.qorbkp", BuildSampleBackup({})), nullptr).ok);
  // With a single piece in the archive, the count of 1 below would prove nothing.
  ASSERT_GT(doc.storage.GetStreamCount(), 3);  // each stream reports at least one piece
  int pieces = 0;
  doc.SetVerifyHook(StopAtFirstVerifiedPiece, &pieces);
  EXPECT_FALSE(doc.RunJob(CFileInfoCore::MakeLoadJob()));
  EXPECT_EQ(pieces, 1);
  EXPECT_EQ(doc.GetErrorTextId(), 0u);  // stopped, not damaged
  EXPECT_FALSE(doc.IsOpen());
  doc.ResetStop();
  // The hook's context points to the local counter, while the document lives on until the fixture
  // is destroyed, so the hook is removed first.
  doc.SetVerifyHook(nullptr, nullptr);
}

TEST_F(DocumentCoreTest, ArchiveBeyondThirtyTwoBitOffsetsIsRefusedWithoutReadingIt) {
  const std::vector<uint8_t> good = BuildSampleBackup({});
  // A genuine trailer, so that the size is the reason for the refusal and not a missing marker.
  const std::vector<uint8_t> trailer(good.end() - 44, good.end());
  const std::u16string path = folder.Sub(u"huge.qorbkp");
  // 0x140000000 is 5 GiB, above what 32 bits can hold. The file is sparse, so the test need not
  // write that much data.
  ASSERT_TRUE(viewer_test::WriteSparseFile(path, 0x140000000ull, trailer));
  const SDocumentResult result = doc.OpenArchive(CString(path.c_str()), nullptr);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.messageId, uint32_t(IDS_FILE_TOO_LARGE));
  EXPECT_FALSE(doc.IsOpen());
}

// One volume file on its own, not in a backup; edb chooses which of the two volume readers gets
// it.
struct SVolumeCase {
  const char* name;
  bool edb;
  std::vector<uint8_t> bytes;
  uint64_t sparseSize;  // > 0: a sparse file of this size instead
  bool ok;
  uint32_t error;
};

TEST_F(DocumentCoreTest, StandaloneVolumeFilesLoadOrNameTheirFailure) {
  // 0xC0000000 still fits in 32 bits but is refused as too large, not as corrupted. An empty file
  // has a size that is fine and contents that are not, so it counts as corrupted.
  const SVolumeCase cases[] = {
      {"cemail.vol", false, SmallCemailVolume(), 0, true, 0},
      {"empty pim.vol", true, {}, 0, false, IDS_FILE_CORRUPTED},
      {"garbage cemail.vol", false, TextBytes("garbage"), 0, false, IDS_FILE_CORRUPTED},
      {"3 GiB pim.vol", true, {}, 0xC0000000ull, false, IDS_FILE_TOO_LARGE},
  };
  for (const SVolumeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = folder.Sub(u"volume.vol");
    // The cases share one path, so the document has to let go of the previous file before it is
    // written anew.
    doc.Close();
    if (c.sparseSize > 0) {
      ASSERT_TRUE(viewer_test::WriteSparseFile(path, c.sparseSize, {}));
    } else {
      ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    }
    // This only prepares the job and marks the document as standalone; the file is loaded, or
    // refused, in RunJob. A failure there takes the mark back.
    const SDocumentJob job = doc.PrepareStandaloneVolume(CString(path.c_str()), c.edb);
    EXPECT_TRUE(doc.isStandaloneVolume);
    EXPECT_EQ(doc.RunJob(job), c.ok);
    EXPECT_EQ(doc.GetErrorTextId(), c.error);
    EXPECT_EQ(doc.IsOpen(), c.ok);
    EXPECT_EQ(doc.isStandaloneVolume, c.ok);
    if (c.ok) {
      EXPECT_EQ(doc.fileSize, c.bytes.size());
    }
    doc.Close();
    JyxDeleteFile(path.c_str());
  }
}

TEST_F(DocumentCoreTest, MissingStandaloneVolumeCannotBeOpened) {
  // Preparing does not report the missing file: a job comes back all the same, and running it
  // fails.
  EXPECT_FALSE(doc.RunJob(doc.PrepareStandaloneVolume(CString(folder.Sub(u"none.vol").c_str()), true)));
  EXPECT_EQ(doc.GetErrorTextId(), uint32_t(IDS_UNABLE_TO_OPEN));
}

TEST(PasswordWipeTest, TextHeldAloneIsOverwrittenAndSharedTextIsNot) {
  CString alone(u"hunter2");
  OverwriteHeldText(alone);
  ASSERT_EQ(alone.GetLength(), 7);
  // The wipe writes 0xBA into every byte, so each 16-bit unit reads 0xBABA; the length stays 7.
  for (int i = 0; i < alone.GetLength(); ++i) EXPECT_EQ(uint16_t(alone[i]), 0xBABAu) << i;

  CString text(u"hunter2");
  // A second holder of the text. WipeString must then leave the characters alone and only empty
  // its own string, or other would change with it.
  const CString other = text;
  WipeString(text);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(std::u16string(other.GetString()), u"hunter2");
}

}  // namespace
