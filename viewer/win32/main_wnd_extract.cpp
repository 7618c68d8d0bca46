// The main window's extraction and export flows: the folder browser and the
// file dialogs, extraction of a path, registry export, Extract All, the PIM
// and message exports of the export command table, and the viewing of a
// single file.

#include <windows.h>
// After windows.h, which it needs: BIF_*.
#include <shlobj.h>

#include "content/index_records.h"
#include "foundation/path.h"
#include "foundation/sys/localized_string.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/control_text.h"
#include "foundation/win32/folder_browser.h"
#include "foundation/win32/system_paths.h"
#include "foundation/win32/ui_hooks.h"
#include "resources/viewer/strings.h"
#include "viewer/export_commands.h"
#include "viewer/extract_plan.h"
#include "viewer/failure_text.h"
#include "viewer/view_temp_folder.h"
#include "viewer/win32/main_wnd.h"
#include "viewer/win32/open_safety.h"
#include "viewer/win32/viewer_message.h"

namespace {

// The folder browser of every extraction and folder export: file-system
// folders with an edit box whose typed folder is validated, opened on
// startFolder, with the viewer's warnings.
SFolderBrowser ExtractFolderBrowser(const CString& startFolder) {
  SFolderBrowser browser;
  browser.title = LoadLocalizedString(IDS_BROWSE_FOLDER_TITLE);
  browser.flags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE;
  browser.startFolder = startFolder;
  browser.captionId = IDS_APP_TITLE;
  browser.outOfMemoryId = IDS_OUT_OF_MEMORY;
  browser.invalidFolderId = IDS_INVALID_FOLDER;
  browser.folderMissingId = IDS_FOLDER_NOT_EXIST;
  return browser;
}

// The LPARAM of the list's first selected row; 0 without a selection.
LPARAM SelectedRowParam(HWND list) {
  const int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  return row < 0 ? 0 : GetListItemParam(list, row);
}

// The item of the first selected row of a files or registry list; null in
// the other modes or without a selection.
const CItemsList::CItem* SelectedFileItem(HWND list, int mode) {
  if (mode != LIST_MODE_FILES && mode != LIST_MODE_REGISTRY) return nullptr;
  return reinterpret_cast<const CItemsList::CItem*>(SelectedRowParam(list));
}

// The path inside the backup that a folder, file or volume row extracts;
// empty for the other rows.
CString ExtractSourceOf(const CItemsList::CItem* item) {
  if (!item) return CString();
  switch (item->GetType()) {
    case ITEM_FOLDER:
      return static_cast<const CItemsList::CTreeItem*>(item)->GetPath();
    case ITEM_FILE:
    case ITEM_VOLUME:
      return static_cast<const CItemsList::CTreeEntryItem*>(item)->GetFullPath();
    default:
      return CString();
  }
}

// The non-null messages of the text-message folder selected in tree below
// messagesRoot (its own, not those of its subfolders); false when none.
bool CollectSelectedFolderMessages(HWND tree, HTREEITEM messagesRoot,
                                   CJyxArray<CSmsReader::CSmsMsg*>& messages) {
  messages.RemoveAll();
  HTREEITEM item = TreeView_GetSelection(tree);
  if (!item || !messagesRoot) return false;
  HTREEITEM top = item;
  for (HTREEITEM parent = TreeView_GetParent(tree, top); parent; parent = TreeView_GetParent(tree, top))
    top = parent;
  if (top != messagesRoot) return false;
  // The Text Messages node itself carries no folder.
  const auto* folder = reinterpret_cast<const CSmsReader::CSmsFolder*>(GetTreeItemParam(tree, item));
  if (!folder) return false;
  return CollectNonNull(folder->m_messages, messages) && messages.count > 0;
}

}  // namespace

CString CMainWnd::BrowseForFolder() {
  if (lastExtractDir.IsEmpty() || GetFileAttributesW(W(lastExtractDir)) == INVALID_FILE_ATTRIBUTES)
    lastExtractDir = GetDocumentsFolder();
  const CString folder = BrowseForFolderPath(hwnd, ExtractFolderBrowser(lastExtractDir));
  if (folder.IsEmpty()) return folder;
  lastExtractDir = folder;
  SaveLastExtractDir();
  return folder;
}

