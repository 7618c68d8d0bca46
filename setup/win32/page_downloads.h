#pragma once
// The downloading page (dialog 132): fetches the packages of the checked
// components and the ticked products that the build does not carry, with
// a bar for the file and one for all. The download list is built when the
// page is first shown, and again (with its counts) when it is shown after
// the choices it came from changed (Back to the components or products
// page), into a folder of the run's own (GetDownloadFolder),
// from which the installation moves each checked file into the
// application manager's installation folder; each activation starts the
// downloads (StartDownloads of
// page_workers.h) and the page moves on by itself when they end; with
// nothing to download it skips itself in the direction of travel. Back
// and Next are refused while the downloads run; Cancel stops them, waits
// for the thread and deletes every file of the list, whatever the
// thread's end.
//
// The thread's questions (no connection, an address that cannot be
// opened, a failing read) are Abort/Retry/Ignore boxes owned by the sheet.
// Abort cancels the wizard (pressed once the question's send returned);
// Ignore drops the item, or without a connection goes on to the
// installation with nothing downloaded (an Abort sets the cancel flag
// before the thread gets its answer). A file the thread refuses itself
// (damaged, no usable name, not written) is told in a box the same way and
// counts as a chosen item not installed, as do the items of downloads
// whose thread cannot start or whose folder cannot be made, and, in a
// Symbian build (whose phone gets the package alone), every chosen
// download: none is fetched there. A Cancel that comes while any of these boxes
// is up is pressed again once it is answered, and counts as Abort; a
// question or refusal sent while Cancel waits for the thread gets no box.

#include <windows.h>

#include <memory>
#include <string>

#include "setup/win32/download_thread.h"
#include "setup/win32/page_layout.h"
#include "setup/win32/page_workers.h"
#include "setup/wizard_choices.h"

class CPropPageStep8;
class CPropPageStep9;

class CPropPageStep10 : public CSetupPage {
 public:
  CPropPageStep10(const CPropPageStep8& components, const CPropPageStep9& products);

  LRESULT OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  bool OnQueryCancel() override;

 protected:
  bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  // Builds the list for choices anew: what the list before it downloaded
  // is deleted and what it counted as not installed taken back.
  void BuildList(const SWizardChoices& choices);
  void OnFileStart(WPARAM file, const SDownloadFileStart& start);
  void OnFileProgress(WPARAM file, size_t bytes);
  void OnFileDone();
  // A box owned by the sheet while the thread waits for it: a Cancel
  // pressed meanwhile cannot join the thread from inside the box, so it is
  // pressed again once the box is gone. The box's answer, IDABORT when
  // Cancel came (Cancel is then pressed).
  int ShowWhileThreadWaits(const std::u16string& text, UINT flags);
  LRESULT Ask(UINT message, const char16_t* address);
  void OnRefused(WPARAM why, const char16_t* address);
  void OnEnd(WPARAM end, LPARAM run);
  void ShowCount();

  const CPropPageStep8& m_components;
  const CPropPageStep9& m_products;
  CPageWorker m_worker;
  std::shared_ptr<CDownloadCancel> m_cancel = std::make_shared<CDownloadCancel>();
  bool m_built = false;
  SWizardChoices m_builtFrom;  // the choices the list was built from
  // Chosen items this page counted as not installed for the list as built.
  size_t m_notInstalled = 0;
  size_t m_files = 0;      // files in the list as built
  size_t m_done = 0;       // files done in this run
  uint64_t m_fileBytes = 0;
  WPARAM m_file = 0;       // the file the file bar shows (the thread's file parameter)
  int m_fileShift = 0;     // the file bar counts bytes >> m_fileShift
  bool m_asking = false;   // a box the thread waits for is up
  bool m_cancelAfterQuestion = false;  // Cancel came while it was up
};

// What the user chose on the components and products pages, copied.
SWizardChoices CollectWizardChoices(const CPropPageStep8& components, const CPropPageStep9& products);

// The folder downloads go to: "Downloads\" in the run's own folder
// (run_folder.h; made); false when there is no application manager, whose
// folder alone could take them, or the folder cannot be made.
bool GetDownloadFolder(std::u16string& folder);

// Tests: what the downloading page asks for the folder in place of
// GetDownloadFolder (null restores it), so that a stand-in of the downloads
// needs no application manager.
using DownloadFolderFinder = bool (*)(std::u16string& folder);
void SetDownloadFolderFinder(DownloadFolderFinder finder);
