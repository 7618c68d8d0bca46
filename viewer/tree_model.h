#pragma once
// What the viewer's tree shows, built without windows: the top-level nodes
// of an opened document and, below them, file and registry folders (one
// level at a time, with a placeholder child where more folders wait),
// text-message folders and PIM categories. The Win32 side copies the nodes
// into the tree control as they stand.
//
// Nodes point at objects of the document and the readers (their param);
// they stay valid until those are cleared. User-interface thread.

#include <cstdint>
#include <vector>

#include "content/index/items_list.h"
#include "content/pim/pim_reader.h"
#include "content/pim/sms_reader.h"
#include "foundation/string.h"
#include "foundation/wstr.h"
#include "viewer/actions.h"

// Orders folders or entries of the item index by name, case-insensitively,
// without copying the names (the sorts run over every folder shown).
template <class TItem>
bool ItemNameLess(const TItem* a, const TItem* b) {
  return JyxStrICmp(a->GetNameText(), b->GetNameText()) < 0;
}

// Images of the tree's strip.
inline constexpr int kTreeImageFolder = 0;
inline constexpr int kTreeImageRegistry = 3;
inline constexpr int kTreeImageFiles = 4;
inline constexpr int kTreeImageMessages = 5;
inline constexpr int kTreeImagePim = 6;

// Text of the child that stands for folders not inserted yet.
inline constexpr char16_t kTreePlaceholderText[] = u"////////";

// One node below a top-level node. parent is the index of an earlier node
// of the same vector, or -1 for a child of the node the vector belongs to;
// parents always come before their children.
struct STreeNode {
  int parent = -1;
  CString text;
  int image = kTreeImageFolder;
  intptr_t param = 0;        // the LPARAM: folder, message folder or PIM category
  bool placeholder = false;  // gets one placeholder child (folders wait below)
};

struct STreeRoot {
  ETreeRootKind kind = ETreeRootKind::None;  // None: "No Items to Display"
  CString text;
  int image = kTreeImageFolder;
  bool expand = false;
  std::vector<STreeNode> nodes;
};

// The top-level nodes in order: Files (unless standalone), Registry (when
// the index has registry folders), Text Messages (sms.HasFolders()), PIM
// Data (some PIM array not empty); "No Items to Display" alone when none
// applies.
std::vector<STreeRoot> BuildTreeRoots(const CItemsList& items, bool standalone, const CSmsReader& sms,
                                      const CPimReader& pim);

// first and its next siblings, sorted by name without regard to case, each
// with a placeholder when it has child folders. One level only.
std::vector<STreeNode> BuildFolderNodes(CItemsList::CTreeItem* first);

// Message folders, built without recursion whatever the depth. With a
// folder: the subtree below it of the folders the root's walk reached (the
// folder itself gets no node). Without: every folder the walk did not reach,
// each at the top. An empty "IPM.Root" folder is replaced by its children.
std::vector<STreeNode> BuildSmsFolderNodes(const CSmsReader& sms, const CSmsReader::CSmsFolder* folder);
// Everything below the Text Messages node: the root's subtree, then the
// folders it does not reach.
std::vector<STreeNode> BuildSmsFolderNodes(const CSmsReader& sms);

// "Contacts", "Tasks", "Appointments", "Call Log", "Speed Dial", each only
// when it has entries; param = the PIM_CATEGORY_* number.
std::vector<STreeNode> BuildPimCategoryNodes(const CPimReader& pim);
