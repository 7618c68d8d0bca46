// The tree: its top-level nodes, lazily filled folders, message folders, PIM
// categories, and the selection of a folder that the list opened. What the
// nodes are comes from viewer/tree_model.h.

#include <vector>

#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "viewer/tree_model.h"
#include "viewer/win32/main_wnd.h"

namespace {

HTREEITEM InsertItem(HWND tree, HTREEITEM parent, const wchar_t* text, int image, LPARAM param,
                     bool withImage) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | (withImage ? TVIF_IMAGE | TVIF_SELECTEDIMAGE : 0);
  insert.item.pszText = const_cast<wchar_t*>(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = image;
  insert.item.lParam = param;
  return TreeView_InsertItem(tree, &insert);
}

// Appends nodes below parent; a node whose parent could not be inserted is
// skipped with its subtree.
void InsertNodes(HWND tree, HTREEITEM parent, const std::vector<STreeNode>& nodes) {
  std::vector<HTREEITEM> items(nodes.size(), nullptr);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const STreeNode& node = nodes[i];
    HTREEITEM under = node.parent < 0 ? parent : items[size_t(node.parent)];
    if (!under) continue;
    items[i] = InsertItem(tree, under, W(node.text), node.image, node.param, true);
    if (items[i] && node.placeholder) InsertItem(tree, items[i], W(CString(kTreePlaceholderText)), 0, 0, false);
  }
}

// The placeholder is the one child without an object; a real folder that
// happens to carry its text still has its folder as LPARAM.
bool HasPlaceholder(HWND tree, HTREEITEM item) {
  HTREEITEM child = TreeView_GetChild(tree, item);
  return child && GetTreeItemParam(tree, child) == 0 &&
         GetTreeItemText(tree, child).CompareNoCase(kTreePlaceholderText) == 0;
}

}  // namespace

void CMainWnd::CloseFile() {
  // The panes point at the document's objects: they are emptied first.
  TreeView_DeleteItem(GetTree(), TVI_ROOT);
  filesRoot = registryRoot = messagesRoot = pimRoot = nullptr;
  ListView_DeleteAllItems(listView);
  smsReader.ClearMessages();
  smsReader.ClearFolders();
  pimReader.ClearAll();
  document.Close();
  summary.Clear();
  ShowInfoText();
  UpdateCommentButton();
  SendMessageW(toolbar, TB_ENABLEBUTTON, ID_EXTRACT_ALL, MAKELPARAM(FALSE, 0));
  UpdateStatusBar(nullptr);
  UpdateExtractButton();
}

HTREEITEM CMainWnd::InsertTreeRoot(int image, const CString& text) {
  return InsertItem(GetTree(), TVI_ROOT, W(text), image, 0, true);
}

HTREEITEM CMainWnd::GetTreeRoot(HTREEITEM item) const {
  if (!item) return nullptr;
  for (HTREEITEM parent = TreeView_GetParent(GetTree(), item); parent;
       parent = TreeView_GetParent(GetTree(), item))
    item = parent;
  return item;
}

void CMainWnd::InsertTreeFolders(HTREEITEM parent, CItemsList::CTreeItem* first) {
  InsertNodes(GetTree(), parent, BuildFolderNodes(first));
}

void CMainWnd::InsertSmsFolders(HTREEITEM parent, CSmsReader::CSmsFolder* folder) {
  InsertNodes(GetTree(), parent, BuildSmsFolderNodes(smsReader, folder));
}

void CMainWnd::InsertPimCategories(HTREEITEM parent) {
  InsertNodes(GetTree(), parent, BuildPimCategoryNodes(pimReader));
}

void CMainWnd::ExpandTreeFolder(HTREEITEM item) {
  HWND tree = GetTree();
  // Only a folder that still waits for its children is filled, so that no
  // expansion can add them twice.
  if (!item || !HasPlaceholder(tree, item)) return;
  HTREEITEM root = GetTreeRoot(item);
  if (!root || (root != filesRoot && root != registryRoot)) return;
  auto* folder = reinterpret_cast<CItemsList::CTreeItem*>(GetTreeItemParam(tree, item));
  if (!folder) return;
  HTREEITEM child;
  while ((child = TreeView_GetChild(tree, item)) != nullptr) TreeView_DeleteItem(tree, child);
  InsertTreeFolders(item, folder->GetFirstChild());
}

void CMainWnd::FillTree() {
  HWND tree = GetTree();
  TreeView_DeleteItem(tree, TVI_ROOT);
  filesRoot = registryRoot = messagesRoot = pimRoot = nullptr;
  const std::vector<STreeRoot> roots =
      BuildTreeRoots(document.items, document.isStandaloneVolume, smsReader, pimReader);
  for (const STreeRoot& root : roots) {
    HTREEITEM item = InsertTreeRoot(root.image, root.text);
    if (!item) continue;
    if (root.kind == ETreeRootKind::Files) filesRoot = item;
    if (root.kind == ETreeRootKind::Registry) registryRoot = item;
    if (root.kind == ETreeRootKind::Messages) messagesRoot = item;
    if (root.kind == ETreeRootKind::Pim) pimRoot = item;
    InsertNodes(tree, item, root.nodes);
    if (root.expand) TreeView_Expand(tree, item, TVE_EXPAND);
  }
  TreeView_SelectItem(tree, TreeView_GetRoot(tree));
}

HTREEITEM CMainWnd::FindTreeChild(HTREEITEM parent, const CString& text) const {
  HWND tree = GetTree();
  for (HTREEITEM child = TreeView_GetChild(tree, parent); child; child = TreeView_GetNextSibling(tree, child))
    if (GetTreeItemText(tree, child).CompareNoCase(text.GetString()) == 0) return child;
  return nullptr;
}

void CMainWnd::SelectTreeFolder(HTREEITEM start, const CItemsList::CTreeItem* folder) {
  if (!folder) return;
  HWND tree = GetTree();
  CString path = folder->GetPath();
  if (path.GetLength() >= 5 && path.Left(5).CompareNoCase(u"\\REG:") == 0) path = path.Mid(5);
  if (path.GetLength() > 0 && path.GetString()[0] == u'\\') path = path.Mid(1);
  HTREEITEM target = start;
  HTREEITEM current = start;
  while (!path.IsEmpty() && current) {
    // Expanding fills a lazy folder through the expansion notification.
    TreeView_Expand(tree, current, TVE_EXPAND);
    target = current;
    const int slash = path.Find(u'\\');
    const CString name = slash < 0 ? path : path.Left(slash);
    path = slash < 0 ? CString() : path.Mid(slash + 1);
    current = FindTreeChild(current, name);
  }
  if (path.IsEmpty() && current) {
    TreeView_Expand(tree, current, TVE_EXPAND);
    target = current;
  }
  TreeView_SelectItem(tree, target);
}
