#pragma once
// The components the user chooses from: a tree built from the records'
// levels, a check state per component, the dependencies between them kept
// consistent, and the space the checked ones need on each screen type.
// The components page's tree control only shows this model; the
// installation and the download list read their states from it.
//
// Check states (the tree's state images): kStateNone for a component that
// has children (no check box), kStateUnchecked, kStateChecked, and
// kStateFixed (checked, the user may not change it). The states are set
// when the model is loaded, whether or not the page is ever shown:
//   - a leaf with the checked-by-default and may-change flags starts
//     checked, with only the checked-by-default flag fixed, else unchecked;
//   - every component that a fixed one needs (directly or through others)
//     is fixed too, so that unchecking it cannot break a fixed component.
// A component is locked when the user may not change it: its may-change
// flag is off, or it was fixed because a fixed component needs it.
//
// Dependencies name components by table index; an index that names no
// component, or one with children, is ignored. Walks over dependencies
// visit each component once, so a cycle ends.
//
// Plain data, no threads of its own: the page changes it on the
// user-interface thread, and others read a copy of its states
// (GetStates) taken there.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "setup/component_tables.h"

enum ECheckState : uint8_t {
  kStateNone = 0,
  kStateUnchecked = 1,
  kStateChecked = 2,
  kStateFixed = 3,
};

// What a toggle did.
enum class EToggleResult {
  kChanged,    // the component and its dependencies changed
  kLocked,     // the component may not change (the page beeps)
  kConflict,   // it would need a locked unchecked component, or uncheck a fixed one (beeps)
  kNoCheckBox  // a component with children: nothing to toggle
};

class CComponentsModel {
 public:
  // Takes records (in table order), the number of screen types and the
  // space table (null: no component has space values; component i has
  // values only when the table holds all screenTypes of them). Builds the
  // tree and sets the initial states; a model loaded before is replaced.
  void Load(std::vector<SComponentRecord> records, size_t screenTypes, const std::vector<uint32_t>* space);

  size_t GetCount() const { return m_records.size(); }
  bool IsEmpty() const { return m_records.empty(); }
  const SComponentRecord& GetRecord(size_t index) const { return m_records[index]; }
  // The parent's index, or -1 for a top-level component.
  int GetParent(size_t index) const { return m_parents[index]; }
  bool HasChildren(size_t index) const { return m_hasChildren[index]; }
  ECheckState GetState(size_t index) const { return m_states[index]; }
  bool IsLocked(size_t index) const { return m_locked[index]; }
  // Every component's state, in table order.
  const std::vector<ECheckState>& GetStates() const { return m_states; }

  // Toggles a component between unchecked and checked, as a click on its
  // check box does. Checking it checks everything it needs; unchecking it
  // unchecks everything that needs it. A refused toggle changes nothing.
  EToggleResult Toggle(size_t index);

  size_t GetScreenTypeCount() const { return m_screenTypes; }
  // The space component index needs on screenType; false when it has no
  // space values.
  bool GetSpace(size_t index, size_t screenType, uint32_t* bytes) const;
  // The space all checked and fixed components need on screenType.
  uint64_t SumSizes(size_t screenType) const;

 private:
  void BuildParents();
  void SetInitialStates();
  // True for an index that names a component with a check box.
  bool IsCheckable(size_t index) const;
  // The components index needs, directly or not, without index itself.
  std::vector<size_t> CollectNeeded(size_t index) const;
  // The components that need index, directly or not, without index itself.
  std::vector<size_t> CollectDependents(size_t index) const;

  std::vector<SComponentRecord> m_records;
  std::vector<int> m_parents;
  std::vector<bool> m_hasChildren;
  std::vector<ECheckState> m_states;
  std::vector<bool> m_locked;
  size_t m_screenTypes = 0;
  // Per component its space values (screen types in order), or empty.
  std::vector<std::vector<uint32_t>> m_space;
};
