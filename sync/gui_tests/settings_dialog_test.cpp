// The settings dialog run modally under Wine over the simulated device: the
// default local folder, the radio buttons and what they enable, the checks
// of OK in their order with the dialog staying open, what is stored and
// told to the engine, settings opened for device A and confirmed after
// device B connected, and the two "..." buttons.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/ui_hooks.h"
#include "platform/rapi/sim/sim_script.h"
#include "resources/sync/resource.h"
#include "sync/gui_tests/dialog_test_util.h"
#include "sync/tests/memory_store.h"
#include "sync/tests/test_settings_host.h"
#include "sync/win32/configure_dlg.h"
#include "sync/win32/window_wait.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using gui_test::RunScript;
using gui_test::Wide;

// Runs CConfigureDlg against an in-memory store, a test host and a link to the simulated device.
// Each test queues its steps with RunScript before calling Run, because Run blocks in the modal
// loop and the steps execute inside that loop. The first step finds the window and fills m_dialog,
// which the control helpers below depend on. Later steps press buttons and copy what they see into
// locals, and the expectations look at those locals, the store records and the posted messages
// after Run has returned.
class SettingsDialogTest : public DialogTestBase {
 protected:
  void SetUp() override {
    DialogTestBase::SetUp();
    Fixture(
        "device name=\"Ann's Phone\" id={A1B2C3D4-0000-4000-8000-00000000000A}\n"
        "folder \\Backups\nfile \\Backups\\notes.txt text=x");
    // The simulated device is A's.
    m_a.DeviceId = m_source.device->Facts().id;
    m_a.Name = u"Ann's Phone";
    m_a.Installed = 1;
    // Only this field is set, and 0xB differs from the 0xA1B2C3D4 that starts A's id, so KeyOf
    // gives the two devices separate records in the one store.
    m_b.DeviceId.Data1 = 0xB;
    m_b.Name = u"Bob's Phone";
    m_b.Installed = 1;
    // The default local folder is made here, never in the user's documents.
    m_documents = CString(m_temp.c_str()) + u"\\Documents";
    // Only this parent is made here. What the dialog adds below it is its own work, which the
    // first test checks. ASSERT stops the test at once, as a default folder could not be made
    // without the parent.
    ASSERT_TRUE(CreateDirectoryW(W(m_documents), nullptr));
  }

