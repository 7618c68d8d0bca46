// The tree's nodes.

#include "viewer/tree_model.h"

#include <algorithm>
#include <utility>

#include "foundation/sys/localized_string.h"
#include "foundation/wstr.h"
#include "resources/viewer/strings.h"
#include "viewer/list_modes.h"

namespace {

// Turns an opened document's folder index, message folders and PIM arrays into flat node vectors
// in which parents are named by index. BuildTreeRoots decides which top-level nodes exist and
// fills each through its own builder. File and registry folders come one level at a time, while
// message folders are placed whole by an explicit stack shared between PushChildren and
// PlaceSmsFolders. That walk depends on the m_visited marks already being set in the reader's
// folders, since they decide which folders belong to a subtree and which stand at the top.
bool IsReplacedRoot(const CSmsReader::CSmsFolder* folder) {
  return folder->m_messages.count == 0 && folder->m_name.CompareNoCase(CSmsReader::kRootFolderName) == 0;
}

// A folder to place: under parent (node index), taken from a call with
// (below) or without (top) a given folder.
struct SPending {
  const CSmsReader::CSmsFolder* folder;
  int parent;
};

// Skips null entries and children without the m_visited mark. Those get their own top node from
// BuildSmsFolderNodes when it is called without a folder, so placing them here too would show them
// twice.
void PushChildren(std::vector<SPending>& stack, const CSmsReader::CSmsFolder* folder, int parent) {
  // Reversed, so that they come off the stack in array order.
  for (int i = folder->m_children.count - 1; i >= 0; --i) {
    const CSmsReader::CSmsFolder* child = folder->m_children.data[i];
    if (child && child->m_visited) stack.push_back({child, parent});
  }
}

// Each folder is popped, placed, and its children pushed on top, so a whole subtree is finished
// before the next sibling. Folders A (child A1) and B give A with parent -1, A1 with parent 0, B
// with parent -1.
void PlaceSmsFolders(std::vector<SPending>& stack, std::vector<STreeNode>& nodes) {
  while (!stack.empty()) {
    const SPending pending = stack.back();
    stack.pop_back();
    if (IsReplacedRoot(pending.folder)) {
      // The children inherit the replaced folder's own parent, so they move up one level and no
      // index refers to a node that was never added.
      PushChildren(stack, pending.folder, pending.parent);
      continue;
    }
    STreeNode node;
    node.parent = pending.parent;
    node.text = pending.folder->m_name;
    node.param = reinterpret_cast<intptr_t>(pending.folder);
    nodes.push_back(node);
    // The index of the node just added, which keeps every parent ahead of its children.
    PushChildren(stack, pending.folder, int(nodes.size()) - 1);
  }
}

// Checks the same five arrays as BuildPimCategoryNodes, so the PIM node never appears without a
// category below it. Keep the two in step.
bool HasPimEntries(const CPimReader& pim) {
  return pim.m_speedDials.count > 0 || pim.m_contacts.count > 0 || pim.m_tasks.count > 0 ||
         pim.m_callLog.count > 0 || pim.m_appointments.count > 0;
}

STreeRoot MakeRoot(ETreeRootKind kind, uint32_t textId, int image) {
  STreeRoot root;
  root.kind = kind;
  root.text = LoadLocalizedString(textId);
  root.image = image;
  return root;
}

}  // namespace

std::vector<STreeNode> BuildFolderNodes(CItemsList::CTreeItem* first) {
  std::vector<CItemsList::CTreeItem*> folders;
  for (CItemsList::CTreeItem* f = first; f; f = f->GetNextSibling()) folders.push_back(f);
  // Stable, so names differing only in case keep their sibling order.
  std::stable_sort(folders.begin(), folders.end(), ItemNameLess<CItemsList::CTreeItem>);
  std::vector<STreeNode> nodes;
  for (CItemsList::CTreeItem* folder : folders) {
    STreeNode node;
    node.text = folder->GetName();
    node.param = reinterpret_cast<intptr_t>(folder);
    node.placeholder = folder->GetFirstChild() != nullptr;
    nodes.push_back(node);
  }
  return nodes;
}

