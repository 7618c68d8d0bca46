#pragma once
// CFeaturesTree: the components page's tree control (1033) showing a
// CComponentsModel: one item per component under its parent, in table
// order, the item's lParam the component's index, its state image the
// component's check state (state_images: none, unchecked, checked, fixed).
// A click on an item's check box, or Space on the selected item, toggles
// it through the model; a refused toggle beeps. After every change the
// tree posts WM_FEATURES_CHANGED to its parent. The selected screen type,
// for the space sums, lives here too.
//
// The model must outlive the tree; user-interface thread only.

#include <windows.h>
// Needs the types of windows.h above it.
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "platform/wizard/window_impl.h"
#include "setup/components_model.h"

class CFeaturesTree : public wizard::CWindowImpl {
 public:
  // Takes over tree for model and builds its items (Load). False when the
  // window cannot be taken over.
  bool Attach(HWND tree, CComponentsModel& model);
  // Inserts an item per component, expands those with children and shows
  // the model's states.
  void Load();
  // Sets every item's state image from the model.
  void ShowStates() const;

  // The state image of item as the control holds it (0 to 3).
  int GetState(HTREEITEM item) const;
  void SetState(int state, HTREEITEM item) const;
  // The component index of item (its lParam); 0 when it cannot be read.
  size_t GetItemIndex(HTREEITEM item) const;
  // The item of component index, or null.
  HTREEITEM FindItem(size_t index) const;
  // Toggles item's component, as a click on its check box does.
  void ToggleItem(HTREEITEM item);

  size_t GetScreenType() const { return m_screenType; }
  void SetScreenType(size_t type) { m_screenType = type; }
  // The space the checked components need on the selected screen type.
  uint64_t SumSizes() const;
  const CComponentsModel& GetModel() const { return *m_model; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  CComponentsModel* m_model = nullptr;
  std::vector<HTREEITEM> m_items;
  size_t m_screenType = 0;
};