  // Gives the key under which the store keeps a device's record: its GUID as text. The name plays
  // no part, so a renamed device keeps its settings. The text is copied into the result before the
  // temporary string goes away.
  std::u16string KeyOf(const CDeviceInfo& info) { return GuidToString(info.DeviceId).GetString(); }
  // The dialog's edit text, checked state or enabled state by control id.
  std::wstring Text(int id) const { return Wide(GetWindowTextString(GetDlgItem(m_dialog, id))); }
  bool Checked(int id) const {
    return SendMessageW(GetDlgItem(m_dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(m_dialog, id)) != FALSE; }
  void SetText(int id, const std::wstring& text) { SetWindowTextW(GetDlgItem(m_dialog, id), text.c_str()); }
  // OK pressed: the messages it showed (texts joined by "|").
  std::wstring PressOK() {
    // Emptied before the press, so that the result holds only what this OK showed. A test that
    // wants the messages of several presses together has to read the prompts itself before the
    // next PressOK.
    gui_test::Prompts().ClearMessages();
    Press(m_dialog, IDOK);
    return gui_test::Prompts().JoinedMessages();
  }

  // Declared before m_host, which is constructed from it. Members are initialised in the order of
  // declaration, so the two must not change places.
  CMemoryStore m_store;
  CTestSettingsHost m_host{m_store};
  CDeviceInfo m_a;
  CDeviceInfo m_b;
  CString m_documents;
  // Null until the FindDialog step has run, so Text, Checked, Enabled, SetText and PressOK are for
  // the steps after it.
  HWND m_dialog = nullptr;
};

TEST_F(SettingsDialogTest, DefaultLocalFolderIsMadeFromTheDeviceName) {
  const std::wstring backups = Wide(m_documents) + L"\\My Mobile Backups";
  CDeviceInfo odd = m_a;
  // A name that would lead out of the backup folder if used as it is. The backslash and the colon
  // each become an underscore and the dot at the end is dropped, while the leading dots stay:
  // "..\Ann:s Phone." gives ".._Ann_s Phone", a single folder name.
  odd.Name = u"..\\Ann:s Phone.";
  CKnownDevice a(odd, m_store);
  m_host.current = &a;
  CConfigureDlg dialog(m_host, *m_link, m_documents);
  std::wstring caption, local, remote;
  bool createdAtOnce = false;
  RunScript({FindDialog(IDC_AUTO_COPY, &m_dialog), [&] {
               caption = Wide(GetWindowTextString(m_dialog));
               local = Text(IDC_LOCAL_FOLDER);
               remote = Text(IDC_REMOTE_FOLDER);
               // Read while the dialog is still open, which shows that the common parent folder is
               // made on opening and not on closing. The device's own folder is only proposed in
               // the edit and still doesn't exist after Cancel.
               createdAtOnce = GetFileAttributesW(backups.c_str()) != INVALID_FILE_ATTRIBUTES;
               Press(m_dialog, IDCANCEL);
               return true;
             }});
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  EXPECT_EQ(caption, L"Sync Settings");
  EXPECT_EQ(local, backups + L"\\.._Ann_s Phone");
  EXPECT_EQ(remote, L"");
  EXPECT_TRUE(createdAtOnce);
  EXPECT_EQ(GetFileAttributesW((backups + L"\\.._Ann_s Phone").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(m_store.records.empty());
  EXPECT_TRUE(m_host.posted.empty());
}

TEST_F(SettingsDialogTest, ChecksOfOKInOrderKeepTheDialogOpen) {
  CKnownDevice a(m_a, m_store);
  a.LocalFolder = u"C:\\unused";
  m_host.current = &a;
  // With this state and the device still the current one, a stored OK posts kSyncMessageConfigured
  // ahead of kSyncMessageSettingsChanged. The tests that leave the state alone expect only the
  // second message.
  m_host.state = kSyncStateSynchronizing;
  const std::wstring temp = Wide(CString(m_temp.c_str()));
  const std::wstring file = temp + L"\\file.txt";
  // Makes an empty file, to be offered later as the local folder. The handle is closed at once,
  // since only the file's existence matters.
  CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  const std::wstring missing = temp + L"\\local";
  CConfigureDlg dialog(m_host, *m_link, m_documents);
  std::vector<std::wstring> shown;
  std::vector<bool> open;
  std::wstring types;
  std::set<std::u16string> captions;
  // One press of OK with the given folders. It records the texts, the box types and whether the
  // dialog survived, so index n in shown and open belongs to the nth call below, counted from 0.
  // In types a semicolon ends each press and a comma parts the boxes within one.
  auto ok = [&](const std::wstring& remote, const std::wstring& local) {
    SetText(IDC_REMOTE_FOLDER, remote);
    SetText(IDC_LOCAL_FOLDER, local);
    shown.push_back(PressOK());
    types += gui_test::Prompts().JoinedMessageTypes() + L";";
    const std::vector<std::u16string>& seen = gui_test::Prompts().messageCaptions;
    captions.insert(seen.begin(), seen.end());
    // Visibility is asked as well because a modal dialog that has ended is hidden first and
    // destroyed only when its loop returns; the window can therefore still exist while this step
    // runs.
    open.push_back(IsWindow(m_dialog) && IsWindowVisible(m_dialog));
  };
  RunScript({FindDialog(IDC_AUTO_COPY, &m_dialog), [&] {
               // Both folders are wrong here and in the next call, yet only the remote one is
               // complained of: the remote folder is checked first and the first failure ends the
               // check. The third call names a file on the device, which counts as a folder that
               // doesn't exist.
               ok(L"", L"relative");
               ok(L"\\Missing", L"relative");
               ok(L"\\Backups\\notes.txt", missing);
               ok(L"\\Backups", L"relative");
               // A path from the root but without a drive is no full path either, so it gets the
               // same message as "relative".
               ok(L"\\Backups", L"\\root-relative");
               ok(L"\\Backups", file);
               gui_test::Prompts().messageAnswers = {IDNO};
               ok(L"\\Backups", missing);
               gui_test::Prompts().messageAnswers = {IDYES};
               // The parent "no" is missing too. The dialog makes just the last level, so after
               // Yes the creation fails and a second box follows the question in the same press.
               ok(L"\\Backups", temp + L"\\no\\parent");
               gui_test::Prompts().messageAnswers = {IDYES};
               ok(L"\\Backups", missing);
               return true;
             }});
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  // Stops here if a step was lost, as the lines below index up to shown[8].
  ASSERT_EQ(shown.size(), 9u);
  EXPECT_EQ(shown[0], L"Please specify remote folder.");
  EXPECT_EQ(shown[1], L"Remote folder doesn't exist.");
  EXPECT_EQ(shown[2], L"Remote folder doesn't exist.");
  EXPECT_EQ(shown[3], L"Please specify the full path of the local folder.");
  EXPECT_EQ(shown[4], L"Please specify the full path of the local folder.");
  EXPECT_EQ(shown[5], L"Selected path is not a directory. Please select another folder.");
  const std::wstring ask = L"The local directory doesn't exist. Do you want the program to create it?";
  EXPECT_EQ(shown[6], ask);
  EXPECT_EQ(shown[7], ask +
                          L"|Cannot create the selected folder. Please check if disk exists and it is not "
                          L"write protected.");
  EXPECT_EQ(shown[8], ask);
  // The values are hexadecimal message box flags: 30 is the exclamation icon, 10 the error icon,
  // and 24 the question icon (20) with Yes and No (4). The eighth press shows "24,10", the
  // question and then the error.
  EXPECT_EQ(types, L"30;10;10;10;10;10;24;24,10;24;");
  EXPECT_EQ(open, (std::vector<bool>{true, true, true, true, true, true, true, true, false}));
  EXPECT_NE(GetFileAttributesW(missing.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(a.Mode, DEVICE_MODE_AUTOMATIC);
  const SKnownDeviceValues& stored = m_store.records[KeyOf(m_a)];
  EXPECT_EQ(stored.status, uint32_t(DEVICE_MODE_AUTOMATIC));
  EXPECT_EQ(Wide(stored.remoteFolder), L"\\Backups");
  EXPECT_EQ(Wide(stored.localFolder), missing);
  EXPECT_EQ(m_host.posted, (std::vector<uint32_t>{kSyncMessageConfigured, kSyncMessageSettingsChanged}));
  EXPECT_EQ(captions, (std::set<std::u16string>{u"QOR Backup Sync"}));
}

// OK while the device hangs in making a session: the check of the device
// folder gives up at the link's limit, the user is told, the dialog stays
// open and nothing is stored or told to the engine, also once the device
// answers; OK then works.
TEST_F(SettingsDialogTest, OKOnAHangingDeviceTellsAndStoresNothing) {
  CKnownDevice a(m_a, m_store);
  m_host.current = &a;
  const std::wstring local = Wide(CString(m_temp.c_str()));
  CConfigureDlg dialog(m_host, *m_link, m_documents);
  std::wstring told, second;
  bool open = false;
  size_t storedAfterAnswer = 0, postedAfterAnswer = 0;
  RunScript({FindDialog(IDC_AUTO_COPY, &m_dialog), [&] {
               // The device folder is checked only for automatic copying. With the ignore button
               // chosen, OK would close the dialog without ever reaching the hanging device.
               SendMessageW(GetDlgItem(m_dialog, IDC_AUTO_COPY), BM_CLICK, 0, 0);
               SetText(IDC_REMOTE_FOLDER, L"\\Backups");
               // An existing folder, so no question about creating it can mix with the message
               // about the device.
               SetText(IDC_LOCAL_FOLDER, local);
               HangNextSession();
               told = PressOK();
               open = IsWindow(m_dialog) && IsWindowVisible(m_dialog);
               AnswerAgain();
               // Counted after the device answers and before the second OK, which does store. A
               // late answer that completed the abandoned OK would show up here as a record or a
               // message.
               storedAfterAnswer = m_store.records.size();
               postedAfterAnswer = m_host.posted.size();
               second = PressOK();
               return true;
             }});
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_FALSE(Froze()) << "the dialog waited for the hanging device";
  EXPECT_EQ(told,
            L"The device did not answer in time. Nothing was changed on the device; please check its "
            L"connection and try again.");
  EXPECT_TRUE(open);
  EXPECT_EQ(storedAfterAnswer, 0u);
  EXPECT_EQ(postedAfterAnswer, 0u);
  EXPECT_EQ(second, L"");
  EXPECT_EQ(Wide(m_store.records[KeyOf(m_a)].remoteFolder), L"\\Backups");
  EXPECT_EQ(m_host.posted, (std::vector<uint32_t>{kSyncMessageSettingsChanged}));
}

// OK whose choice cannot be stored tells why and keeps the dialog open,
// with nothing changed and the engine told nothing; a second OK that is
// stored closes it.
TEST_F(SettingsDialogTest, SettingsThatCannotBeSavedAreToldAndTheDialogStaysOpen) {
  // The record goes in before the CKnownDevice is made over the same store, so the dialog starts
  // from automatic and the switch to ignore below is a real change.
  m_store.records[KeyOf(m_a)] = StoredSettings(DEVICE_MODE_AUTOMATIC, u"\\Backups", u"D:\\Stored");
  CKnownDevice a(m_a, m_store);
  m_host.current = &a;
  CConfigureDlg dialog(m_host, *m_link, m_documents);
  std::wstring told, types, second;
  bool open = false;
  int modeAfterFailure = -1;
  RunScript({FindDialog(IDC_AUTO_COPY, &m_dialog), [&] {
               // Ignoring needs no folder check, so neither the device nor the stored D:\Stored
               // has a say and the failing write is the only thing that can stop this OK.
               SendMessageW(GetDlgItem(m_dialog, IDC_IGNORE_DEVICE), BM_CLICK, 0, 0);
               m_store.failWrites = u"Access is denied.";
               told = PressOK();
               types = gui_test::Prompts().JoinedMessageTypes();
               open = IsWindow(m_dialog) && IsWindowVisible(m_dialog);
               // The device object in memory is looked at too, not just the store: after a failed
               // write it must still hold the old mode, or the program would act on settings that
               // were not kept.
               modeAfterFailure = a.Mode;
               m_store.failWrites.clear();
               second = PressOK();
               return true;
             }});
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_EQ(told, L"The settings could not be saved. Please try again.\nAccess is denied.");
  EXPECT_EQ(types, L"10");
  EXPECT_TRUE(open);
  EXPECT_EQ(modeAfterFailure, DEVICE_MODE_AUTOMATIC);
  EXPECT_EQ(second, L"");
  EXPECT_EQ(m_store.records[KeyOf(m_a)].status, uint32_t(DEVICE_MODE_IGNORED));
  EXPECT_EQ(m_host.posted, (std::vector<uint32_t>{kSyncMessageSettingsChanged}));
}

// OK sent from another thread while OK's own check waits for a device that
// hangs waits its turn: it is handled after the first has told that the
// device did not answer (and finds it still not answering), instead of
// storing the settings and ending the dialog inside the wait.
TEST_F(SettingsDialogTest, OKSentDuringTheWaitOfOKIsHandledAfterIt) {
  CKnownDevice a(m_a, m_store);
  m_host.current = &a;
  const std::wstring local = Wide(CString(m_temp.c_str()));
  // Shared by the sending thread, which sets it, and the waiter, which reads it. It is -1 while
  // the second OK is under way, 1 once the dialog has taken it and 0 if the send failed or timed
  // out. Either result ends the wait.
  std::atomic<int> answered{-1};
  // The first OK's wait ends once the second has been taken, as at the
  // limit: however slow the machine, the second comes during the wait.
  CWaiterEndingWhen waiter([&] { return answered >= 0; });
  m_link->SetCallWaiter(&waiter);
  CConfigureDlg dialog(m_host, *m_link, m_documents);
  std::wstring toldByFirst, toldInAll;
  bool open = false;
  RunScript({FindDialog(IDC_AUTO_COPY, &m_dialog),
             [&] {
               SendMessageW(GetDlgItem(m_dialog, IDC_AUTO_COPY), BM_CLICK, 0, 0);
               SetText(IDC_REMOTE_FOLDER, L"\\Backups");
               SetText(IDC_LOCAL_FOLDER, local);
               HangNextSession(kTestWaitMs);
               // Copied to a local and captured by value, so the other thread does not read the
               // fixture's m_dialog.
               const HWND window = m_dialog;
               std::thread other([&, window] {
                 // Waits until the simulated device records the "fault" call, the sign that the
                 // first OK has reached the hanging device. An OK sent earlier could arrive before
                 // the wait and would test nothing.
                 if (!m_source.device->WaitForCall("fault", kTestWaitMs)) return;
                 DWORD_PTR result = 0;
                 // A message sent from another thread is delivered only while the dialog's thread
                 // looks for messages, here inside the first OK's wait. A result of 1 means that
                 // the dialog took the command, not that it has carried it out: toldByFirst still
                 // holds a single message.
                 answered = SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                                LPARAM(GetDlgItem(window, IDOK)), SMTO_BLOCK, kTestWaitMs,
                                                &result) != 0;
               });
               toldByFirst = PressOK();
               // The send has normally returned by now, since its result is what ended the wait.
               // The thread must be finished before the test goes on, as it uses the test's locals
               // by reference.
               other.join();
               return true;
             },
             [&] {
               // A step of its own, so that the postponed OK can run after the first press has
               // returned. The messages were last cleared before the first OK, so both refusals
               // are in the list.
               toldInAll = gui_test::Prompts().JoinedMessages();
               open = IsWindow(m_dialog) && IsWindowVisible(m_dialog);
               AnswerAgain();
               Press(m_dialog, IDCANCEL);
               return true;
             }});
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  // The waiter is a local while the link belongs to the fixture, so it is taken off before it goes
  // out of scope.
  m_link->SetCallWaiter(nullptr);
  const std::wstring noAnswer =
      L"The device did not answer in time. Nothing was changed on the device; please check its "
      L"connection and try again.";
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(toldByFirst, noAnswer);
  EXPECT_EQ(toldInAll, noAnswer + L"|" + noAnswer);
  EXPECT_TRUE(open);
  EXPECT_TRUE(m_store.records.empty());
  EXPECT_TRUE(m_host.posted.empty());
}

TEST_F(SettingsDialogTest, IgnoredDeviceOpensWithTheFoldersDisabled) {
  m_store.records[KeyOf(m_a)] = StoredSettings(DEVICE_MODE_IGNORED, u"\\Stored", u"D:\\Stored");
  CKnownDevice a(m_a, m_store);
  m_host.current = &a;
  CConfigureDlg dialog(m_host, *m_link, m_documents);
  std::vector<bool> atOpen, afterSwitch, afterSwitchBack;
  std::wstring local, messages;
  // Gives six values in a fixed order: the ignore and automatic buttons as checked, then the
  // remote edit, its browse button, the local edit and its browse button as enabled. With ignore
  // chosen that is true followed by five times false.
  auto states = [&] {
    std::vector<bool> s{Checked(IDC_IGNORE_DEVICE), Checked(IDC_AUTO_COPY)};
    for (int id : {IDC_REMOTE_FOLDER, IDC_BROWSE_REMOTE, IDC_LOCAL_FOLDER, IDC_BROWSE_LOCAL})
      s.push_back(Enabled(id));
    return s;
  };
  RunScript({FindDialog(IDC_AUTO_COPY, &m_dialog), [&] {
               atOpen = states();
               local = Text(IDC_LOCAL_FOLDER);
               SendMessageW(GetDlgItem(m_dialog, IDC_AUTO_COPY), BM_CLICK, 0, 0);
               afterSwitch = states();
               SendMessageW(GetDlgItem(m_dialog, IDC_IGNORE_DEVICE), BM_CLICK, 0, 0);
               afterSwitchBack = states();
               // With automatic copying an empty remote folder would be refused. Here OK passes
               // without a message, and the record keeps \Stored instead of taking over the
               // emptied edit.
               SetText(IDC_REMOTE_FOLDER, L"");
               messages = PressOK();
               return true;
             }});
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_EQ(atOpen, (std::vector<bool>{true, false, false, false, false, false}));
  EXPECT_EQ(local, L"D:\\Stored");
  EXPECT_EQ(afterSwitch, (std::vector<bool>{false, true, true, true, true, true}));
  EXPECT_EQ(afterSwitchBack, atOpen);
  // Ignoring looks at no folder and keeps the stored ones.
  EXPECT_EQ(messages, L"");
  EXPECT_EQ(m_store.records[KeyOf(m_a)].status, uint32_t(DEVICE_MODE_IGNORED));
  EXPECT_EQ(Wide(m_store.records[KeyOf(m_a)].remoteFolder), L"\\Stored");
  EXPECT_EQ(m_host.posted, (std::vector<uint32_t>{kSyncMessageSettingsChanged}));
}

TEST_F(SettingsDialogTest, WithoutADeviceOnlyIgnoreIsShown) {
  // No current device is given to the host, so the ignore button is checked but even that cannot
  // be changed. OK still closes the dialog and, with no device to store for, leaves the store
  // empty.
  CConfigureDlg dialog(m_host, *m_link, m_documents);
  std::vector<bool> seen;
  RunScript({FindDialog(IDC_AUTO_COPY, &m_dialog), [&] {
               seen = {Checked(IDC_IGNORE_DEVICE), Checked(IDC_AUTO_COPY),    Enabled(IDC_IGNORE_DEVICE),
                       Enabled(IDC_AUTO_COPY),     Enabled(IDC_LOCAL_FOLDER), Enabled(IDC_BROWSE_REMOTE)};
               PressOK();
               return true;
             }});
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, false, false, false, false}));
  EXPECT_TRUE(m_store.records.empty());
}

TEST_F(SettingsDialogTest, OpenedForAConfirmedAfterBConnectedStoresForA) {
  m_store.records[KeyOf(m_b)] = StoredSettings(DEVICE_MODE_AUTOMATIC, u"\\B", u"D:\\B");
  CKnownDevice a(m_a, m_store);
  CKnownDevice b(m_b, m_store);
  m_host.current = &a;
  const std::wstring local = Wide(CString(m_temp.c_str()));
  CConfigureDlg dialog(m_host, *m_link, m_documents);
  std::wstring messages;
  RunScript({FindDialog(IDC_AUTO_COPY, &m_dialog), [&] {
               // Device B connects while the dialog is open.
               m_host.current = &b;
               // The state that made the host receive kSyncMessageConfigured for a current device
               // in the test of the checks. It is not expected here, because A, whose settings are
               // stored, is no longer the current one. The simulated device itself is still A's,
               // so the check of \Backups succeeds.
               m_host.state = kSyncStateSynchronizing;
               SetText(IDC_REMOTE_FOLDER, L"\\Backups");
               SetText(IDC_LOCAL_FOLDER, local);
               messages = PressOK();
               return true;
             }});
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_EQ(messages, L"");
  EXPECT_EQ(Wide(b.RemoteFolder), L"\\B");
  EXPECT_EQ(b.Mode, DEVICE_MODE_AUTOMATIC);
  EXPECT_EQ(Wide(m_store.records[KeyOf(m_b)].remoteFolder), L"\\B");
  EXPECT_EQ(Wide(m_store.records[KeyOf(m_b)].localFolder), L"D:\\B");
  EXPECT_EQ(m_store.records[KeyOf(m_a)].status, uint32_t(DEVICE_MODE_AUTOMATIC));
  EXPECT_EQ(Wide(m_store.records[KeyOf(m_a)].remoteFolder), L"\\Backups");
  EXPECT_EQ(Wide(m_store.records[KeyOf(m_a)].localFolder), local);
  EXPECT_EQ(m_host.posted, (std::vector<uint32_t>{kSyncMessageSettingsChanged}));
}

// Opened for A, with another phone connected in its place while it is up:
// OK checks nothing on that phone, stores nothing and tells why, and the
// device-folder dialog neither reads nor makes folders there.
TEST_F(SettingsDialogTest, AnotherPhoneSwappedInIsNeverReached) {
  std::string error;
  std::shared_ptr<CSimDevice> second = CSimDevice::Create(m_temp + u"\\second", &error);
  ASSERT_TRUE(second) << error;
  // The second phone has a \Backups folder as well, so a check that reached it would succeed. The
  // refusal can thus come only from the device's id.
  ASSERT_TRUE(RunSimScript(*second,
                           "device name=\"Bob's Phone\" id={A1B2C3D4-0000-4000-8000-00000000000B}\n"
                           "folder \\Backups",
                           &error))
      << error;
  const std::shared_ptr<CSimDevice> first = m_source.device;
  CKnownDevice a(m_a, m_store);
  m_host.current = &a;
  const std::wstring local = Wide(CString(m_temp.c_str()));
  const std::wstring told =
      L"The device this window was opened for is no longer the one connected. Nothing was done on the "
      L"device; please close the window and open it again.";
  CConfigureDlg dialog(m_host, *m_link, m_documents);
  HWND folderDialog = nullptr;
  std::wstring messages, folderMessages, children;
  bool open = false;
  RunScript({FindDialog(IDC_AUTO_COPY, &m_dialog),
             [&] {
               // Swapped only after the dialog has opened for A. Unlike in the test before, the
               // device behind the link changes and the host's current one stays A.
               m_source.device = second;
               SetText(IDC_REMOTE_FOLDER, L"\\Backups");
               SetText(IDC_LOCAL_FOLDER, local);
               messages = PressOK();
               open = IsWindowVisible(m_dialog) != FALSE;
               // Leaves out the refusal of OK, so that folderMessages holds only what the folder
               // dialog causes.
               gui_test::Prompts().ClearMessages();
               // Posted and not sent: the button runs a second modal dialog, and a send would not
               // return until that closed, leaving this step stuck and the following ones unable
               // to work on it.
               PostMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(IDC_BROWSE_REMOTE, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(m_dialog, IDC_BROWSE_REMOTE)));
               return true;
             },
             FindDialog(IDC_NEW_FOLDER, &folderDialog),
             [&] {
               HWND tree = GetDlgItem(folderDialog, IDC_FOLDER_TREE);
               children = ChildTexts(tree, TreeView_GetRoot(tree));
               TreeView_SelectItem(tree, TreeView_GetRoot(tree));
               Press(folderDialog, IDC_NEW_FOLDER);
               return true;
             },
             [&] {
               folderMessages = gui_test::Prompts().JoinedMessages();
               Press(folderDialog, IDCANCEL);
               return true;
             },
             [&] {
               // Returning false has the step tried again later. The outer dialog is cancelled
               // only when the folder dialog is gone, so it never ends beneath an open one.
               if (IsWindow(folderDialog)) return false;
               Press(m_dialog, IDCANCEL);
               return true;
             }});
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  m_source.device = first;
  EXPECT_EQ(messages, told);
  EXPECT_TRUE(open);
  EXPECT_TRUE(m_store.records.empty());
  // Told for the root's folders, then for New Folder.
  EXPECT_EQ(folderMessages, told + L"|" + told);
  // The root stays closed with its placeholder: nothing was read of B.
  EXPECT_EQ(children, L"__TEMP__");
  SSimFindData entry;
  EXPECT_NE(second->Stat(u"\\New Folder", &entry), kSimOk);
  // Zero calls means that the other phone was not even asked. The refusal comes before the first
  // file call, not from a failed one.
  EXPECT_EQ(CallCount(*second, "CeGetFileAttributes"), 0);
  EXPECT_EQ(CallCount(*second, "CeFindFirstFile"), 0);
}

