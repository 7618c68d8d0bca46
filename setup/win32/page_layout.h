#pragma once
// What the wizard's pages share: their translation and width, the header
// band (1022 white band, 1021 bitmap, 1010 bold title, 1011 subtitle, 1007
// line under it), fitting a page above the sheet's buttons, the setup's
// fonts, and CSetupPage, the base of every page.
//
// User-interface thread only.

#include <windows.h>

#include <vector>

#include "platform/wizard/dialog_resize.h"
#include "platform/wizard/gdi.h"
#include "platform/wizard/property_page.h"

// Every page's width in pixels.
inline constexpr int kPageWidth = 500;

// True when pages and dialogs pass through the localizer (a build with a
// language file: one language, or many).
bool ArePagesTranslated();

// Translates page (when ArePagesTranslated) and sets its width to
// kPageWidth, the height unchanged.
void PreparePage(HWND page);

// Moves page to the sheet's client origin, the client's full width, down
// to one pixel above the sheet's separator line; the header bitmap 1021,
// when the page has one, to the right edge at the top; the side picture,
// when the page has one, as tall as the page.
void FitPageAboveButtons(HWND page);
// Moves the line 1007 to x 2 right under the band 1022, as wide as the
// page less 4 pixels.
void PlaceHeaderSeparator(HWND page);
// Removes the gap between page's height and the sheet's separator line:
// Cancel, Back, Next, Finish and the line move up by it and the sheet
// becomes that much shorter.
void ShrinkSheetToPage(HWND sheet, HWND page);
// Disables the sheet's Cancel button.
void DisableSheetCancel(HWND page);
// Hides control id of window when it exists.
void HideControl(HWND window, int id);
// True while page is the sheet's current page.
bool IsCurrentPage(HWND page);

// A "Microsoft Sans Serif" font of heightTenths tenths of a point.
bool CreateSetupFont(wizard::CFont& font, int heightTenths, bool bold);
// The bold font of the titles, made on first use from title's font and
// kept for the program's life.
HFONT GetTitleFont(HWND title);

// WM_CTLCOLORSTATIC of the header: the title 1010 drawn in the bold font
// and the subtitle 1011, both transparent on the band. False for other
// controls.
bool OnTitleColor(WPARAM dc, LPARAM control, LRESULT& result);

// A page of the setup's wizard: prepared (translated, its width set) on
// WM_INITDIALOG before the page's own set-up, the header's colours
// answered, and the header laid out on activation. Once the wizard is
// closing after a cancel during a device wait (device_calls.h), a page
// that is moved to answers its activation itself and starts nothing. The
// controls of its resize map follow the page's size from the template's
// layout on: the map is made before the page is set to its width, so that
// every control keeps the template's margins at whatever size the sheet
// gives the page.
//
// The sheet shows a page's caption as its own while the page shows, taken
// from the template before the page exists to be translated: a page made
// once a language is loaded takes the translated caption as its title.
class CSetupPage : public wizard::CPropertyPage {
 public:
  explicit CSetupPage(UINT templateId, std::vector<wizard::SResizeItem> resize = {});

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) final;

 protected:
  // WM_INITDIALOG, once the page is prepared.
  virtual void OnInitPage() {}
  // Every other message before the common handling; true when handled.
  virtual bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // On activation of a page with the header: fits the page, places the
  // line, and enables buttons (PSWIZB_*).
  void ShowHeaderPage(DWORD buttons) const;
  // Makes the resize map afresh from the controls' places now, for a page
  // that moved them itself at its present size.
  void ResetResizeLayout();

 private:
  std::vector<wizard::SResizeItem> m_resizeItems;
  wizard::CDialogResize m_resize;
};
