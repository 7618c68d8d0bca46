// The item view dialogs run modally under Wine: a contact's details with
// its rows and Copy, a text message with local times, and the comment.
// Each dialog is inspected and closed by a script from a thread timer, so
// every step closes it even when a check fails.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string>
#include <thread>
#include <vector>

#include "content/db/db_common.h"
#include "foundation/sys/time.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "resources/viewer/resource.h"
#include "testkit/win32/gui_test_util.h"
#include "viewer/win32/view_dialogs.h"

namespace {

using gui_test::RunScript;
using gui_test::Wide;

// Drives the modal view dialogs for a contact, a text message and a comment. A test hands
// RunScript its steps first and then calls Run, which does not return until a step has closed the
// dialog. The first step stores the window handle that the later ones use. The steps copy
// captions, cells and clipboard contents into locals of the test, and most checks run on those
// locals after Run has returned. The helpers ahead of the tests read list controls, fill, read or
// block the clipboard, and build the input data.
uint64_t Utc(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute) {
  SJyxSystemTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  uint64_t fileTime = 0;
  // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
  // value. When the conversion fails, the test is marked as failed and goes on.
  EXPECT_TRUE(JyxSystemTimeToFileTime(time, &fileTime));
  return fileTime;
}

// Reads one cell through the control's message interface. The row goes in WPARAM and the column in
// iSubItem. The buffer starts zeroed, so a cell that cannot be read comes back as an empty string,
// and text beyond 511 characters is cut to leave room for the terminator.
std::wstring ItemText(HWND list, int index, int column) {
  wchar_t buffer[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 512;
  SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

// Unlike the item text message, LVM_GETCOLUMNW looks at the mask: without LVCF_TEXT the buffer
// would stay empty. Headers are cut at 127 characters.
std::wstring ColumnText(HWND list, int column) {
  wchar_t buffer[128] = {};
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT;
  col.pszText = buffer;
  col.cchTextMax = 128;
  SendMessageW(list, LVM_GETCOLUMNW, WPARAM(column), reinterpret_cast<LPARAM>(&col));
  return buffer;
}

// The clipboard's CF_UNICODETEXT; "<none>" when it has none.
std::wstring ClipboardText(HWND owner) {
  // The two marker texts keep a missing format and a failed open apart from an empty string, which
  // is itself an expected result in the contact test.
  std::wstring text = L"<none>";
  if (!OpenClipboard(owner)) return L"<not opened>";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    // The handle still belongs to the clipboard, so the text is copied before CloseClipboard and
    // the handle is not freed here.
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// Returns void because the ASSERT macros need it. A fatal failure leaves this helper but not the
// step that called it.
void PutOnClipboard(const wchar_t* text) {
  // Counts the terminator, which CF_UNICODETEXT requires: "stale" takes (5 + 1) * 2 = 12 bytes.
  const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  ASSERT_NE(block, nullptr);
  memcpy(GlobalLock(block), text, bytes);
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // On success the system owns the block, so it must not be freed or written to afterwards.
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
  CloseClipboard();
}

// Holds the clipboard open from another thread while copy runs, as another
// program would.
void WithClipboardBusy(const std::function<void()>& copy) {
  // Both events are manual-reset and start unsignaled, so it does not matter whether a thread
  // starts waiting before or after the other one sets the event.
  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    const BOOL open = OpenClipboard(nullptr);
    // Signaled even when the open failed, so that the caller does not sit out its ten seconds.
    SetEvent(opened);
    // The thread that opened the clipboard must also close it, so the holder waits here. The time
    // limit lets it end even if copy hangs.
    WaitForSingleObject(done, 10000);
    if (open) CloseClipboard();
  });
  WaitForSingleObject(opened, 10000);
  copy();
  SetEvent(done);
  // The holder uses the events by reference, so it has to finish before the handles are closed.
  holder.join();
  CloseHandle(opened);
  CloseHandle(done);
}

// Stores the text as UTF-16 with the low byte first and no terminator: u"J" (0x004A) becomes the
// bytes 4A 00.
void AddText(CDbCommon::CRecord& record, uint32_t id, const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(uint8_t(c & 0xFF));
    bytes.push_back(uint8_t(c >> 8));
  }
  auto* property = new CDbCommon::CProperty();
  ASSERT_TRUE(property->Set(id, bytes.data(), bytes.size()));
  ASSERT_TRUE(record.Append(property));
}

// A step that finds the dialog holding controlId and keeps it in *dialog.
std::function<bool()> FindDialog(int controlId, HWND* dialog) {
  // The step captures the pointer by value, so the caller's HWND variable must outlive the script.
  // The result is false as long as no dialog with the control is found.
  return [=] { return (*dialog = gui_test::FindDialogWithControl(controlId)) != nullptr; };
}

// A step that asks the dialog to close.
std::function<bool()> CloseDialog(HWND* dialog) {
  return [=] {
    // The handle is read when the step runs, after FindDialog has filled it in. Posting returns at
    // once, so the step is over before the dialog handles the close.
    PostMessageW(*dialog, WM_CLOSE, 0, 0);
    return true;
  };
}

class ViewDialogsTest : public ::testing::Test {
 protected:
  // gtest calls this after a fatal assertion too, so messages left by a failed test are drained
  // before the next test starts.
  void TearDown() override {
    RunScript({});
    gui_test::DrainMessages();
  }
};

TEST_F(ViewDialogsTest, ContactRowsAndCopyTakesTheValueColumn) {
  CDbCommon::CRecord record;
  AddText(record, CPimReader::CContact::kFileAs, u"Doe, Jane");
  AddText(record, CPimReader::CContact::kFirstName, u"Jane");
  AddText(record, 0x0090001F, u"jane@example.com");
  CPimReader::CContact contact;
  ASSERT_TRUE(contact.Fill(record));
  // In a zone ahead of UTC such as Berlin this is already 13 June. The expected row says
  // 6/12/2010, so the anniversary must be shown without a shift to local time.
  contact.m_anniversary = Utc(2010, 6, 12, 23, 30);

  CViewContactDialog dialog(&contact);
  HWND window = nullptr;
  std::wstring caption, headers, emptyCopy, valueCopy, busyCopy;
  std::vector<std::wstring> labels, values;
  int rows = 0;
  RunScript({
      FindDialog(IDC_DETAILS_LIST, &window),
      [&] {
        EXPECT_EQ(dialog.GetHwnd(), window);
        HWND list = dialog.GetList();
        caption = Wide(GetWindowTextString(window));
        headers = ColumnText(list, 0) + L"|" + ColumnText(list, 1);
        rows = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < rows; ++i) {
          labels.push_back(ItemText(list, i, 0));
          values.push_back(ItemText(list, i, 1));
        }
        // Tells the outcomes of a Copy without a selected row apart: "stale" would mean that the
        // clipboard was not touched, while the test expects an empty text in its place.
        PutOnClipboard(L"stale");
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(ID_COPY, 0), 0);
        emptyCopy = ClipboardText(window);
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        // Row 13 is the E-mail row. The message takes the row from WPARAM, and from the structure
        // just the state bits that stateMask names.
        SendMessageW(list, LVM_SETITEMSTATE, 13, reinterpret_cast<LPARAM>(&state));
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(ID_COPY, 0), 0);
        valueCopy = ClipboardText(window);
        // Row 2 holds "Jane", so a copy that got through in spite of the busy clipboard would
        // change the address left by the previous one.
        SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
        WithClipboardBusy([&] { SendMessageW(window, WM_COMMAND, MAKEWPARAM(ID_COPY, 0), 0); });
        busyCopy = ClipboardText(window);
        return true;
      },
      CloseDialog(&window),
  });
  EXPECT_EQ(dialog.Run(nullptr), 1);
  EXPECT_EQ(dialog.GetHwnd(), nullptr);
  EXPECT_EQ(caption, L"View Contact");
  EXPECT_EQ(headers, L"Property|Value");
  // Fatal, because the lines below index up to element 54 of both vectors.
  ASSERT_EQ(rows, 55);
  EXPECT_EQ(labels[0] + L"=" + values[0], L"File as:=Doe, Jane");
  // A property the record lacks keeps its row with an empty value, so row numbers do not depend on
  // the contact's data. A missing date reads "None" instead.
  EXPECT_EQ(labels[1] + L"=" + values[1], L"Title:=");
  EXPECT_EQ(labels[2] + L"=" + values[2], L"First name:=Jane");
  EXPECT_EQ(labels[13] + L"=" + values[13], L"E-mail:=jane@example.com");
  EXPECT_EQ(labels[53] + L"=" + values[53], L"Birthday:=None");
  EXPECT_EQ(labels[54] + L"=" + values[54], L"Anniversary:=6/12/2010");
  EXPECT_EQ(emptyCopy, L"");
  EXPECT_EQ(valueCopy, L"jane@example.com");
  EXPECT_EQ(busyCopy, L"jane@example.com");  // a busy clipboard is left as it was
}

