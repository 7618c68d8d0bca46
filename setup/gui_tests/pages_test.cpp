// Every page of the wizard as a user meets it, in every language the
// builds translate: each control lies inside its page at the sheet's size,
// each text fits its control, and under German no English text is left on
// the pages, in the sheet's caption and buttons, or in the message strings.

#include <gtest/gtest.h>

#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/wizard/module.h"
#include "platform/wizard/property_sheet.h"
#include "resources/setup/resource.h"
#include "resources/setup/strings.h"
#include "resources/setup/strings_table.h"
#include "setup/gui_tests/setup_gui_util.h"
#include "setup/gui_tests/sim_phones.h"
#include "setup/gui_tests/wizard_steps.h"
#include "setup/win32/install_device.h"
#include "setup/win32/page_workers.h"
#include "setup/win32/setup_resources.h"
#include "setup/win32/startup.h"
#include "testkit/win32/gui_test_util.h"

namespace {

using gui_test::WindowText;
using setup_test::NextFrom;
using setup_test::OnPage;

// One direct child of a page (or of the sheet), as the user sees it.
struct SControlShot {
  int id = 0;
  std::wstring className;
  std::wstring text;
  RECT rect{};  // in the parent's client coordinates
  bool textFits = true;
};

// A page once it shows, with the sheet's caption then; page 0 stands for
// the sheet's own buttons.
struct SPageShot {
  int page = 0;
  RECT client{};
  std::vector<SControlShot> controls;
  std::wstring caption;
};

// One walk through a build in one language: the pages in the order they
// showed, the exit code, and the message texts (English, translated).
struct SWalk {
  std::vector<SPageShot> pages;
  int exitCode = -1;
  bool done = false;
  std::vector<std::pair<std::u16string, std::u16string>> strings;
};

bool IsClass(const std::wstring& className, const wchar_t* name) {
  return CompareStringOrdinal(className.c_str(), -1, name, -1, TRUE) == CSTR_EQUAL;
}

// The text a control shows: none for a static that shows a picture or a
// frame (its window text names a resource).
std::wstring ShownText(HWND control, const std::wstring& className) {
  const LONG type = GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK;
  if (IsClass(className, L"Static") && type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT &&
      type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
    return L"";
  return WindowText(control);
}

// Whether control's shown text fits the room its control gives it: a
// static's lines within its rectangle (one line when it does not wrap); a
// button's one line beside its check box, a push button's or a group box's
// one line within its width.
bool TextFits(HWND control, const std::wstring& className, const std::wstring& text) {
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  RECT client{};
  GetClientRect(control, &client);
  int room = client.right;
  UINT format = DT_CALCRECT | DT_SINGLELINE;
  if (IsClass(className, L"Static")) {
    const LONG type = style & SS_TYPEMASK;
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) format = DT_CALCRECT | DT_WORDBREAK;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  } else if (IsClass(className, L"Button")) {
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX)
      room -= 16;
    else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
      room -= 8;
    else
      room -= GetSystemMetrics(SM_CXMENUCHECK) + 6;
  } else {
    return true;
  }
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, room, 0};
  DrawTextW(dc, text.c_str(), int(text.size()), &needed, format);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  if (format & DT_WORDBREAK) return needed.right <= room && needed.bottom <= client.bottom;
  return needed.right <= room;
}

SPageShot TakeShot(HWND parent, int page) {
  SPageShot shot;
  shot.page = page;
  shot.caption = WindowText(page ? GetParent(parent) : parent);
  GetClientRect(parent, &shot.client);
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    // The sheet's pages are shot on their own.
    if (page == 0 && IsClass(className, L"#32770")) continue;
    SControlShot control;
    control.id = GetDlgCtrlID(child);
    control.className = className;
    control.text = ShownText(child, control.className);
    GetWindowRect(child, &control.rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&control.rect), 2);
    control.textFits = control.text.empty() || TextFits(child, control.className, control.text);
    shot.controls.push_back(control);
  }
  return shot;
}

// The string table's texts and the texts the code translates, each in
// English and as the localizer gives it.
void ReadStrings(SWalk& walk) {
  for (size_t i = 0; i < kSetupStringTableSize; ++i) {
    const SStringTableEntry& entry = kSetupStringTable[i];
    if (entry.id == IDS_WEB_SITE || entry.id == IDS_SUPPORT_SITE) continue;  // addresses
    walk.strings.emplace_back(entry.text, LoadSetupString(entry.id));
  }
  for (const char16_t* text : {kNoThreadText, kErrorCodeText, u"Change current destination folder"})
    walk.strings.emplace_back(text, TranslateSetupText(text));
}

