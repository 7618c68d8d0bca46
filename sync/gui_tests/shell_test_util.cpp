/*
 * Replaces the tray, pop-up menu and program start calls with recorders, and builds the engine,
 * settings host and shell that a frame under test runs on. The recorders write to function-local
 * statics, which tests read and also use to script answers, failures and callbacks. These statics
 * outlive a test, so SetUp clears them before it installs the hooks. MakeFrame then needs the
 * shell that SetUp built, and helpers that change the engine's state pump the message queue so the
 * windows catch up before the test looks.
 */
#include "sync/gui_tests/shell_test_util.h"

#include "foundation/sys/win32/wide.h"
#include "foundation/win32/popup_menu.h"
#include "resources/sync/resource.h"
#include "testkit/win32/gui_test_util.h"

namespace {

// The call is stored before the callback runs, so a tray call made from inside the callback is
// recorded after this one. The callback gets the local copy, which stays valid if the vector grows
// meanwhile.
BOOL RecordTrayCall(DWORD message, const NOTIFYICONDATAW& data) {
  STrayCall call;
  call.message = message;
  call.data = data;
  TrayCalls().push_back(call);
  if (DuringTrayCall()) DuringTrayCall()(call);
  return TRUE;
}

// Each menu uses up one answer. With answers {7, 0}, the first menu returns 7, the second 0, and
// later ones 0 because the list is empty. The callback runs before the answers are read, so it can
// still add one for this menu.
UINT RecordMenu(UINT menuId, HMENU popup) {
  SMenuSeen seen;
  seen.id = menuId;
  const int count = popup ? GetMenuItemCount(popup) : 0;
  for (int i = 0; i < count; ++i) {
    const UINT id = GetMenuItemID(popup, i);
    seen.items.push_back(id);
    seen.enabled.push_back(!(GetMenuState(popup, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)));
  }
  // Without a default item this is UINT(-1), not 0; 0 stays only when there was no popup.
  if (popup) seen.defaultItem = GetMenuDefaultItem(popup, FALSE, 0);
  MenusSeen().push_back(seen);
  if (DuringMenu()) DuringMenu()();
  if (MenuAnswers().empty()) return 0;
  const UINT answer = MenuAnswers().front();
  MenuAnswers().erase(MenuAnswers().begin());
  return answer;
}

SProgramStart RecordStart(const CString& program, const CString& parameters) {
  ProgramStarts().emplace_back(gui_test::Wide(program), gui_test::Wide(parameters));
  SProgramStart start;
  start.started = ProgramStartFailure().empty();
  start.reason = U(ProgramStartFailure().c_str());
  return start;
}

}  // namespace

std::vector<STrayCall>& TrayCalls() {
  static std::vector<STrayCall> calls;
  return calls;
}

std::function<void(const STrayCall&)>& DuringTrayCall() {
  static std::function<void(const STrayCall&)> during;
  return during;
}

std::vector<SMenuSeen>& MenusSeen() {
  static std::vector<SMenuSeen> menus;
  return menus;
}

std::vector<UINT>& MenuAnswers() {
  static std::vector<UINT> answers;
  return answers;
}

std::function<void()>& DuringMenu() {
  static std::function<void()> during;
  return during;
}

std::vector<std::pair<std::wstring, std::wstring>>& ProgramStarts() {
  static std::vector<std::pair<std::wstring, std::wstring>> starts;
  return starts;
}

std::wstring& ProgramStartFailure() {
  static std::wstring reason;
  return reason;
}

bool SMenuSeen::Has(UINT command) const {
  for (UINT item : items) {
    if (item == command) return true;
  }
  return false;
}

// False also means that the command is not in the menu; Has tells the two apart. The index works
// because RecordMenu fills items and enabled in step.
bool SMenuSeen::IsEnabled(UINT command) const {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == command) return enabled[i];
  }
  return false;
}

void ShellTestBase::SetUp() {
  DialogTestBase::SetUp();
  TrayCalls().clear();
  DuringTrayCall() = nullptr;
  MenusSeen().clear();
  MenuAnswers().clear();
  DuringMenu() = nullptr;
  ProgramStarts().clear();
  ProgramStartFailure().clear();
  SetTrayNotifyHook(RecordTrayCall);
  SetPopupMenuHook(RecordMenu);
  SetProgramStartHook(RecordStart);
  // Built in order of dependence: the host refers to the engine, and the shell to both.
  m_engine = std::make_unique<CTestSyncManager>(*m_link, m_store, nullptr);
  m_host = std::make_unique<CRecordingSettingsHost>(*m_engine, m_store);
  m_shell = std::make_unique<SSyncShell>(SSyncShell{*m_engine, *m_link, *m_host});
}