int CMainWnd::OnBrowseMessage(HWND browser, UINT message) {
  return OnFolderBrowserMessage(browser, message, ExtractFolderBrowser(lastExtractDir));
}

CString CMainWnd::AskOpenFileName(const CString& filter, const CString& title) {
  return AskOpenFilePath(hwnd, filter, title);
}

CString CMainWnd::AskSaveFileName(const CString& filter, const CString& title,
                                  const CString& defaultExtension) {
  return AskSaveFilePath(hwnd, filter, title, defaultExtension);
}

void CMainWnd::ExtractPath(const CString& sourcePath) {
  const CString folder = BrowseForFolder();
  if (folder.IsEmpty()) return;
  CString target;
  if (!MakeExtractTarget(sourcePath, folder, target)) {
    // A name the extraction engine would refuse: nothing is written.
    ShowViewerMessageId(hwnd, IDS_EXTRACT_ERRORS);
    return;
  }
  CUnpacker::CExtractOrders orders;
  if (!MakeSingleOrder(sourcePath, target, orders)) {
    ShowViewerMessageId(hwnd, IDS_OUT_OF_MEMORY);
    return;
  }
  document.ExtractFiles(hwnd, true, orders);
}

void CMainWnd::ExportRegistryPath(const CString& path) {
  CString key;
  if (!GetRegistryKeyOfPath(path, key)) return;
  const CString file = AskSaveFileName(LoadLocalizedString(IDS_FILTER_REGISTRY),
                                       LoadLocalizedString(IDS_EXPORT_REGISTRY_TITLE), CString(u"reg"));
  if (file.IsEmpty()) return;
  document.ExportRegistry(hwnd, true, key, file);
}

void CMainWnd::OnTreeExtract() {
  HTREEITEM item = TreeView_GetSelection(GetTree());
  if (!item || !filesRoot || GetTreeRoot(item) != filesRoot) return;
  if (item == filesRoot) {
    ExtractPath(CString(u"\\"));
    return;
  }
  const auto* folder = reinterpret_cast<const CItemsList::CTreeItem*>(GetTreeItemParam(GetTree(), item));
  if (folder) ExtractPath(folder->GetPath());
}

void CMainWnd::OnListExtract() {
  const CString source = ExtractSourceOf(SelectedFileItem(listView, listMode));
  if (!source.IsEmpty()) ExtractPath(source);
}

void CMainWnd::OnTreeExport() {
  HTREEITEM item = TreeView_GetSelection(GetTree());
  if (!item || !registryRoot || GetTreeRoot(item) != registryRoot) return;
  if (item == registryRoot) {
    ExportRegistryPath(CString(u"\\REG:"));
    return;
  }
  const auto* folder = reinterpret_cast<const CItemsList::CTreeItem*>(GetTreeItemParam(GetTree(), item));
  if (folder) ExportRegistryPath(folder->GetPath());
}

void CMainWnd::OnListExport() {
  const CItemsList::CItem* item = SelectedFileItem(listView, listMode);
  if (!item || item->GetType() != ITEM_REG_FOLDER) return;
  ExportRegistryPath(static_cast<const CItemsList::CTreeItem*>(item)->GetPath());
}