// A step that shoots page id once it shows, then runs then.
std::function<bool()> Shoot(SWalk& walk, int id, std::function<void(HWND sheet, HWND page)> then = nullptr) {
  return OnPage(id, [&walk, id, then](HWND sheet, HWND page) {
    walk.pages.push_back(TakeShot(page, id));
    if (then) then(sheet, page);
  });
}

// The welcome page, then the sheet's buttons as it shows them (Next).
std::function<bool()> ShootWelcome(SWalk& walk, bool readStrings) {
  return Shoot(walk, IDD_WELCOME, [&walk, readStrings](HWND sheet, HWND) {
    walk.pages.push_back(TakeShot(sheet, 0));
    if (readStrings) ReadStrings(walk);
  });
}

void AcceptLicence(HWND, HWND page) {
  SendDlgItemMessageW(page, IDC_LICENCE_ACCEPT, BM_CLICK, 0, 0);
}

std::function<bool()> ShootLicenceAndAccept(SWalk& walk) {
  return Shoot(walk, IDD_LICENCE, AcceptLicence);
}

// The finish page, the sheet's buttons as it shows them (Finish), then
// Finish.
std::function<bool()> ShootFinish(SWalk& walk) {
  return Shoot(walk, IDD_FINISH, [&walk](HWND sheet, HWND) {
    walk.pages.push_back(TakeShot(sheet, 0));
    setup_test::PressSheetButton(sheet, PSBTN_FINISH);
  });
}

// The Windows Mobile build with every page: the device is a Pocket PC, and
// the downloads and the installation are held until their pages are shot.
SWalk WalkWindowsMobile(const std::wstring& language) {
  SWalk walk;
  setup_test::InstallStubs();
  setup_test::SStubDevice& device = setup_test::StubDevice();
  device.connected = true;
  device.width = 240;
  device.height = 320;
  device.platform = u"PocketPC";
  HANDLE downloads = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE installation = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  setup_test::DownloadStub().release = downloads;
  setup_test::InstallStub().release = installation;
  gui_test::RunScript({ShootWelcome(walk, true), NextFrom(IDD_WELCOME), ShootLicenceAndAccept(walk),
                       NextFrom(IDD_LICENCE), Shoot(walk, IDD_FOLDER), NextFrom(IDD_FOLDER),
                       Shoot(walk, IDD_COMPONENTS), NextFrom(IDD_COMPONENTS), Shoot(walk, IDD_PRODUCTS),
                       NextFrom(IDD_PRODUCTS),
                       Shoot(walk, IDD_DOWNLOADING, [downloads](HWND, HWND) { SetEvent(downloads); }),
                       Shoot(walk, IDD_INSTALLING, [installation](HWND, HWND) { SetEvent(installation); }),
                       ShootFinish(walk)});
  walk.exitCode = setup_test::RunSetupWithProfile(L"pages", (L"-language=" + language).c_str());
  walk.done = gui_test::ScriptDone();
  gui_test::StopScript();
  setup_test::RemoveStubs();
  CloseHandle(downloads);
  CloseHandle(installation);
  return walk;
}

// The Symbian build: two phones, so that the list shows, the first one
// taking the package.
SWalk WalkSymbian(const std::wstring& language) {
  SWalk walk;
  setup_test::CSimPhones phones;
  if (!phones.Loaded()) return walk;
  phones.Script({"phone S1 name=E61 type=0x02000020", "phone S2 name=E90 type=0x02000100"});
  setup_test::InstallStubs();
  auto onList = [](HWND sheet) {
    return setup_test::CurrentPageId(sheet) == IDD_SYMBIAN_DEVICES &&
           setup_test::IsSheetButtonEnabled(sheet, wizard::kSheetNextButton);
  };
  auto installed = [](HWND sheet) {
    return setup_test::CurrentPageId(sheet) == IDD_SYMBIAN_PROGRESS &&
           setup_test::IsSheetButtonEnabled(sheet, wizard::kSheetNextButton);
  };
  auto shootWhen = [&walk](auto ready, int id) {
    return [&walk, ready, id] {
      HWND sheet = setup_test::FindThreadSheet();
      if (!sheet || !ready(sheet)) return false;
      walk.pages.push_back(TakeShot(setup_test::CurrentPage(sheet), id));
      setup_test::PressSheetButton(sheet, PSBTN_NEXT);
      return true;
    };
  };
  gui_test::RunScript({ShootWelcome(walk, false), NextFrom(IDD_WELCOME), ShootLicenceAndAccept(walk),
                       NextFrom(IDD_LICENCE), shootWhen(onList, IDD_SYMBIAN_DEVICES),
                       shootWhen(installed, IDD_SYMBIAN_PROGRESS), ShootFinish(walk)});
  walk.exitCode = setup_test::RunSetupWithProfile(L"symbian", (L"-language=" + language).c_str());
  walk.done = gui_test::ScriptDone();
  gui_test::StopScript();
  setup_test::RemoveStubs();
  return walk;
}

