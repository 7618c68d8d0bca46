#pragma once
// The components page (dialog 117): the build's components in a tree with
// check boxes, the selected one's description beside it, and, when the
// build knows screen types, a line below the tree with the space the
// checked components need on a device of the chosen screen type, whose
// name is a link that opens a menu of the types.
//
// The components are read from the resources when the page object is made
// (with the sheet), their states set there, so the installation has them
// whether or not the page is ever shown. A build without components skips
// the page.

#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>

#include <string>
#include <vector>

#include "setup/component_tables.h"
#include "setup/components_model.h"
#include "setup/win32/features_tree.h"
#include "setup/win32/hyperlink.h"
#include "setup/win32/page_layout.h"

class CPropPageStep8 : public CSetupPage {
 public:
  CPropPageStep8();
  ~CPropPageStep8() override;

  const CComponentsModel& GetModel() const { return m_model; }
  const CFeaturesTree& GetTree() const { return m_tree; }
  const std::vector<std::u16string>& GetScreenTypeNames() const { return m_screenTypeNames; }

  LRESULT OnSetActive() override;

 protected:
  void OnInitPage() override;
  bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void LoadComponents();
  void OnFirstShow();
  void ShowComponentDescription(HTREEITEM item);
  // Lays out the size line for screen type type: with makeRoom the tree,
  // the description box and its text first give up the line's room, with
  // create its windows are made.
  void LayoutSizeLine(size_t type, bool makeRoom, bool create);
  void UpdateSizeText();
  void ShowScreenTypeMenu();

  CComponentsModel m_model;
  std::vector<std::u16string> m_screenTypeNames;
  std::vector<SScreenSize> m_screenSizes;
  CFeaturesTree m_tree;
  HIMAGELIST m_stateImages = nullptr;
  CHyperLink m_screenTypeLink;
  bool m_shown = false;
};

// Tracks menu at (x, y) in screen coordinates for owner; a point on no
// monitor has x brought into the nearest monitor's work area first. The
// chosen command, 0 for none.
UINT TrackMenuAtPoint(int x, HMENU menu, int y, HWND owner);
