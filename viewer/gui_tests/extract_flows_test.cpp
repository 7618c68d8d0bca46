// The extraction and export flows of the main window under Wine: folders,
// files and the files root extracted into a chosen folder, Extract All with
// the hives the backup holds and its cancel, every export command with its
// file read back, the folder browser's messages and the viewing of a file.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <string>
#include <vector>

#include "foundation/sys/file.h"
#include "foundation/sys/localized_string.h"
#include "foundation/sys/temp.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/folder_browser.h"
#include "foundation/win32/reg_key.h"
#include "foundation/win32/system_paths.h"
#include "foundation/win32/ui_hooks.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "testkit/pim_fixture.h"
#include "testkit/sample_backup.h"
#include "testkit/sms_fixture.h"
#include "testkit/win32/gui_test_util.h"
#include "viewer/list_modes.h"
#include "viewer/win32/main_wnd.h"
#include "viewer/win32/wait_dialog.h"

namespace {

using gui_test::Prompts;
using gui_test::PumpUntil;
using gui_test::RunScript;
using gui_test::Wide;

std::u16string Text(uint32_t id) {
  return std::u16string(LoadLocalizedString(id).GetString());
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Empty when the file cannot be read.
std::vector<uint8_t> ReadAll(const std::u16string& path) {
  CJyxFile file;
  uint64_t size = 0;
  if (!file.OpenRead(path.c_str()) || !file.GetSize(&size)) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  uint32_t done = 0;
  if (size > 0 && (!file.Read(bytes.data(), uint32_t(size), &done) || done != size)) return {};
  return bytes;
}

std::string ReadText(const std::u16string& path) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

// A UTF-16LE file after its byte-order mark, as 8-bit text (the .reg files
// hold ASCII here); empty without the mark.
std::string ReadUtf16Text(const std::u16string& path) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return {};
  std::string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += char(bytes[i]);
  return text;
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The records of a ";" CSV file: fields may be quoted and then hold ";",
// CR, LF and doubled quotes; every record ends with CR LF.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ';') {
      fields.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      fields.push_back(field);
      field.clear();
      records.push_back(fields);
      fields.clear();
      ++i;
    } else {
      field += c;
    }
  }
  return records;
}

// The files directly in folder whose names end with extension.
std::vector<std::u16string> FilesWithExtension(const std::u16string& folder,
                                               const std::u16string& extension) {
  std::vector<SJyxFolderEntry> entries;
  std::vector<std::u16string> files;
  if (!JyxListFolder(folder.c_str(), entries)) return files;
  for (const SJyxFolderEntry& e : entries) {
    if (e.isFolder || e.name.size() < extension.size()) continue;
    if (e.name.compare(e.name.size() - extension.size(), extension.size(), extension) == 0)
      files.push_back(folder + u"\\" + e.name);
  }
  return files;
}

template <typename T>
int CountNonNull(const CJyxArray<T*>& array) {
  int n = 0;
  for (int i = 0; i < array.count; ++i) n += array.data[i] ? 1 : 0;
  return n;
}

HTREEITEM FindChild(HWND tree, HTREEITEM parent, const wchar_t* text) {
  for (HTREEITEM item = TreeView_GetChild(tree, parent); item; item = TreeView_GetNextSibling(tree, item))
    if (Wide(GetTreeItemText(tree, item)) == text) return item;
  return nullptr;
}

// Depth first below parent, expanding on the way (folders are filled when
// they expand).
HTREEITEM FindBelow(HWND tree, HTREEITEM parent, const wchar_t* text) {
  TreeView_Expand(tree, parent, TVE_EXPAND);
  for (HTREEITEM item = TreeView_GetChild(tree, parent); item; item = TreeView_GetNextSibling(tree, item)) {
    if (Wide(GetTreeItemText(tree, item)) == text) return item;
    if (HTREEITEM found = FindBelow(tree, item, text)) return found;
  }
  return nullptr;
}

int FindRow(HWND list, const wchar_t* text) {
  const int rows = ListView_GetItemCount(list);
  for (int row = 0; row < rows; ++row) {
    wchar_t buffer[260] = {};
    ListView_GetItemText(list, row, 0, buffer, 260);
    if (std::wstring(buffer) == text) return row;
  }
  return -1;
}

// The sample backup's files as the testkit writes them (testkit/
// sample_backup.cpp), and its two database volume files.
struct SExpectedFile {
  const char16_t* path;  // below the extraction folder
  std::vector<uint8_t> bytes;
};

std::vector<SExpectedFile> SampleFiles() {
  return {
      {u"My Documents\\notes.txt", Bytes("Shopping: milk, bread, coffee.\r\n")},
      {u"My Documents\\report.doc", std::vector<uint8_t>(3000, 0x41)},
      {u"My Documents\\Photos\\trip.jpg", std::vector<uint8_t>(20000, 0x5A)},
      {u"Windows\\startup.ini", Bytes("[Startup]\r\nRun=1\r\n")},
      {u"cemail.vol", testkit::BuildStandardSmsVolume()},
      {u"pim.vol", testkit::BuildPimVolume(testkit::StandardPimTables())},
  };
}

// Holds the job numbered holdAt (1 = the first job after arming) on the
// worker until the document is asked to stop; the other jobs run at once.
struct SJobGate {
  std::atomic<int> started{0};
  int holdAt = 0;
  std::atomic<bool> holding{false};
};

void GateJob(CFileInfo* document, void* context) {
  SJobGate* gate = static_cast<SJobGate*>(context);
  if (++gate->started != gate->holdAt) return;
  gate->holding = true;
  const ULONGLONG guard = GetTickCount64() + 60000;
  while (!document->IsStopRequested() && GetTickCount64() < guard) Sleep(5);
}