TEST_F(ViewDialogsTest, MessageShowsLocalTimesAndItsText) {
  CSmsReader::CSmsMsg message;
  message.m_address = u"+49 171 1234567";
  message.m_text = u"First line\r\nSecond line";
  message.m_sent = Utc(2024, 7, 1, 10, 0);       // noon in Berlin (summer time)
  message.m_received = Utc(2024, 3, 7, 23, 30);  // the next day in Berlin
  CSmsViewDialog dialog(&message);
  HWND window = nullptr;
  std::wstring address, sent, received, text;
  bool closeHasFocus = false;
  RunScript({
      FindDialog(IDC_SMS_RECEIVED, &window),
      [&] {
        address = Wide(GetWindowTextString(GetDlgItem(window, IDC_SMS_ADDRESS)));
        sent = Wide(GetWindowTextString(GetDlgItem(window, IDC_SMS_SENT)));
        received = Wide(GetWindowTextString(GetDlgItem(window, IDC_SMS_RECEIVED)));
        text = Wide(GetWindowTextString(GetDlgItem(window, IDC_SMS_TEXT)));
        closeHasFocus = gui_test::FocusWhenActive(window) == GetDlgItem(window, IDOK);
        return true;
      },
      CloseDialog(&window),
  });
  EXPECT_EQ(dialog.Run(nullptr), 1);
  EXPECT_EQ(address, L"+49 171 1234567");
  // The expected texts depend on the machine's settings: Berlin time and the US date format. In
  // July 10:00 UTC is two hours behind Berlin; in March 23:30 UTC is one hour behind, which gives
  // 00:30 on the 8th.
  EXPECT_EQ(sent, L"7/1/2024 12:00:00 PM");
  EXPECT_EQ(received, L"3/8/2024 12:30:00 AM");
  EXPECT_EQ(text, L"First line\r\nSecond line");
  EXPECT_TRUE(closeHasFocus);

  // No script is set for this one, so Run has to return 3 by itself without waiting for a dialog
  // to be closed.
  CSmsViewDialog missing(nullptr);
  EXPECT_EQ(missing.Run(nullptr), 3);
}

TEST_F(ViewDialogsTest, CommentDialogShowsTheComment) {
  CViewCommentDialog dialog;
  HWND window = nullptr;
  std::wstring caption, comment;
  RunScript({
      FindDialog(IDC_COMMENT_TEXT, &window),
      [&] {
        caption = Wide(GetWindowTextString(window));
        comment = Wide(GetWindowTextString(GetDlgItem(window, IDC_COMMENT_TEXT)));
        // Closes the dialog with its OK command instead of WM_CLOSE, so no CloseDialog step
        // follows. The texts are read before this, while the controls still exist.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      },
  });
  EXPECT_EQ(dialog.Run(u"Before the update\r\nof the phone", nullptr), 1);
  EXPECT_EQ(caption, L"Backup File Comment");
  EXPECT_EQ(comment, L"Before the update\r\nof the phone");
}

}  // namespace