void ShellTestBase::TearDown() {
  // The frame goes first because it works on the shell, and the messages left behind are handled
  // while the engine still exists. The hooks stay until then, so what the frame does on its way
  // out still reaches the recorders.
  m_frame.reset();
  Pump();
  m_shell.reset();
  m_host.reset();
  m_engine.reset();
  SetProgramStartHook(nullptr);
  SetPopupMenuHook(nullptr);
  SetTrayNotifyHook(nullptr);
  DuringTrayCall() = nullptr;
  DialogTestBase::TearDown();
}

SSettingsDialogSeen ShellTestBase::RunSettingsDialog(HWND window, UINT command, int button) {
  SSettingsDialogSeen seen;
  HWND dialog = nullptr;
  // The script must be set before the command is sent, since SendMessageW does not return while a
  // modal dialog is up. If no dialog comes, StopScript drops the waiting steps and seen stays
  // empty.
  gui_test::RunScript({FindDialog(IDC_IGNORE_DEVICE, &dialog), [&] {
                         seen.caption = gui_test::WindowText(dialog);
                         seen.owner = GetWindow(dialog, GW_OWNER);
                         Press(dialog, button);
                         return true;
                       }});
  SendMessageW(window, WM_COMMAND, command, 0);
  Pump();
  gui_test::StopScript();
  return seen;
}

bool ShellTestBase::MakeFrame() {
  m_frame = std::make_unique<CMainFrame>(*m_shell);
  if (!m_frame->Create()) return false;
  Pump();
  return true;
}

void ShellTestBase::SetState(int state) {
  m_engine->SetTestState(state);
  Pump();
}

// Sizes 10 and -1 give a desktop file only, 10 and 10 a pair marked as the same, 10 and 12 a pair
// without that mark. Size 0 is a real, empty file.
void ShellTestBase::AddItem(const std::u16string& name, int64_t desktopSize, int64_t deviceSize,
                            const std::u16string& desktopFolder) {
  CJyxLockGuard guard(m_engine->GetLock());
  auto* item = new CSyncedFile();
  if (desktopSize >= 0) {
    auto* local = new CLocalFile();
    local->findData.name = CString(name.c_str());
    local->findData.size = uint64_t(desktopSize);
    local->folder = CString(desktopFolder.c_str());
    m_engine->GetLocalFiles().Add(local);
    item->local = local;
  }
  if (deviceSize >= 0) {
    auto* remote = new CRemoteFile();
    remote->findData.name = CString(name.c_str());
    remote->findData.size = uint64_t(deviceSize);
    remote->folder = CString(u"\\Backups");
    m_engine->GetRemoteFiles().Add(remote);
    item->remote = remote;
  }
  // A desktop file of the device file's size is taken for its copy, as the
  // copy worker would have learnt.
  if (item->local && item->remote && desktopSize == deviceSize)
    SetCopyIdentity(*item->local, item->remote->findData, ECopyIdentity::kSame);
  m_engine->GetSyncedFiles().Add(item);
}

void ShellTestBase::AdoptDevice() {
  m_engine->OnThreadMessage(WM_SYNC_CONNECTED, 0, 0);
  Pump();
}

// The file records leave their lists before the item that points to them is deleted. A failed
// assertion only returns from here, and the guard then releases the lock.
void ShellTestBase::DropItem(int index) {
  CJyxLockGuard guard(m_engine->GetLock());
  CSyncedFilesList& items = m_engine->GetSyncedFiles();
  ASSERT_LT(index, items.GetCount());
  CSyncedFile* item = items[index];
  if (item->local) RemoveLocalFile(item->local, m_engine->GetLocalFiles());
  if (item->remote) RemoveRemoteFile(item->remote, m_engine->GetRemoteFiles());
  items.RemoveAt(index);
  delete item;
}

void ShellTestBase::Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A quit message is swallowed so that it cannot end the loop early or reach a later message
    // loop of the test.
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
