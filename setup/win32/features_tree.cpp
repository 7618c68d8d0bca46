// The components tree control.

#include "setup/win32/features_tree.h"


#include "foundation/sys/win32/wide.h"
#include "platform/wizard/controls.h"
#include "setup/win32/wizard_messages.h"

namespace {

// Keeps a tree control in step with a component model. Load builds the items in index order;
// m_items leads from index to item, the item's data back. Clicks on a state image and Space go
// through ToggleItem to the model, and after a change every state image is set again, so that
// other components changed by the same toggle show it too. Attach must come first, since Load uses
// the model unchecked. The shift moves a state number into the bits of TVIS_STATEIMAGEMASK: state
// 2 is held as 0x2000.
constexpr int kStateShift = 12;

}  // namespace

bool CFeaturesTree::Attach(HWND tree, CComponentsModel& model) {
  if (!SubclassWindow(tree)) return false;
  m_model = &model;
  Load();
  return true;
}

void CFeaturesTree::Load() {
  const wizard::CTreeViewCtrl tree(m_hWnd);
  tree.DeleteAllItems();
  m_items.assign(m_model->GetCount(), nullptr);
  for (size_t i = 0; i < m_model->GetCount(); ++i) {
    const int parent = m_model->GetParent(i);
    // The model must list a parent before its children: the entry of a later one would still be
    // null here.
    HTREEITEM parentItem = parent >= 0 ? m_items[size_t(parent)] : TVI_ROOT;
    m_items[i] = tree.InsertItem(W(m_model->GetRecord(i).Name.c_str()), parentItem, TVI_LAST, LPARAM(i));
  }
  ShowStates();
  // Every branch open, so that no component hides below a closed one.
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i] && m_model->HasChildren(i)) tree.Expand(m_items[i]);
}

void CFeaturesTree::ShowStates() const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]) SetState(int(m_model->GetState(i)), m_items[i]);
}

int CFeaturesTree::GetState(HTREEITEM item) const {
  return int(wizard::CTreeViewCtrl(m_hWnd).GetItemState(item, TVIS_STATEIMAGEMASK) >> kStateShift);
}

void CFeaturesTree::SetState(int state, HTREEITEM item) const {
  // The mask limits the change to the image bits, so an item stays expanded or selected as it was.
  wizard::CTreeViewCtrl(m_hWnd).SetItemState(item, UINT(state) << kStateShift, TVIS_STATEIMAGEMASK);
}

size_t CFeaturesTree::GetItemIndex(HTREEITEM item) const {
  return size_t(wizard::CTreeViewCtrl(m_hWnd).GetItemData(item));
}

HTREEITEM CFeaturesTree::FindItem(size_t index) const {
  return index < m_items.size() ? m_items[index] : nullptr;
}

void CFeaturesTree::ToggleItem(HTREEITEM item) {
  if (!item || !m_model) return;
  const size_t index = GetItemIndex(item);
  // Item data that cannot be read comes back as 0, a valid index; comparing the item itself keeps
  // component 0 from being toggled by mistake.
  if (index >= m_model->GetCount() || m_items[index] != item) return;
  switch (m_model->Toggle(index)) {
    case EToggleResult::kChanged:
      ShowStates();
      ::PostMessageW(GetParent(), WM_FEATURES_CHANGED, 0, 0);
      break;
    case EToggleResult::kLocked:
    case EToggleResult::kConflict:
      // The model refused, so there is no new state to show and the parent is not told.
      MessageBeep(MB_ICONERROR);
      break;
    case EToggleResult::kNoCheckBox:
      break;
  }
}

uint64_t CFeaturesTree::SumSizes() const {
  // Without a model, as before Attach, the sum is 0.
  return m_model ? m_model->SumSizes(m_screenType) : 0;
}

bool CFeaturesTree::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const wizard::CTreeViewCtrl tree(m_hWnd);
  switch (message) {
    case WM_LBUTTONDOWN: {
      UINT flags = 0;
      HTREEITEM item = tree.HitTest(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))}, &flags);
      // A click on the box toggles without selecting the item.
      if (!item || !(flags & TVHT_ONITEMSTATEICON)) return false;
      ToggleItem(item);
      result = 0;
      return true;
    }
    case WM_KEYDOWN:
      if (wParam != VK_SPACE) return false;
      ToggleItem(tree.GetSelectedItem());
      result = 0;
      return true;
    case WM_CHAR:
      // The Space of a toggle is no search key.
      if (wParam != L' ') return false;
      result = 0;
      return true;
    default:
      return false;
  }
}