// One window with the sample backup open serves every test of a suite (a
// window costs seconds under Wine); each test gets its own output folder.
class ExtractFlowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gui_test::InstallPromptHooks();
    Prompts().Reset();
    ASSERT_TRUE(JyxCreateTempFolder(backupFolder));
    testkit::SSampleBackupOptions options;
    testkit::UseStandardPimAndMessages(options);
    const std::u16string backup = backupFolder + u"\\sample.qorbkp";
    CJyxFile file;
    const std::vector<uint8_t> bytes = testkit::BuildSampleBackup(options);
    ASSERT_TRUE(file.Create(backup.c_str()) && file.Write(bytes.data(), uint32_t(bytes.size())) &&
                file.Close());
    window = new CMainWnd();
    ASSERT_TRUE(window->Create());
    window->SetFileToOpen(CString(backup.c_str()));
    ASSERT_TRUE(PumpUntil([] { return window->GetDocument().IsOpen(); }));
    gui_test::DrainMessages();
  }
  static void TearDownTestSuite() {
    if (window && window->GetHwnd()) DestroyWindow(window->GetHwnd());
    gui_test::DrainMessages();
    delete window;
    window = nullptr;
    JyxRemoveTree(backupFolder.c_str());
    // The flows remembered folders of this run.
    CJyxRegKey key;
    if (key.OpenForWriting(HKEY_LOCAL_MACHINE, kUnpackSettingsKey))
      RegDeleteValueW(key.GetHandle(), L"LastExtractDir");
  }
  void SetUp() override {
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->GetDocument().IsOpen());
    gui_test::InstallPromptHooks();
    Prompts().Reset();
    ASSERT_TRUE(JyxCreateTempFolder(out));
  }
  void TearDown() override {
    window->GetDocument().SetJobHook(nullptr, nullptr);
    RunScript({});
    JyxRemoveTree(out.c_str());
  }
  // A new folder below the test's folder, and the answer of the next
  // folder browser.
  std::u16string ChooseNewFolder(const std::u16string& name) {
    const std::u16string folder = out + u"\\" + name;
    EXPECT_TRUE(JyxCreateFolder(folder.c_str()));
    Prompts().browseAnswers.push_back(folder);
    return folder;
  }
  void Command(int id) { SendMessageW(window->GetHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  HWND Tree() const { return window->GetTree(); }
  HWND List() const { return window->GetList(); }
  void Select(HTREEITEM item) {
    ASSERT_NE(item, nullptr);
    TreeView_SelectItem(Tree(), item);
  }
  void SelectRow(int row) {
    ASSERT_GE(row, 0);
    ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(List(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  void ExpectFiles(const std::u16string& folder, const std::vector<SExpectedFile>& files) {
    for (const SExpectedFile& f : files) {
      SCOPED_TRACE(Wide(CString(f.path)));
      EXPECT_EQ(ReadAll(folder + u"\\" + f.path), f.bytes);
    }
  }

  static CMainWnd* window;
  static std::u16string backupFolder;
  std::u16string out;
};

CMainWnd* ExtractFlowsTest::window = nullptr;
std::u16string ExtractFlowsTest::backupFolder;

TEST_F(ExtractFlowsTest, FilesRootFolderAndFileLandInTheChosenFolder) {
  // The files root goes into the chosen folder itself.
  const std::u16string all = ChooseNewFolder(u"all");
  Select(window->GetFilesRoot());
  Command(ID_TREE_EXTRACT);
  ExpectFiles(all, SampleFiles());

  // A folder becomes a folder of its own name.
  const std::u16string folder = ChooseNewFolder(u"folder");
  Select(FindChild(Tree(), window->GetFilesRoot(), L"My Documents"));
  Command(ID_TREE_EXTRACT);
  const std::vector<SExpectedFile> files = SampleFiles();
  const std::vector<SExpectedFile> documents(files.begin(), files.begin() + 3);
  ExpectFiles(folder, documents);
  EXPECT_FALSE(JyxIsFolder((folder + u"\\Windows").c_str()));
  EXPECT_FALSE(JyxFileExists((folder + u"\\notes.txt").c_str()));

  // A file row lands under its own name.
  const std::u16string single = ChooseNewFolder(u"single");
  Select(FindChild(Tree(), window->GetFilesRoot(), L"Windows"));
  ASSERT_EQ(window->GetListMode(), LIST_MODE_FILES);
  SelectRow(FindRow(List(), L"startup.ini"));
  Command(ID_LIST_EXTRACT);
  EXPECT_EQ(ReadText(single + u"\\startup.ini"), "[Startup]\r\nRun=1\r\n");
  std::vector<SJyxFolderEntry> entries;
  ASSERT_TRUE(JyxListFolder(single.c_str(), entries));
  EXPECT_EQ(entries.size(), 1u);

  EXPECT_TRUE(Prompts().messages.empty());
  ASSERT_EQ(Prompts().browseStarts.size(), 3u);
  // Each browser starts where the previous choice was made, which is kept
  // in the settings too.
  EXPECT_EQ(Prompts().browseStarts[1], all);
  EXPECT_EQ(Prompts().browseStarts[2], folder);
  EXPECT_EQ(std::u16string(window->GetLastExtractDir().GetString()), single);
  CJyxRegKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, kUnpackSettingsKey));
  EXPECT_EQ(std::u16string(key.GetString(L"LastExtractDir").GetString()), single);
}

TEST_F(ExtractFlowsTest, CancelledBrowserExtractsNothing) {
  Select(window->GetFilesRoot());
  Command(ID_TREE_EXTRACT);  // no answer queued: cancelled
  Command(ID_EXTRACT_ALL);
  EXPECT_EQ(Prompts().browseStarts.size(), 2u);
  EXPECT_TRUE(Prompts().messages.empty());
  EXPECT_FALSE(JyxFileExists((out + u"\\cemail.vol").c_str()));
}

TEST_F(ExtractFlowsTest, RefusedSourceNameWritesNothing) {
  for (const char16_t* source : {u"\\Windows\\..", u"\\Windows\\c:startup.ini", u"\\Windows\\nul"}) {
    SCOPED_TRACE(Wide(CString(source)));
    Prompts().Reset();
    const std::u16string folder = ChooseNewFolder(u"refused");
    window->ExtractPath(CString(source));
    ASSERT_EQ(Prompts().messages.size(), 1u);
    EXPECT_EQ(Prompts().messages[0], Text(IDS_EXTRACT_ERRORS));
    std::vector<SJyxFolderEntry> entries;
    ASSERT_TRUE(JyxListFolder(folder.c_str(), entries));
    EXPECT_TRUE(entries.empty());
    JyxRemoveFolder(folder.c_str());
  }
}

bool RunRegedit(const std::u16string& file) {
  std::wstring command = L"regedit.exe /S \"" + Wide(CString(file.c_str())) + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  const bool done = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return done;
}

TEST_F(ExtractFlowsTest, ExtractAllWritesTheFilesAndTheHivesTheBackupHolds) {
  const std::u16string folder = ChooseNewFolder(u"everything");
  Command(ID_EXTRACT_ALL);
  EXPECT_TRUE(Prompts().messages.empty());  // a good backup: no summary
  ExpectFiles(folder, SampleFiles());
  // The sample holds HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER only.
  EXPECT_FALSE(JyxFileExists((folder + u"\\hkcr.reg").c_str()));
  EXPECT_FALSE(JyxFileExists((folder + u"\\hku.reg").c_str()));
  const std::string machine = ReadUtf16Text(folder + u"\\hklm.reg");
  EXPECT_EQ(machine.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  EXPECT_NE(machine.find("\r\n[HKEY_LOCAL_MACHINE\\Software\\Velmora]\r\n"), std::string::npos);
  EXPECT_NE(machine.find("\r\n[HKEY_LOCAL_MACHINE\\Software\\Velmora\\Counter]\r\n"), std::string::npos);
  EXPECT_EQ(machine.find("HKEY_CURRENT_USER"), std::string::npos);
  const std::string user = ReadUtf16Text(folder + u"\\hkcu.reg");
  EXPECT_EQ(user.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  EXPECT_NE(user.find("\r\n[HKEY_CURRENT_USER\\ControlPanel\\Owner]\r\n\"Name\"=\"Q\"\r\n"),
            std::string::npos);
  EXPECT_EQ(user.find("HKEY_LOCAL_MACHINE"), std::string::npos);

  // The system's registry editor takes the user hive as it stands.
  HKEY key = nullptr;
  ASSERT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"ControlPanel", 0, KEY_READ, &key), ERROR_SUCCESS);
  ASSERT_TRUE(RunRegedit(folder + u"\\hkcu.reg"));
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"ControlPanel\\Owner", 0, KEY_READ, &key), ERROR_SUCCESS);
  wchar_t name[16] = {};
  DWORD size = sizeof(name);
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key, L"Name", nullptr, &type, reinterpret_cast<BYTE*>(name), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(std::wstring(name), L"Q");
  RegDeleteTreeW(HKEY_CURRENT_USER, L"ControlPanel");
  RegDeleteKeyW(HKEY_CURRENT_USER, L"ControlPanel");
}

