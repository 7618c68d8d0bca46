// The components model: tree, states, dependencies and space.

#include "setup/components_model.h"

#include <algorithm>

// Turns the flat component table into a tree with check states and keeps those states consistent
// with the dependencies. Loading stores the records and their space values, then derives the
// parents, then the initial states, which rely on knowing who has children. Toggling walks the
// dependencies in one direction to check and in the other to uncheck. The space totals are
// computed from the current states on each call. All per-component vectors share the table's
// index.
void CComponentsModel::Load(std::vector<SComponentRecord> records, size_t screenTypes,
                            const std::vector<uint32_t>* space) {
  m_records = std::move(records);
  const size_t count = m_records.size();
  m_screenTypes = screenTypes;
  m_space.assign(count, std::vector<uint32_t>());
  // Only whole rows are taken: with 2 screen types and 5 values, components 0 and 1 get theirs,
  // and component 2 keeps an empty row.
  if (space && screenTypes > 0) {
    for (size_t i = 0; i < count; ++i) {
      // Compared by division, so that no product of the two can overflow.
      if (space->size() / screenTypes <= i) break;
      const auto first = space->begin() + std::ptrdiff_t(i * screenTypes);
      m_space[i].assign(first, first + std::ptrdiff_t(screenTypes));
    }
  }
  BuildParents();
  SetInitialStates();
}

// Relies on table order, since a component's parent always has a smaller index and is already
// settled. For levels 0, 1, 2, 1 the last component climbs from 2 to its sibling 1 and takes over
// parent 0. For levels 0, 2, 1 it climbs past 1 to component 0, which becomes its parent.
void CComponentsModel::BuildParents() {
  const size_t count = m_records.size();
  m_parents.assign(count, -1);
  m_hasChildren.assign(count, false);
  for (size_t i = 1; i < count; ++i) {
    const int previous = int(i) - 1;
    const int32_t level = m_records[i].Level;
    int parent = -1;
    if (level > m_records[size_t(previous)].Level) {
      parent = previous;
    } else {
      // Climb from the previous component to the nearest ancestor that is
      // not deeper than this one: at the same level it is a sibling, above
      // it (a table that skipped a level) it is the parent.
      int ancestor = previous;
      while (ancestor >= 0 && m_records[size_t(ancestor)].Level > level) ancestor = m_parents[size_t(ancestor)];
      if (ancestor >= 0) parent = m_records[size_t(ancestor)].Level == level ? m_parents[size_t(ancestor)] : ancestor;
    }
    m_parents[i] = parent;
    if (parent >= 0) m_hasChildren[size_t(parent)] = true;
  }
}

void CComponentsModel::SetInitialStates() {
  const size_t count = m_records.size();
  m_states.assign(count, kStateNone);
  // Components with children are skipped below and so stay locked.
  m_locked.assign(count, true);
  for (size_t i = 0; i < count; ++i) {
    if (m_hasChildren[i]) continue;
    const SComponentRecord& record = m_records[i];
    m_locked[i] = !record.MayChange;
    if (record.CheckedByDefault)
      m_states[i] = record.MayChange ? kStateChecked : kStateFixed;
    else
      m_states[i] = kStateUnchecked;
  }
  // A separate pass, because a needed component may come later in the table and the first pass
  // would overwrite its fixed state.
  for (size_t i = 0; i < count; ++i) {
    if (m_states[i] != kStateFixed) continue;
    for (size_t needed : CollectNeeded(i)) {
      m_states[needed] = kStateFixed;
      m_locked[needed] = true;
    }
  }
}

bool CComponentsModel::IsCheckable(size_t index) const {
  return index < m_records.size() && !m_hasChildren[index];
}

// The index must be valid, as it is used unchecked. Marking it as seen at the start keeps it out
// of the result even when a cycle leads back to it.
std::vector<size_t> CComponentsModel::CollectNeeded(size_t index) const {
  std::vector<bool> seen(m_records.size(), false);
  seen[index] = true;
  std::vector<size_t> found;
  std::vector<size_t> pending{index};
  while (!pending.empty()) {
    const size_t next = pending.back();
    pending.pop_back();
    for (uint8_t dependency : m_records[next].Dependencies) {
      if (!IsCheckable(dependency) || seen[dependency]) continue;
      seen[dependency] = true;
      found.push_back(dependency);
      pending.push_back(dependency);
    }
  }
  return found;
}

// Records list only what they need, so the reverse direction scans the whole table once for each
// component reached.
std::vector<size_t> CComponentsModel::CollectDependents(size_t index) const {
  const size_t count = m_records.size();
  std::vector<bool> seen(count, false);
  seen[index] = true;
  std::vector<size_t> found;
  std::vector<size_t> pending{index};
  while (!pending.empty()) {
    const size_t needed = pending.back();
    pending.pop_back();
    for (size_t i = 0; i < count; ++i) {
      if (seen[i] || !IsCheckable(i)) continue;
      const std::vector<uint8_t>& list = m_records[i].Dependencies;
      if (std::find(list.begin(), list.end(), needed) == list.end()) continue;
      seen[i] = true;
      found.push_back(i);
      pending.push_back(i);
    }
  }
  return found;
}

// If A needs B and B needs C, checking A checks all three. Unchecking C then unchecks A and B too,
// while unchecking A alone leaves B and C checked.
EToggleResult CComponentsModel::Toggle(size_t index) {
  if (!IsCheckable(index)) return EToggleResult::kNoCheckBox;
  if (m_locked[index]) return EToggleResult::kLocked;
  if (m_states[index] == kStateUnchecked) {
    const std::vector<size_t> needed = CollectNeeded(index);
    // All needed components are examined before the first state is written, so that a refusal
    // leaves nothing half changed.
    for (size_t i : needed)
      if (m_states[i] == kStateUnchecked && m_locked[i]) return EToggleResult::kConflict;
    m_states[index] = kStateChecked;
    for (size_t i : needed)
      if (m_states[i] == kStateUnchecked) m_states[i] = kStateChecked;
    return EToggleResult::kChanged;
  }
  const std::vector<size_t> dependents = CollectDependents(index);
  for (size_t i : dependents)
    if (m_states[i] == kStateFixed) return EToggleResult::kConflict;
  m_states[index] = kStateUnchecked;
  for (size_t i : dependents)
    if (m_states[i] == kStateChecked) m_states[i] = kStateUnchecked;
  return EToggleResult::kChanged;
}

bool CComponentsModel::GetSpace(size_t index, size_t screenType, uint32_t* bytes) const {
  // The second test uses the component's own row, so an empty row gives false and leaves bytes
  // untouched.
  if (index >= m_space.size() || screenType >= m_space[index].size()) return false;
  *bytes = m_space[index][screenType];
  return true;
}

uint64_t CComponentsModel::SumSizes(size_t screenType) const {
  // Summed in 64 bits, since a few 32-bit values can together exceed 4 GB.
  uint64_t total = 0;
  for (size_t i = 0; i < m_records.size(); ++i) {
    uint32_t bytes = 0;
    if ((m_states[i] == kStateChecked || m_states[i] == kStateFixed) && GetSpace(i, screenType, &bytes)) total += bytes;
  }
  return total;
}
