// The tree's top-level nodes and its lazily filled folders.

#include <cstdlib>

#include "foundation/array.h"
#include "foundation/localized_string.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/wide.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"
#include "viewer/win32/main_wnd.h"

namespace {

// Text of the child that stands for folders not inserted yet.
constexpr wchar_t kPlaceholder[] = L"////////";

// Tree images.
constexpr int kImageFolder = 0;
constexpr int kImageRegistry = 3;
constexpr int kImageFiles = 4;

int CompareFoldersByName(const void* a, const void* b) {
  const CItemsList::CTreeItem* x = *static_cast<CItemsList::CTreeItem* const*>(a);
  const CItemsList::CTreeItem* y = *static_cast<CItemsList::CTreeItem* const*>(b);
  if (!x || !y) return 0;
  return x->GetName().CompareNoCase(y->GetName().GetString());
}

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
  CJyxArray<CItemsList::CTreeItem*> folders;
  for (CItemsList::CTreeItem* f = first; f; f = f->GetNextSibling())
    if (folders.Add(f) < 0) return;
  if (folders.count > 1)
    std::qsort(folders.data, size_t(folders.count), sizeof(folders.data[0]), CompareFoldersByName);
  for (int i = 0; i < folders.count; ++i) {
    CItemsList::CTreeItem* folder = folders.data[i];
    HTREEITEM item = InsertItem(GetTree(), parent, W(folder->GetName()), kImageFolder,
                                reinterpret_cast<LPARAM>(folder), true);
    if (item && folder->GetFirstChild()) InsertItem(GetTree(), item, kPlaceholder, 0, 0, false);
  }
}

void CMainWnd::ExpandTreeFolder(HTREEITEM item) {
  HWND tree = GetTree();
  HTREEITEM child = TreeView_GetChild(tree, item);
  if (!child || GetTreeItemText(tree, child).CompareNoCase(U(kPlaceholder)) != 0) return;
  HTREEITEM root = GetTreeRoot(item);
  if (!root || (root != filesRoot && root != registryRoot)) return;
  auto* folder = reinterpret_cast<CItemsList::CTreeItem*>(GetTreeItemParam(tree, item));
  if (!folder) return;
  while ((child = TreeView_GetChild(tree, item)) != nullptr) TreeView_DeleteItem(tree, child);
  InsertTreeFolders(item, folder->GetFirstChild());
}

void CMainWnd::FillTree() {
  HWND tree = GetTree();
  TreeView_DeleteItem(tree, TVI_ROOT);
  filesRoot = registryRoot = messagesRoot = pimRoot = nullptr;
  CItemsList& items = document.items;
  if (!document.isStandaloneVolume) {
    filesRoot = InsertTreeRoot(kImageFiles, LoadLocalizedString(IDS_TREE_FILES));
    if (items.GetFilesRoot()) {
      InsertTreeFolders(filesRoot, items.GetFilesRoot()->GetFirstChild());
      TreeView_Expand(tree, filesRoot, TVE_EXPAND);
    }
  }
  if (items.GetRegistryRoot() && items.GetRegistryRoot()->GetFirstChild()) {
    registryRoot = InsertTreeRoot(kImageRegistry, LoadLocalizedString(IDS_TREE_REGISTRY));
    InsertTreeFolders(registryRoot, items.GetRegistryRoot()->GetFirstChild());
    TreeView_Expand(tree, registryRoot, TVE_EXPAND);
  }
  if (TreeView_GetCount(tree) == 0) InsertTreeRoot(kImageFolder, LoadLocalizedString(IDS_TREE_NO_ITEMS));
  TreeView_SelectItem(tree, TreeView_GetRoot(tree));
}
