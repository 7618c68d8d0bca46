#pragma once
// CMainWnd: the viewer's main window. It owns the document and the panes:
// tree and list side by side with the splitter between them, the summary
// pane and the View Comment button under the list, the toolbar on top and
// the status bar below. Every WM_COMMAND goes to OnCommand, every WM_NOTIFY
// of the tree and the list to OnNotify.
//
// While a document job runs the window is disabled by the wait dialog; a
// close request then cancels the job first and closes once it has ended,
// and commands and notifications that would touch the document are ignored.
// User-interface thread only.
//
// Files: main_wnd.cpp (creation, the window procedure, the end of the
// window), main_wnd_commands.cpp (the command table, notifications, the
// Extract command, context menus, the open commands, the opening of a list
// row), main_wnd_extract.cpp (folder browser and file dialogs, extraction,
// registry export, Extract All, the export commands, viewing a file),
// main_wnd_layout.cpp (layout, status bar, buttons, the remembered folder),
// main_wnd_tree.cpp (the tree) and main_wnd_list.cpp (the list).

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "content/pim/pim_reader.h"
#include "content/pim/sms_reader.h"
#include "foundation/string.h"
#include "foundation/win32/scoped_handle.h"
#include "foundation/win32/wnd.h"
#include "viewer/export_commands.h"
#include "viewer/list_modes.h"
#include "viewer/win32/column_sizes.h"
#include "viewer/win32/file_info.h"
#include "viewer/win32/panes.h"
#include "viewer/win32/splitter_wnd.h"

struct SActionContext;
struct SListContent;

// Child ids.
inline constexpr int kTreeId = 0x5209;
inline constexpr int kListId = 0x520A;
inline constexpr int kStatusBarId = 0x520C;
inline constexpr int kSeparatorId = 0x520D;
inline constexpr int kToolbarId = 0x520E;
inline constexpr int kCommentButtonId = 0x9C55;
// Smallest size the user can give the window.
inline constexpr int kMinTrackWidth = 500;
inline constexpr int kMinTrackHeight = 400;

// HKEY_LOCAL_MACHINE key of the remembered extraction folder.
inline constexpr wchar_t kUnpackSettingsKey[] = L"SOFTWARE\\Velmora\\Qor Backup\\Unpack";

class CMainWnd : public CJyxWnd {
 public:
  CMainWnd();
  // Closes the file, frees the image lists and removes the folder of viewed
  // files.
  ~CMainWnd() override;