struct SSummaryCase {
  const char* name;
  int holdAt;        // the job that is cancelled; 0: none
  bool blockVolume;  // a folder stands where "cemail.vol" goes: the files job fails
  int jobs;          // jobs started
  bool summary;      // the error summary is shown
  std::vector<const char16_t*> written;
  std::vector<const char16_t*> missing;
};

TEST_F(ExtractFlowsTest, ExtractAllSummarizesFailuresUnlessCancelled) {
  const SSummaryCase cases[] = {
      {"cancel during the files", 1, false, 1, false, {}, {u"hkcu.reg", u"hklm.reg"}},
      {"cancel during the first hive", 2, false, 2, false, {u"Windows\\startup.ini"}, {u"hklm.reg"}},
      {"failed files, then cancel", 3, true, 3, false, {u"hkcu.reg", u"Windows\\startup.ini"}, {}},
      {"failed files", 0, true, 3, true, {u"hkcu.reg", u"hklm.reg", u"Windows\\startup.ini"}, {}},
  };
  int n = 0;
  for (const SSummaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    Prompts().Reset();
    const std::u16string folder = ChooseNewFolder(u"summary" + std::u16string(1, char16_t(u'0' + ++n)));
    if (c.blockVolume) {
      ASSERT_TRUE(JyxCreateFolder((folder + u"\\cemail.vol").c_str()));
    }
    SJobGate gate;
    gate.holdAt = c.holdAt;
    window->GetDocument().SetJobHook(GateJob, &gate);
    RunScript({[&gate] {
      if (!gate.holding || !CWaitDialog::GetActive()) return false;
      CWaitDialog::GetActive()->Cancel();
      return true;
    }});
    Command(ID_EXTRACT_ALL);
    window->GetDocument().SetJobHook(nullptr, nullptr);
    EXPECT_EQ(gui_test::ScriptDone(), c.holdAt != 0);
    EXPECT_EQ(gate.started, c.jobs);  // nothing runs after a cancelled job
    if (c.summary) {
      // The summary names what failed: the volume file a folder stands in
      // the way of.
      CString failed;
      failed.Format(LoadLocalizedString(IDS_EXTRACT_NOT_WRITTEN).GetString(), 1u);
      ASSERT_EQ(Prompts().messages.size(), 1u);
      EXPECT_EQ(Prompts().messages[0],
                Text(IDS_EXTRACT_ALL_ERRORS) + u"\n\n" + std::u16string(failed.GetString()) + u"\n\\cemail.vol");
      EXPECT_EQ(Prompts().messageOwners[0], window->GetHwnd());
    } else {
      EXPECT_TRUE(Prompts().messages.empty());
    }
    for (const char16_t* f : c.written) EXPECT_TRUE(JyxFileExists((folder + u"\\" + f).c_str()));
    for (const char16_t* f : c.missing) EXPECT_FALSE(JyxFileExists((folder + u"\\" + f).c_str()));
    EXPECT_TRUE(IsWindowEnabled(window->GetHwnd()));
    RunScript({});
  }
}