TEST_F(SettingsDialogTest, BrowseButtonsFillTheFolders) {
  Fixture("folder \"\\Storage Card\\Backup\"");
  CKnownDevice a(m_a, m_store);
  a.LocalFolder = u"C:\\start";
  a.RemoteFolder = u"\\Storage Card\\Backup";
  m_host.current = &a;
  CConfigureDlg dialog(m_host, *m_link, m_documents);
  HWND folderDialog = nullptr;
  std::wstring afterCancel, afterChoice, remoteAfterOK, selectedAtOpen;
  // Used up in order, one for each press of the local browse button. The first stands for a
  // cancelled choice and leaves the edit alone, which is why the second browse starts from
  // C:\start again.
  gui_test::Prompts().browseAnswers = {u"", u"D:\\Chosen"};
  RunScript({FindDialog(IDC_AUTO_COPY, &m_dialog),
             [&] {
               // Can be pressed directly, as the prompt hook answers in place of a real folder
               // window. The remote button below opens a real dialog and has to be posted.
               Press(m_dialog, IDC_BROWSE_LOCAL);
               afterCancel = Text(IDC_LOCAL_FOLDER);
               Press(m_dialog, IDC_BROWSE_LOCAL);
               afterChoice = Text(IDC_LOCAL_FOLDER);
               PostMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(IDC_BROWSE_REMOTE, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(m_dialog, IDC_BROWSE_REMOTE)));
               return true;
             },
             FindDialog(IDC_NEW_FOLDER, &folderDialog),
             [&] {
               HWND tree = GetDlgItem(folderDialog, IDC_FOLDER_TREE);
               // The folder dialog opens at the path in the edit: \Storage Card\Backup appears as
               // the tree's root text and the two folder names, joined by "|".
               selectedAtOpen = SelectedPath(tree);
               // Choosing the root is the edge case of turning a tree item back into a path: no
               // folder name is left, and the edit gets a single backslash.
               TreeView_SelectItem(tree, TreeView_GetRoot(tree));
               Press(folderDialog, IDOK);
               return true;
             },
             [&] {
               if (IsWindow(folderDialog)) return false;
               remoteAfterOK = Text(IDC_REMOTE_FOLDER);
               Press(m_dialog, IDCANCEL);
               return true;
             }});
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  ASSERT_EQ(gui_test::Prompts().browseStarts.size(), 2u);
  EXPECT_EQ(gui_test::Prompts().browseStarts[0], u"C:\\start");
  EXPECT_EQ(gui_test::Prompts().browseStarts[1], u"C:\\start");
  EXPECT_EQ(afterCancel, L"C:\\start");
  EXPECT_EQ(afterChoice, L"D:\\Chosen");
  EXPECT_EQ(selectedAtOpen, L"Windows Mobile Device|Storage Card|Backup");
  EXPECT_EQ(remoteAfterOK, L"\\");
  // The chosen folders lived only in the edits, so Cancel drops both and nothing reaches the
  // store.
  EXPECT_TRUE(m_store.records.empty());
}

}  // namespace