  // Registers the class and creates the visible top-level window with menu
  // 102. False when the window exists or cannot be made.
  bool Create();
  // The file the first Open command opens instead of asking.
  void SetFileToOpen(const CString& filePath) { fileToOpen = filePath; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Commands and notifications (the command table).
  void OnCommand(UINT id);
  // A notification of the tree or the list (to OnTreeNotify, OnListNotify);
  // true when handled, with *result its answer (always 0).
  bool OnNotify(const NMHDR* header, LRESULT* result);
  bool OnTreeNotify(const NMHDR* header);
  bool OnListNotify(const NMHDR* header);
  void OnFileOpen();
  void OnFileOpenPimVol();
  void OnFileOpenCemailVol();
  void OnAbout();
  bool OpenBackupFile(const CString& filePath);
  bool OpenPimVolFile(const CString& filePath);
  bool OpenCemailVolFile(const CString& filePath);
  // The panes for the document just opened. False when the readers ran
  // out of memory: the file is then closed again and the message shown.
  bool ShowOpenedDocument(bool sms, bool pim, bool backup);

  // Presentation of the document.
  void CloseFile();
  void FillTree();
  HTREEITEM InsertTreeRoot(int image, const CString& text);
  void InsertTreeFolders(HTREEITEM parent, CItemsList::CTreeItem* first);
  void ExpandTreeFolder(HTREEITEM item);
  HTREEITEM GetTreeRoot(HTREEITEM item) const;
  void InsertSmsFolders(HTREEITEM parent, CSmsReader::CSmsFolder* folder);
  void InsertPimCategories(HTREEITEM parent);
  HTREEITEM FindTreeChild(HTREEITEM parent, const CString& text) const;
  void SelectTreeFolder(HTREEITEM start, const CItemsList::CTreeItem* folder);
  void SetListMode(int mode);
  void FillList(HTREEITEM item);
  void FillSmsList(HTREEITEM item);
  void FillPimList(HTREEITEM item);
  void FillSpeedDialList();
  void FillContactsList();
  void FillTasksList();
  void FillCallLogList();
  void FillAppointmentsList();

  // Commands of the tree, the list and their menus.
  void OnViewComment();
  void OnExtract();
  void OnTreeItemExpanding(const NMTREEVIEWW* notify);
  void ShowTreeContextMenu();
  void ShowListContextMenu(const NMITEMACTIVATE* notify);
  void OnListItemActivate();
  void ViewSms(int row);
  void ViewContact(int row);
  void ViewAppointment(int row);
  void ViewTask(int row);
  void ViewCallLogItem(int row);
  void ViewSpeedDial(int row);

  // Extraction and export flows.
  CString BrowseForFolder();
  int OnBrowseMessage(HWND browser, UINT message);
  CString AskOpenFileName(const CString& filter, const CString& title);
  CString AskSaveFileName(const CString& filter, const CString& title, const CString& defaultExtension);
  void ExtractPath(const CString& sourcePath);
  void ExportRegistryPath(const CString& path);
  void OnTreeExtract();
  void OnListExtract();
  void OnTreeExport();
  void OnListExport();
  void OnExtractAll();
  // One export command of the table (viewer/export_commands.h): its items,
  // its target, the exporter and the failure message.
  void RunExportCommand(const SExportCommand& command);
  // Opens the file path of the backup with its registered program, through
  // the folder of viewed files; a program or script type only after the
  // user agreed.
  void OpenFileFromBackup(const CString& path);

  // Layout and states.
  void OnSize();
  void LayoutPanes();
  RECT GetContentRect() const;
  void OnSplitterMoved(int distance);
  void ShowInfoText();
  // The status bar for a tree item; null means the selected one.
  void UpdateStatusBar(HTREEITEM item);
  void UpdateExtractButton();
  void UpdateCommentButton();
  // Tells the summary pane where the View Comment button covers it.
  void UpdateSummaryCoveredRect();
  void LoadLastExtractDir();
  void SaveLastExtractDir();

  // For the tests and the code that builds on this window.
  CFileInfo& GetDocument() { return document; }
  HWND GetTree() const { return treeView.GetHwnd(); }
  HWND GetList() const { return listView; }
  HWND GetStatusBar() const { return statusBar; }
  HWND GetToolbar() const { return toolbar; }
  HWND GetCommentButton() const { return commentButton; }
  CSplitterWnd& GetSplitter() { return splitter; }
  CInfoTextWnd& GetInfoText() { return infoText; }
  CFileSummaryWnd& GetSummary() { return summary; }
  HTREEITEM GetFilesRoot() const { return filesRoot; }
  HTREEITEM GetRegistryRoot() const { return registryRoot; }
  HTREEITEM GetMessagesRoot() const { return messagesRoot; }
  HTREEITEM GetPimRoot() const { return pimRoot; }
  int GetListMode() const { return listMode; }
  const CString& GetLastExtractDir() const { return lastExtractDir; }
  const CString& GetViewTempFolder() const { return viewTempFolder; }
  const CSmsReader& GetSmsReader() const { return smsReader; }
  const CPimReader& GetPimReader() const { return pimReader; }

 private:
  bool OnCreate();
  void OnDestroy();
  bool OnClose();
  bool CreateChildren(int width, int height);
  void CreateImageLists();
  void CreateToolbar();
  void ShowSummary(bool backup);
  // False when path names a program or script and the user said No.
  bool MayOpenFromBackup(const CString& path);
  // The items of an export command's source; false when there is none
  // (then nothing is asked and nothing written).
  bool CollectExportItems(EExportSource source, SExportItems& items) const;
  // Copies a list model into the list: mode, image list, rows and cells.
  void ShowListContent(const SListContent& content);
  // What the Extract action and the context menus look at for focus.
  SActionContext GetActionContext(HWND focus) const;

  CScopedIcon icon;
  CFixedTreeView treeView;
  HWND listView = nullptr;
  CSplitterWnd splitter;
  HWND statusBar = nullptr;
  HWND separatorLine = nullptr;
  CToolbarParentWnd toolbarHost;
  HWND toolbar = nullptr;
  CInfoTextWnd infoText;
  CFileSummaryWnd summary;
  HWND commentButton = nullptr;
  CScopedImageList treeImages;
  CScopedImageList listImages;
  // The list's image list now: listImages or the system's (not owned).
  HIMAGELIST currentListImages = nullptr;
  CScopedImageList toolbarImages;
  CScopedImageList toolbarDisabledImages;
  CString toolbarTexts[3];
  CColumnSizes columnSizes;
  int listMode = LIST_MODE_NONE;
  CString lastExtractDir;
  HTREEITEM filesRoot = nullptr;
  HTREEITEM registryRoot = nullptr;
  HTREEITEM messagesRoot = nullptr;
  HTREEITEM pimRoot = nullptr;
  HWND lastFocus = nullptr;
  CString fileToOpen;
  CString viewTempFolder;
  CFileInfo document;
  // Refilled from the document's volumes after each open; the tree and the
  // list point into them, so they are emptied before the document closes.
  CSmsReader smsReader;
  CPimReader pimReader;
};