// Steps that fail before their job starts (a worker not yet joined makes
// the job runner refuse) while the stop event of an earlier job is still
// set: that is no cancel, and the run ends with its summary.
TEST_F(ExtractFlowsTest, ExtractAllSummarizesStepsThatCouldNotStart) {
  CFileInfo& document = window->GetDocument();
  SJobGate gate;
  gate.holdAt = 1;
  document.SetJobHook(GateJob, &gate);
  ASSERT_TRUE(document.StartJob(SDocumentJob()));
  ASSERT_TRUE(PumpUntil([&gate] { return bool(gate.holding); }));
  document.RequestStop();
  ChooseNewFolder(u"unstarted");
  window->OnExtractAll();
  EXPECT_EQ(gate.started, 1);  // no step's job started
  document.StopJob();
  // Every step is named as not done: the files, whose job did not start,
  // and the hives that were not written.
  CString hives;
  hives.Format(LoadLocalizedString(IDS_EXTRACT_HIVES_FAILED).GetString(), u"hkcu.reg, hklm.reg");
  ASSERT_EQ(Prompts().messages.size(), 1u);
  EXPECT_EQ(Prompts().messages[0], Text(IDS_EXTRACT_ALL_ERRORS) + u"\n\n" + Text(IDS_EXTRACT_FILES_NOT_RUN) +
                                       u"\n\n" + std::u16string(hives.GetString()));
  EXPECT_FALSE(document.WasCancelled());
}

// Where an export takes its selection from: a tree node (below the
// Registry, Text Messages or PIM Data node; null name: the node itself) and
// optionally a list row (by its text, or the first row when empty).
enum class ERoot { Registry, Messages, Pim };

struct SExportCase {
  const char* name;
  int command;
  ERoot root;
  const wchar_t* node;
  const wchar_t* row;  // null: no row is selected
  // The Save dialog's title and default extension; 0: a folder browser.
  uint32_t saveTitle;
  const char16_t* extension;
  // Checks the written file (or folder); node is the selected tree item.
  std::function<void(const std::u16string& target, const CMainWnd& window, HTREEITEM node)> check;
};

void ExpectOneVCard(const std::string& card) {
  EXPECT_EQ(card.rfind("BEGIN:VCARD\r\nVERSION:2.1\r\n", 0), 0u);
  EXPECT_EQ(CountOf(card, "BEGIN:VCARD\r\n"), 1);
  EXPECT_EQ(CountOf(card, "\r\nEND:VCARD\r\n"), 1);
  EXPECT_EQ(card.substr(card.size() - 11), "END:VCARD\r\n");
}