// The walks are slow: each build and language is walked once for all tests.
const SWalk& Walk(const std::wstring& build, const std::wstring& language) {
  static std::map<std::wstring, SWalk> walks;
  const std::wstring key = build + L"/" + language;
  auto found = walks.find(key);
  if (found == walks.end())
    found =
        walks.emplace(key, build == L"symbian" ? WalkSymbian(language) : WalkWindowsMobile(language)).first;
  return found->second;
}

struct SBuild {
  const wchar_t* name;
  std::vector<int> pages;  // in the order the user meets them
  std::vector<const wchar_t*> languages;
};

const SBuild kBuilds[] = {
    {L"pages",
     {IDD_WELCOME, 0, IDD_LICENCE, IDD_FOLDER, IDD_COMPONENTS, IDD_PRODUCTS, IDD_DOWNLOADING, IDD_INSTALLING,
      IDD_FINISH, 0},
     {L"en", L"de", L"fr", L"es", L"it"}},
    {L"symbian",
     {IDD_WELCOME, 0, IDD_LICENCE, IDD_SYMBIAN_DEVICES, IDD_SYMBIAN_PROGRESS, IDD_FINISH, 0},
     {L"en", L"de"}},
};

std::wstring Describe(const std::wstring& where, const SControlShot& control) {
  return where + L" control " + std::to_wstring(control.id) + L" (" + control.className + L") " +
         std::to_wstring(control.rect.left) + L"," + std::to_wstring(control.rect.top) + L"-" +
         std::to_wstring(control.rect.right) + L"," + std::to_wstring(control.rect.bottom) + L" \"" +
         control.text.substr(0, 40) + L"\"";
}

std::wstring Where(const SBuild& build, const wchar_t* language, const SPageShot& page) {
  return std::wstring(build.name) + L"/" + language + L" page " + std::to_wstring(page.page) + L" (" +
         std::to_wstring(page.client.right) + L"x" + std::to_wstring(page.client.bottom) + L")";
}

// One finding a line, for the failure's message.
std::wstring Joined(const std::vector<std::wstring>& findings) {
  std::wstring text;
  for (const std::wstring& finding : findings) text += L"\n  " + finding;
  return text;
}

std::vector<int> PageIds(const SWalk& walk) {
  std::vector<int> ids;
  for (const SPageShot& page : walk.pages) ids.push_back(page.page);
  return ids;
}

class SetupPages : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_test::InstallPromptHooks();
    gui_test::Prompts().Reset();
  }
  void TearDown() override { gui_test::StopScript(); }
};

TEST_F(SetupPages, EveryControlLiesInsideItsPageAndEveryTextFitsItsControl) {
  std::vector<std::wstring> outside;
  std::vector<std::wstring> cut;
  for (const SBuild& build : kBuilds) {
    for (const wchar_t* language : build.languages) {
      const SWalk& walk = Walk(build.name, language);
      ASSERT_TRUE(walk.done) << build.name << L"/" << language;
      EXPECT_EQ(walk.exitCode, kExitDone) << build.name << L"/" << language;
      EXPECT_EQ(PageIds(walk), build.pages) << build.name << L"/" << language;
      for (const SPageShot& page : walk.pages) {
        for (const SControlShot& control : page.controls) {
          const RECT& r = control.rect;
          const RECT& c = page.client;
          if (r.left < c.left || r.top < c.top || r.right > c.right || r.bottom > c.bottom)
            outside.push_back(Describe(Where(build, language, page), control));
          if (!control.textFits) cut.push_back(Describe(Where(build, language, page), control));
        }
      }
    }
  }
  EXPECT_TRUE(outside.empty()) << "outside their page:" << Joined(outside);
  EXPECT_TRUE(cut.empty()) << "texts cut:" << Joined(cut);
}