std::vector<STreeNode> BuildSmsFolderNodes(const CSmsReader& sms, const CSmsReader::CSmsFolder* folder) {
  std::vector<STreeNode> nodes;
  std::vector<SPending> stack;
  if (folder) {
    PushChildren(stack, folder, -1);
  } else {
    // Pushed backwards for the same reason as in PushChildren: the last one pushed is placed
    // first.
    for (int i = sms.m_folders.count - 1; i >= 0; --i) {
      const CSmsReader::CSmsFolder* f = sms.m_folders.data[i];
      if (f && !f->m_visited) stack.push_back({f, -1});
    }
  }
  PlaceSmsFolders(stack, nodes);
  return nodes;
}

std::vector<STreeNode> BuildSmsFolderNodes(const CSmsReader& sms) {
  std::vector<STreeNode> nodes;
  // Without this check a null root would select the other mode of the call, and the unreached
  // folders would be listed twice.
  if (sms.GetRoot()) nodes = BuildSmsFolderNodes(sms, sms.GetRoot());
  const int offset = int(nodes.size());
  for (STreeNode node : BuildSmsFolderNodes(sms, nullptr)) {
    // Parent indexes count from the start of their own vector. After 3 root nodes, a parent of 0
    // becomes 3, while -1 still means the top.
    if (node.parent >= 0) node.parent += offset;
    nodes.push_back(node);
  }
  return nodes;
}

std::vector<STreeNode> BuildPimCategoryNodes(const CPimReader& pim) {
  const struct {
    uint32_t textId;
    int category;
    int count;
  } categories[] = {
      {IDS_TREE_CONTACTS, PIM_CATEGORY_CONTACTS, pim.m_contacts.count},
      {IDS_TREE_TASKS, PIM_CATEGORY_TASKS, pim.m_tasks.count},
      {IDS_TREE_APPOINTMENTS, PIM_CATEGORY_APPOINTMENTS, pim.m_appointments.count},
      {IDS_TREE_CALL_LOG, PIM_CATEGORY_CALL_LOG, pim.m_callLog.count},
      {IDS_TREE_SPEED_DIAL, PIM_CATEGORY_SPEED_DIAL, pim.m_speedDials.count},
  };
  std::vector<STreeNode> nodes;
  for (const auto& c : categories) {
    if (c.count == 0) continue;
    STreeNode node;
    node.text = LoadLocalizedString(c.textId);
    node.param = c.category;
    nodes.push_back(node);
  }
  return nodes;
}

std::vector<STreeRoot> BuildTreeRoots(const CItemsList& items, bool standalone, const CSmsReader& sms,
                                      const CPimReader& pim) {
  std::vector<STreeRoot> roots;
  if (!standalone) {
    STreeRoot files = MakeRoot(ETreeRootKind::Files, IDS_TREE_FILES, kTreeImageFiles);
    // Without a files root the Files node is still shown, but empty and not expanded.
    if (items.GetFilesRoot()) {
      files.nodes = BuildFolderNodes(items.GetFilesRoot()->GetFirstChild());
      files.expand = true;
    }
    roots.push_back(std::move(files));
  }
  if (items.GetRegistryRoot() && items.GetRegistryRoot()->GetFirstChild()) {
    STreeRoot registry = MakeRoot(ETreeRootKind::Registry, IDS_TREE_REGISTRY, kTreeImageRegistry);
    registry.nodes = BuildFolderNodes(items.GetRegistryRoot()->GetFirstChild());
    registry.expand = true;
    roots.push_back(std::move(registry));
  }
  if (sms.HasFolders()) {
    STreeRoot messages = MakeRoot(ETreeRootKind::Messages, IDS_TREE_MESSAGES, kTreeImageMessages);
    messages.nodes = BuildSmsFolderNodes(sms);
    messages.expand = true;
    roots.push_back(std::move(messages));
  }
  if (HasPimEntries(pim)) {
    STreeRoot data = MakeRoot(ETreeRootKind::Pim, IDS_TREE_PIM, kTreeImagePim);
    data.nodes = BuildPimCategoryNodes(pim);
    data.expand = true;
    roots.push_back(std::move(data));
  }
  // Reached only for a standalone document, because otherwise the Files node is always there.
  if (roots.empty()) roots.push_back(MakeRoot(ETreeRootKind::None, IDS_TREE_NO_ITEMS, kTreeImageFolder));
  return roots;
}