void ExpectOneCalendar(const std::string& ics) {
  EXPECT_EQ(ics.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
  EXPECT_NE(ics.find("\r\nVERSION:2.0\r\n"), std::string::npos);
  EXPECT_EQ(CountOf(ics, "\r\nBEGIN:VEVENT\r\n"), 1);
  EXPECT_EQ(CountOf(ics, "\r\nEND:VEVENT\r\n"), 1);
  EXPECT_EQ(ics.substr(ics.size() - 15), "END:VCALENDAR\r\n");
}

void ExpectMail(const std::string& mail) {
  const size_t body = mail.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  const std::string headers = mail.substr(0, body + 2);
  EXPECT_EQ(headers.rfind("Subject: ", 0), 0u);
  EXPECT_TRUE(headers.find("\r\nFrom: ") != std::string::npos ||
              headers.find("\r\nTo: ") != std::string::npos);
  EXPECT_NE(headers.find("\r\nMIME-Version: 1.0\r\n"), std::string::npos);
  EXPECT_NE(headers.find("\r\nContent-Type: text/plain;\r\n\tcharset=\"utf-8\"\r\n"), std::string::npos);
  EXPECT_NE(headers.find("\r\nContent-Transfer-Encoding: 8bit\r\n"), std::string::npos);
}

// The records of a CSV file: the header first, every row as wide as it.
void ExpectCsv(const std::u16string& file, const std::string& firstColumn, size_t columns, int rows) {
  const std::vector<std::vector<std::string>> records = ReadCsv(ReadText(file));
  ASSERT_EQ(records.size(), size_t(rows) + 1);
  EXPECT_EQ(records[0][0], firstColumn);
  for (const std::vector<std::string>& record : records) EXPECT_EQ(record.size(), columns);
}

const CSmsReader::CSmsFolder* FolderOf(HWND tree, HTREEITEM node) {
  return reinterpret_cast<const CSmsReader::CSmsFolder*>(GetTreeItemParam(tree, node));
}

std::vector<SExportCase> ExportCases() {
  return {
      {"contact as vCard", ID_EXPORT_CONTACT_VCARD, ERoot::Pim, L"Contacts", L"", IDS_EXPORT_CONTACT_TITLE,
       u"vcf",
       [](const std::u16string& file, const CMainWnd&, HTREEITEM) { ExpectOneVCard(ReadText(file)); }},
      {"contacts as vCards", ID_EXPORT_CONTACTS_VCARDS, ERoot::Pim, L"Contacts", nullptr, 0, nullptr,
       [](const std::u16string& folder, const CMainWnd& w, HTREEITEM) {
         const std::vector<std::u16string> cards = FilesWithExtension(folder, u".vcf");
         EXPECT_EQ(int(cards.size()), CountNonNull(w.GetPimReader().m_contacts));
         for (const std::u16string& card : cards) ExpectOneVCard(ReadText(card));
       }},
      {"contacts as CSV", ID_EXPORT_CONTACTS_CSV, ERoot::Pim, L"Contacts", nullptr, IDS_EXPORT_CONTACTS_TITLE,
       u"csv",
       [](const std::u16string& file, const CMainWnd& w, HTREEITEM) {
         ExpectCsv(file, "Name", 19, CountNonNull(w.GetPimReader().m_contacts));
       }},
      {"message as mail", ID_EXPORT_SMS_EML, ERoot::Messages, L"Inbox", L"", IDS_EXPORT_SMS_TITLE, u"eml",
       [](const std::u16string& file, const CMainWnd&, HTREEITEM) { ExpectMail(ReadText(file)); }},
      {"folder as CSV", ID_EXPORT_SMS_CSV, ERoot::Messages, L"Inbox", nullptr, IDS_EXPORT_SMS_TITLE, u"csv",
       [](const std::u16string& file, const CMainWnd& w, HTREEITEM node) {
         ExpectCsv(file, "Address", 4, CountNonNull(FolderOf(w.GetTree(), node)->m_messages));
       }},
      {"folder as mails", ID_EXPORT_SMS_EMLS, ERoot::Messages, L"Inbox", nullptr, 0, nullptr,
       [](const std::u16string& folder, const CMainWnd& w, HTREEITEM node) {
         const std::vector<std::u16string> mails = FilesWithExtension(folder, u".eml");
         EXPECT_EQ(int(mails.size()), CountNonNull(FolderOf(w.GetTree(), node)->m_messages));
         for (const std::u16string& mail : mails) ExpectMail(ReadText(mail));
       }},
      {"appointment as iCalendar", ID_EXPORT_APPOINTMENT_ICALENDAR, ERoot::Pim, L"Appointments", L"",
       IDS_EXPORT_APPT_TITLE, u"ics",
       [](const std::u16string& file, const CMainWnd&, HTREEITEM) { ExpectOneCalendar(ReadText(file)); }},
      {"appointments as iCalendar files", ID_EXPORT_APPOINTMENTS_ICALENDAR, ERoot::Pim, L"Appointments",
       nullptr, 0, nullptr,
       [](const std::u16string& folder, const CMainWnd& w, HTREEITEM) {
         const std::vector<std::u16string> files = FilesWithExtension(folder, u".ics");
         EXPECT_EQ(int(files.size()), CountNonNull(w.GetPimReader().m_appointments));
         for (const std::u16string& ics : files) ExpectOneCalendar(ReadText(ics));
       }},
      {"whole registry", ID_TREE_EXPORT, ERoot::Registry, nullptr, nullptr, IDS_EXPORT_REGISTRY_TITLE, u"reg",
       [](const std::u16string& file, const CMainWnd&, HTREEITEM) {
         const std::string reg = ReadUtf16Text(file);
         EXPECT_EQ(reg.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
         EXPECT_NE(reg.find("\r\n[HKEY_LOCAL_MACHINE\\Software\\Velmora]\r\n"), std::string::npos);
         EXPECT_NE(reg.find("\r\n[HKEY_CURRENT_USER\\ControlPanel\\Owner]\r\n"), std::string::npos);
       }},
      {"user hive from the tree", ID_TREE_EXPORT, ERoot::Registry, L"HKEY_CURRENT_USER", nullptr,
       IDS_EXPORT_REGISTRY_TITLE, u"reg",
       [](const std::u16string& file, const CMainWnd&, HTREEITEM) {
         const std::string reg = ReadUtf16Text(file);
         EXPECT_EQ(reg.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
         EXPECT_NE(reg.find("\r\n[HKEY_CURRENT_USER]\r\n"), std::string::npos);
         EXPECT_NE(reg.find("\r\n[HKEY_CURRENT_USER\\ControlPanel\\Owner]\r\n"), std::string::npos);
         EXPECT_EQ(reg.find("HKEY_LOCAL_MACHINE"), std::string::npos);
       }},
      {"machine hive from the list", ID_LIST_EXPORT, ERoot::Registry, nullptr, L"HKEY_LOCAL_MACHINE",
       IDS_EXPORT_REGISTRY_TITLE, u"reg",
       [](const std::u16string& file, const CMainWnd&, HTREEITEM) {
         const std::string reg = ReadUtf16Text(file);
         EXPECT_NE(reg.find("\r\n[HKEY_LOCAL_MACHINE\\Software\\Velmora\\Counter]\r\n"), std::string::npos);
         EXPECT_EQ(reg.find("HKEY_CURRENT_USER"), std::string::npos);
       }},
  };
}

class ExportFlowsTest : public ExtractFlowsTest {
 protected:
  HTREEITEM Node(ERoot root, const wchar_t* name) {
    HTREEITEM top = root == ERoot::Registry   ? window->GetRegistryRoot()
                    : root == ERoot::Messages ? window->GetMessagesRoot()
                                              : window->GetPimRoot();
    if (!top || !name) return top;
    return FindBelow(Tree(), top, name);
  }
  // Selects the case's node and row; the node, null when it is missing.
  HTREEITEM SelectFor(ERoot root, const wchar_t* name, const wchar_t* row) {
    HTREEITEM node = Node(root, name);
    if (!node) return nullptr;
    TreeView_SelectItem(Tree(), node);
    if (row) SelectRow(*row ? FindRow(List(), row) : 0);
    return node;
  }
};

TEST_F(ExportFlowsTest, EveryExportWritesItsFileThroughItsCommand) {
  int n = 0;
  for (const SExportCase& c : ExportCases()) {
    SCOPED_TRACE(c.name);
    Prompts().Reset();
    HTREEITEM node = SelectFor(c.root, c.node, c.row);
    ASSERT_NE(node, nullptr);
    std::u16string target = out + u"\\export" + std::u16string(1, char16_t(u'a' + n++));
    if (c.saveTitle) {
      target += std::u16string(u".") + c.extension;
      Prompts().saveAnswers.push_back(target);
    } else {
      ASSERT_TRUE(JyxCreateFolder(target.c_str()));
      Prompts().browseAnswers.push_back(target);
    }
    Command(c.command);
    if (c.saveTitle) {
      ASSERT_EQ(Prompts().saveDialogs.size(), 1u);
      EXPECT_EQ(Prompts().saveDialogs[0].title, Text(c.saveTitle));
      EXPECT_EQ(Prompts().saveDialogs[0].defaultExtension, std::u16string(c.extension));
      EXPECT_TRUE(Prompts().browseStarts.empty());
    } else {
      EXPECT_TRUE(Prompts().saveDialogs.empty());
      EXPECT_EQ(Prompts().browseStarts.size(), 1u);
    }
    EXPECT_TRUE(Prompts().messages.empty());
    c.check(target, *window, node);
  }
}

struct SSilentCase {
  const char* name;
  int command;
  ERoot root;
  const wchar_t* node;
  const wchar_t* row;
};

TEST_F(ExportFlowsTest, ExportsWithoutTheirSelectionAskNothing) {
  const SSilentCase cases[] = {
      {"folder without messages", ID_EXPORT_SMS_CSV, ERoot::Messages, L"Drafts", nullptr},
      {"mails of a folder without messages", ID_EXPORT_SMS_EMLS, ERoot::Messages, L"Drafts", nullptr},
      {"the Text Messages node", ID_EXPORT_SMS_CSV, ERoot::Messages, nullptr, nullptr},
      {"no message row", ID_EXPORT_SMS_EML, ERoot::Messages, L"Inbox", nullptr},
      {"vCard outside the contact list", ID_EXPORT_CONTACT_VCARD, ERoot::Pim, L"Appointments", L""},
      {"iCalendar outside the appointment list", ID_EXPORT_APPOINTMENT_ICALENDAR, ERoot::Pim, L"Contacts",
       L""},
      {"registry export from the message tree", ID_TREE_EXPORT, ERoot::Messages, L"Inbox", nullptr},
      {"extract from the registry tree", ID_TREE_EXTRACT, ERoot::Registry, L"HKEY_CURRENT_USER", nullptr},
  };
  for (const SSilentCase& c : cases) {
    SCOPED_TRACE(c.name);
    Prompts().Reset();
    ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_NE(SelectFor(c.root, c.node, c.row), nullptr);
    Command(c.command);
    EXPECT_TRUE(Prompts().saveDialogs.empty());
    EXPECT_TRUE(Prompts().browseStarts.empty());
    EXPECT_TRUE(Prompts().messages.empty());
  }
}

struct SFailureCase {
  const char* name;
  int command;
  ERoot root;
  const wchar_t* node;
  const wchar_t* row;
  bool save;
  uint32_t message;
};

TEST_F(ExportFlowsTest, ExporterFailuresShowTheirText) {
  const SFailureCase cases[] = {
      {"contact", ID_EXPORT_CONTACT_VCARD, ERoot::Pim, L"Contacts", L"", true, IDS_EXPORT_CONTACT_FAILED},
      {"contacts", ID_EXPORT_CONTACTS_VCARDS, ERoot::Pim, L"Contacts", nullptr, false,
       IDS_EXPORT_CONTACTS_ERRORS},
      {"contacts CSV", ID_EXPORT_CONTACTS_CSV, ERoot::Pim, L"Contacts", nullptr, true,
       IDS_EXPORT_CONTACTS_FAILED},
      {"message", ID_EXPORT_SMS_EML, ERoot::Messages, L"Inbox", L"", true, IDS_EXPORT_SMS_FAILED},
      {"messages", ID_EXPORT_SMS_EMLS, ERoot::Messages, L"Inbox", nullptr, false, IDS_EXPORT_SMS_ERRORS},
      {"messages CSV", ID_EXPORT_SMS_CSV, ERoot::Messages, L"Inbox", nullptr, true, IDS_EXPORT_SMSES_FAILED},
      {"appointment", ID_EXPORT_APPOINTMENT_ICALENDAR, ERoot::Pim, L"Appointments", L"", true,
       IDS_EXPORT_APPT_FAILED},
      {"appointments", ID_EXPORT_APPOINTMENTS_ICALENDAR, ERoot::Pim, L"Appointments", nullptr, false,
       IDS_EXPORT_APPTS_ERRORS},
  };
  // A folder that does not exist: nothing can be written there.
  const std::u16string missing = out + u"\\missing";
  for (const SFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Prompts().Reset();
    ASSERT_NE(SelectFor(c.root, c.node, c.row), nullptr);
    (c.save ? Prompts().saveAnswers : Prompts().browseAnswers)
        .push_back(missing + (c.save ? u"\\x.out" : u""));
    Command(c.command);
    ASSERT_EQ(Prompts().messages.size(), 1u);
    EXPECT_EQ(Prompts().messages[0], Text(c.message));
    EXPECT_EQ(Prompts().messageOwners[0], window->GetHwnd());
  }
  EXPECT_FALSE(JyxIsFolder(missing.c_str()));
}

// Every export runs as a document job behind the wait dialog: Cancel while
// it runs stops it before its first item, silently, and the window is
// usable again.
TEST_F(ExportFlowsTest, CancelStopsAnExportJob) {
  const SFailureCase cases[] = {
      {"contacts", ID_EXPORT_CONTACTS_VCARDS, ERoot::Pim, L"Contacts", nullptr, false, 0},
      {"messages", ID_EXPORT_SMS_EMLS, ERoot::Messages, L"Inbox", nullptr, false, 0},
      {"appointments", ID_EXPORT_APPOINTMENTS_ICALENDAR, ERoot::Pim, L"Appointments", nullptr, false, 0},
      {"messages CSV", ID_EXPORT_SMS_CSV, ERoot::Messages, L"Inbox", nullptr, true, 0},
  };
  int n = 0;
  for (const SFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Prompts().Reset();
    ASSERT_NE(SelectFor(c.root, c.node, c.row), nullptr);
    const std::u16string folder = out + u"\\cancel" + std::u16string(1, char16_t(u'a' + n++));
    ASSERT_TRUE(JyxCreateFolder(folder.c_str()));
    (c.save ? Prompts().saveAnswers : Prompts().browseAnswers).push_back(folder + (c.save ? u"\\x.csv" : u""));
    SJobGate gate;
    gate.holdAt = 1;
    window->GetDocument().SetJobHook(GateJob, &gate);
    RunScript({[&gate] {
      if (!gate.holding || !CWaitDialog::GetActive()) return false;
      CWaitDialog::GetActive()->Cancel();
      return true;
    }});
    Command(c.command);
    window->GetDocument().SetJobHook(nullptr, nullptr);
    EXPECT_TRUE(gui_test::ScriptDone());
    EXPECT_EQ(gate.started, 1);
    EXPECT_TRUE(window->GetDocument().WasCancelled());
    EXPECT_TRUE(Prompts().messages.empty());
    std::vector<SJyxFolderEntry> entries;
    ASSERT_TRUE(JyxListFolder(folder.c_str(), entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(IsWindowEnabled(window->GetHwnd()));
    RunScript({});
  }
}

TEST_F(ExtractFlowsTest, BrowserOpensOnTheLastFolderOrTheDocumentsFolder) {
  const std::u16string first = ChooseNewFolder(u"first");
  Command(ID_EXTRACT_ALL);
  ASSERT_EQ(Prompts().browseStarts.size(), 1u);
  // The remembered folder is gone: the documents folder replaces it.
  ASSERT_TRUE(JyxRemoveTree(first.c_str()));
  Command(ID_EXTRACT_ALL);  // cancelled
  ASSERT_EQ(Prompts().browseStarts.size(), 2u);
  EXPECT_EQ(Prompts().browseStarts[1], std::u16string(GetDocumentsFolder().GetString()));
  EXPECT_EQ(window->GetLastExtractDir(), GetDocumentsFolder());

  // The browser window's own messages: the start selection, and the
  // warning about a typed folder that does not exist, which the browser
  // owns and which keeps it open.
  HWND browser = CreateWindowExW(0, L"Static", L"browser", WS_POPUP, 0, 0, 10, 10, window->GetHwnd(), nullptr,
                                 nullptr, nullptr);
  ASSERT_NE(browser, nullptr);
  Prompts().Reset();
  EXPECT_EQ(window->OnBrowseMessage(browser, BFFM_INITIALIZED), 0);
  EXPECT_EQ(window->OnBrowseMessage(browser, BFFM_SELCHANGED), 0);
  EXPECT_TRUE(Prompts().messages.empty());
  EXPECT_EQ(window->OnBrowseMessage(browser, BFFM_VALIDATEFAILEDW), 1);
  ASSERT_EQ(Prompts().messages.size(), 1u);
  EXPECT_EQ(Prompts().messages[0], Text(IDS_FOLDER_NOT_EXIST));
  EXPECT_EQ(Prompts().messageOwners[0], browser);
  EXPECT_EQ(Prompts().messageCaptions[0], Text(IDS_APP_TITLE));
  EXPECT_EQ(Prompts().messageTypes[0], UINT(MB_OK | MB_ICONWARNING));
  DestroyWindow(browser);
}

// The texts of the folder browser's selected item and of the items above
// it, joined by backslashes from the top ("Desktop\\...\\remembered"); empty
// while the browser has no tree or no selection.
std::wstring BrowserSelectionPath(HWND browser) {
  HWND tree = FindWindowExW(browser, nullptr, WC_TREEVIEWW, nullptr);
  std::wstring path;
  for (HTREEITEM item = tree ? TreeView_GetSelection(tree) : nullptr; item;
       item = TreeView_GetParent(tree, item)) {
    wchar_t text[MAX_PATH] = {};
    TVITEMW data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = MAX_PATH;
    if (!TreeView_GetItem(tree, &data)) return std::wstring();
    path = path.empty() ? std::wstring(text) : std::wstring(text) + L"\\" + path;
  }
  return path;
}

// Lists the folder and every folder above it once. Wine's browser finds
// each folder of a path it is to select by comparing the item it parsed
// with the item it listed, access time included (in 2-second steps), and
// its own reading of a folder written since it was last read moves that
// time: across a step, the folder is not found and the selection stops
// above it. Read once, the folders keep their access times (relatime).
void ReadFoldersOnThePath(std::wstring folder) {
  for (;;) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      while (FindNextFileW(find, &data)) {
      }
      FindClose(find);
    }
    const size_t slash = folder.rfind(L'\\');
    if (slash == std::wstring::npos) return;
    folder.resize(slash);
  }
}

// The system's browser (not the hook) opens on the remembered folder, and
// OK gives the folder it selected: SHBrowseForFolderW, the callback and the
// path of the chosen item list. The folder lies in a folder of this test's
// own in the user's profile, not in the temporary folder, which the other
// tests of the prefix write into all the time: a write there between the
// browser's two looks at it would make it stop above it (see
// ReadFoldersOnThePath).
TEST_F(ExtractFlowsTest, SystemBrowserOpensOnTheRememberedFolder) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  wchar_t profile[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
  ASSERT_TRUE(length > 0 && length < MAX_PATH);
  struct SOwnFolder {
    std::u16string path;
    ~SOwnFolder() { JyxRemoveTree(path.c_str()); }
  } own{std::u16string(U(profile)) + u"\\qor-browse-" + U(std::to_wstring(GetCurrentProcessId()).c_str())};
  const std::u16string folder = own.path + u"\\remembered";
  ASSERT_TRUE(JyxCreateFolder(own.path.c_str()) && JyxCreateFolder(folder.c_str()));
  Prompts().browseAnswers.push_back(folder);
  ASSERT_EQ(std::u16string(window->BrowseForFolder().GetString()), folder);
  SetBrowseFolderHook(nullptr);
  const std::wstring path = Wide(CString(folder.c_str()));
  ReadFoldersOnThePath(path);
  // OK waits until the tree selects the remembered folder below the test's
  // folder; a browser that has not selected it within 60 seconds (the guard
  // of PumpUntil) is cancelled, so that the test fails with what it
  // selected instead of waiting for a person.
  const std::wstring tail = path.substr(path.rfind(L'\\', path.rfind(L'\\') - 1));
  std::wstring selected;
  bool cancelled = false;
  const ULONGLONG guard = GetTickCount64() + 60000;
  RunScript({[&selected, &cancelled, tail, guard] {
    HWND browser = gui_test::FindDialogWithControl(IDOK);
    if (!browser) return false;
    selected = BrowserSelectionPath(browser);
    const bool ready = selected.size() > tail.size() && selected.ends_with(tail);
    if (!ready && GetTickCount64() <= guard) return false;
    cancelled = !ready;
    SendMessageW(browser, WM_COMMAND, MAKEWPARAM(ready ? IDOK : IDCANCEL, BN_CLICKED), 0);
    return true;
  }});
  const CString chosen = window->BrowseForFolder();
  gui_test::InstallPromptHooks();
  EXPECT_TRUE(gui_test::ScriptDone());
  EXPECT_FALSE(cancelled) << "after 60 seconds the browser selected " << testing::PrintToString(selected)
                          << ", not a path ending in " << testing::PrintToString(tail);
  EXPECT_TRUE(Prompts().messages.empty());
  EXPECT_EQ(std::u16string(chosen.GetString()), folder);
}

struct SSaveDialogCase {
  const char16_t* filter;
  std::vector<std::wstring> types;  // the entries of the file type box
};

// The system's Save dialog (not the hook) lists the filter's types, even
// for a translated filter that lacks the final bars, and appends the
// default extension to a name typed without one.
TEST_F(ExtractFlowsTest, SystemSaveDialogListsTheFilterAndAppendsTheExtension) {
  constexpr int kFileTypeBox = 0x470;    // cmb1
  constexpr int kFileNameEdit = 0x480;   // edt1
  constexpr int kFileNameCombo = 0x47C;  // cmb13
  const SSaveDialogCase cases[] = {
      {u"vCard files|*.vcf|All Files|*.*||", {L"vCard files", L"All Files"}},
      {u"vCard files|*.vcf", {L"vCard files"}},
  };
  for (const SSaveDialogCase& c : cases) {
    SCOPED_TRACE(Wide(CString(c.filter)));
    SetSaveFileHook(nullptr);
    std::vector<std::wstring> types;
    const std::wstring typed = Wide(CString((out + u"\\card").c_str()));
    const ULONGLONG guard = GetTickCount64() + 30000;
    RunScript({[&types, typed, guard] {
      HWND dialog = gui_test::FindDialogWithControl(kFileTypeBox);
      if (!dialog && GetTickCount64() > guard) {
        // A dialog of another layout: cancelled, so the test fails instead
        // of waiting for a person.
        if (HWND other = gui_test::FindDialogWithControl(IDCANCEL))
          SendMessageW(other, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return true;
      }
      if (!dialog) return false;
      HWND box = GetDlgItem(dialog, kFileTypeBox);
      const int count = int(SendMessageW(box, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        if (SendMessageW(box, CB_GETLBTEXTLEN, i, 0) < 64) SendMessageW(box, CB_GETLBTEXT, i, LPARAM(text));
        types.push_back(text);
      }
      // The name box is an edit or, in the explorer style, a combo box.
      HWND name = GetDlgItem(dialog, kFileNameEdit) ? GetDlgItem(dialog, kFileNameEdit)
                                                    : GetDlgItem(dialog, kFileNameCombo);
      SetWindowTextW(name, typed.c_str());
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return true;
    }});
    const CString chosen =
        window->AskSaveFileName(CString(c.filter), CString(u"Export Contact"), CString(u"vcf"));
    gui_test::InstallPromptHooks();
    EXPECT_TRUE(gui_test::ScriptDone());
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(std::u16string(chosen.GetString()), out + u"\\card.vcf");
  }
}

TEST_F(ExtractFlowsTest, ViewedFileComesFromThisProcessesFolder) {
  const std::u16string folder(window->GetViewTempFolder().GetString());
  ASSERT_FALSE(folder.empty());
  const std::u16string planted = folder + u"\\planted.txt";
  ASSERT_TRUE(JyxCreateFolderPath(folder.c_str()));
  CJyxFile file;
  ASSERT_TRUE(file.Create(planted.c_str()) && file.Close());

  window->OpenFileFromBackup(CString(u"\\Windows\\startup.ini"));
  ASSERT_EQ(Prompts().shellOpens.size(), 1u);
  EXPECT_EQ(Prompts().shellOpens[0].file, folder + u"\\startup.ini");
  EXPECT_EQ(Prompts().shellOpens[0].folder, folder);
  EXPECT_EQ(ReadText(folder + u"\\startup.ini"), "[Startup]\r\nRun=1\r\n");
  EXPECT_FALSE(JyxFileExists(planted.c_str()));  // the folder was emptied first

  // The next view removes the previous copy.
  window->OpenFileFromBackup(CString(u"\\My Documents\\notes.txt"));
  ASSERT_EQ(Prompts().shellOpens.size(), 2u);
  EXPECT_EQ(Prompts().shellOpens[1].file, folder + u"\\notes.txt");
  EXPECT_EQ(ReadText(folder + u"\\notes.txt"), "Shopping: milk, bread, coffee.\r\n");
  EXPECT_FALSE(JyxFileExists((folder + u"\\startup.ini").c_str()));
  EXPECT_TRUE(Prompts().messages.empty());

  // A name that would leave the folder is refused before anything is
  // written.
  window->OpenFileFromBackup(CString(u"\\Windows\\.."));
  EXPECT_EQ(Prompts().shellOpens.size(), 2u);
  ASSERT_EQ(Prompts().messages.size(), 1u);
  EXPECT_EQ(Prompts().messages[0], Text(IDS_EXTRACT_ERRORS));
}

TEST_F(ExtractFlowsTest, DoubleClickOnAFileRowViewsIt) {
  Select(FindChild(Tree(), window->GetFilesRoot(), L"Windows"));
  SelectRow(FindRow(List(), L"startup.ini"));
  window->OnListItemActivate();
  ASSERT_EQ(Prompts().shellOpens.size(), 1u);
  EXPECT_EQ(Prompts().shellOpens[0].file,
            std::u16string(window->GetViewTempFolder().GetString()) + u"\\startup.ini");
}

}  // namespace