// Texts that are the build's data, the same in every language: the
// product's title, the folder and e-mail fields, the extra products' names
// and descriptions, the screen type and a size.
bool IsData(int page, int id) {
  static const std::set<std::pair<int, int>> data = {
      {IDD_WELCOME, IDC_WELCOME_TITLE},  {IDD_FOLDER, IDC_FOLDER_EDIT},
      {IDD_FINISH, IDC_FINISH_EMAIL},    {IDD_COMPONENTS, IDC_SIZE_SCREEN_TYPE},
      {IDD_COMPONENTS, IDC_SIZE_TEXT},   {IDD_PRODUCTS, IDC_PRODUCT1_CHECK},
      {IDD_PRODUCTS, IDC_PRODUCT1_TEXT}, {IDD_PRODUCTS, IDC_PRODUCT2_CHECK},
      {IDD_PRODUCTS, IDC_PRODUCT2_TEXT}, {IDD_PRODUCTS, IDC_PRODUCT3_CHECK},
      {IDD_PRODUCTS, IDC_PRODUCT3_TEXT},
  };
  return data.count({page, id}) != 0;
}

TEST_F(SetupPages, GermanLeavesNoEnglishTextOnAnyPageNorInTheMessages) {
  std::vector<std::wstring> english;
  for (const SBuild& build : kBuilds) {
    const SWalk& en = Walk(build.name, L"en");
    const SWalk& de = Walk(build.name, L"de");
    ASSERT_TRUE(en.done && de.done) << build.name;
    ASSERT_EQ(PageIds(de), PageIds(en)) << build.name;
    size_t compared = 0;
    for (size_t p = 0; p < en.pages.size(); ++p) {
      const SPageShot& enPage = en.pages[p];
      const SPageShot& dePage = de.pages[p];
      ASSERT_EQ(dePage.controls.size(), enPage.controls.size()) << build.name << L" page " << enPage.page;
      // The welcome page's caption is the product's name; the sheet's shot shares its page's.
      if (enPage.page != IDD_WELCOME && enPage.page != 0 && dePage.caption == enPage.caption)
        english.push_back(Where(build, L"de", dePage) + L" caption \"" + dePage.caption + L"\"");
      for (size_t i = 0; i < enPage.controls.size(); ++i) {
        const SControlShot& control = enPage.controls[i];
        if (control.text.empty() || IsData(enPage.page, control.id)) continue;
        ++compared;
        if (dePage.controls[i].text == control.text)
          english.push_back(Describe(Where(build, L"de", dePage), dePage.controls[i]));
      }
    }
    EXPECT_GT(compared, 20u) << build.name;
  }
  // Every message, but the sites' addresses.
  const SWalk& de = Walk(L"pages", L"de");
  EXPECT_GT(de.strings.size(), 25u);
  for (const auto& [text, translated] : de.strings)
    if (translated == text) english.push_back(L"message \"" + std::wstring(text.begin(), text.end()) + L"\"");
  EXPECT_TRUE(english.empty()) << "English under German:" << Joined(english);
}

TEST_F(SetupPages, AnInstallationThatCannotStartIsToldInTheUsersLanguage) {
  setup_test::InstallStubs();
  setup_test::InstallStub().noWorker = true;
  setup_test::DownloadStub().noWorker = true;
  gui_test::RunScript({NextFrom(IDD_WELCOME), OnPage(IDD_LICENCE, AcceptLicence), NextFrom(IDD_LICENCE),
                       NextFrom(IDD_FOLDER), NextFrom(IDD_COMPONENTS),
                       OnPage(IDD_INSTALLING, [](HWND sheet, HWND) { setup_test::CancelSheet(sheet); })});
  EXPECT_EQ(setup_test::RunSetupWithProfile(L"pages", L"-language=de"), kExitInstallFailed);
  EXPECT_TRUE(gui_test::ScriptDone());
  setup_test::RemoveStubs();
  EXPECT_EQ(gui_test::Prompts().messages,
            std::vector<std::u16string>{u"Interner Fehler bei der Installation."});
}

}  // namespace