void CMainWnd::OnExtractAll() {
  const CString folder = BrowseForFolder();
  if (folder.IsEmpty()) return;
  CExtractAllPlan plan;
  if (!MakeExtractAllPlan(folder, filesRoot != nullptr, registryRoot ? &document.registryTree : nullptr,
                          plan)) {
    ShowViewerMessageId(hwnd, IDS_OUT_OF_MEMORY);
    return;
  }
  bool ok = true;
  // What failed, named for the summary.
  CString filesDetail;
  CString failedHives;
  for (int i = 0; i < plan.count; ++i) {
    const SExtractAllStep& step = plan[i];
    if (step.files) {
      CUnpacker::CExtractOrders orders;
      ok = MakeSingleOrder(CString(u"\\"), step.target, orders) && document.ExtractFiles(hwnd, false, orders);
      if (!ok) filesDetail = document.GetRunErrorDetail();
    } else if (!document.ExportRegistry(hwnd, false, step.keyPath, step.target)) {
      ok = false;
      CString folder;
      CString name;
      SplitPath(step.target, folder, name);
      if (!failedHives.IsEmpty()) failedHives.Append(u", ");
      failedHives.Append(name);
    }
    // A cancelled step ends the run without the summary, whatever failed
    // before it; a step that failed before its job started was not
    // cancelled, whatever an earlier job left in the stop event.
    if (document.WasCancelled() || !hwnd) return;
  }
  if (!ok) ShowViewerMessage(hwnd, DescribeExtractAllFailures(filesDetail, failedHives));
}

// A program or script from a backup runs with the user's rights when it is
// opened: the user is asked first, with its name.
bool CMainWnd::MayOpenFromBackup(const CString& path) {
  CString folder;
  CString name;
  SplitPath(path, folder, name);
  if (!IsDangerousToOpen(name)) return true;
  CString question;
  question.Format(LoadLocalizedString(IDS_RUN_PROGRAM_QUESTION).GetString(), name.GetString());
  return AskViewerQuestion(hwnd, question);
}

void CMainWnd::OpenFileFromBackup(const CString& path) {
  if (!MayOpenFromBackup(path)) return;
  // The previous view's copy goes first; the folder is this process's own,
  // so no other user or process has put anything into it.
  DeleteViewTempFolder(viewTempFolder);
  if (viewTempFolder.IsEmpty()) return;
  CString target;
  if (!MakeViewTarget(path, viewTempFolder, target)) {
    ShowViewerMessageId(hwnd, IDS_EXTRACT_ERRORS);
    return;
  }
  CUnpacker::CExtractOrders orders;
  if (!MakeSingleOrder(path, target, orders)) {
    ShowViewerMessageId(hwnd, IDS_OUT_OF_MEMORY);
    return;
  }
  if (!document.ExtractFiles(hwnd, true, orders) || !hwnd) return;
  ShellOpenFile(hwnd, target, viewTempFolder);
}

bool CMainWnd::CollectExportItems(EExportSource source, SExportItems& items) const {
  switch (source) {
    case EExportSource::SelectedContact:
      if (listMode != LIST_MODE_CONTACTS) return false;
      items.contact = reinterpret_cast<const CPimReader::CContact*>(SelectedRowParam(listView));
      return items.contact != nullptr;
    case EExportSource::AllContacts:
      return CollectNonNull(pimReader.m_contacts, items.contacts) && items.contacts.count > 0;
    case EExportSource::SelectedMessage:
      if (listMode != LIST_MODE_SMS) return false;
      items.message = reinterpret_cast<const CSmsReader::CSmsMsg*>(SelectedRowParam(listView));
      return items.message != nullptr;
    case EExportSource::FolderMessages:
      return CollectSelectedFolderMessages(GetTree(), messagesRoot, items.messages);
    case EExportSource::SelectedAppointment:
      if (listMode != LIST_MODE_APPOINTMENTS) return false;
      items.appointment = reinterpret_cast<const CPimReader::CAppointment*>(SelectedRowParam(listView));
      return items.appointment != nullptr;
    case EExportSource::AllAppointments:
      return CollectNonNull(pimReader.m_appointments, items.appointments) && items.appointments.count > 0;
  }
  return false;
}

void CMainWnd::RunExportCommand(const SExportCommand& command) {
  // Nothing to export asks for nothing.
  SExportItems items;
  if (!CollectExportItems(command.source, items)) return;
  const CString target = command.toFolder ? BrowseForFolder()
                                          : AskSaveFileName(LoadLocalizedString(command.filterId),
                                                            LoadLocalizedString(command.titleId),
                                                            CString(command.extension));
  if (target.IsEmpty()) return;
  // A folder of thousands of messages takes a while: the export is a job
  // behind the wait dialog, with Cancel.
  document.ExportItems(hwnd, command, items, target);
}
