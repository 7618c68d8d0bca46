#pragma once
// CConfigureDlg: "Sync Settings" (dialog 204), the settings of the connected
// device: ignore it, or copy its backups automatically from a device folder
// to a PC folder. OK checks both folders (CheckAutoCopySettings), stores the
// choice for the device the dialog was opened for and tells the engine
// (StoreDeviceSettings, sync/device_settings.h).
//
// Opening it for a device without a local folder fills in the default
// documents\My Mobile Backups\<device name made safe> and creates the My
// Mobile Backups folder at once (not the device's own folder).
//
// User-interface thread; a modal object on the caller's stack.

#include <windows.h>

#include <memory>

#include "foundation/string.h"
#include "foundation/win32/dialog.h"
#include "foundation/win32/system_paths.h"
#include "sync/device_link.h"
#include "sync/device_settings.h"

class CConfigureDlg : public CJyxDialog {
 public:
  // host and link must outlive the dialog. documents: the folder the
  // default local folder is made in (tests give their own). The device
  // folder is checked and browsed on the device the dialog was opened for
  // only: once another phone is connected, nothing is done on it and the
  // user is told.
  CConfigureDlg(ISyncSettingsHost& host, CDeviceLink& link, const CString& documents = GetDocumentsFolder())
      : m_host(host), m_link(link), m_documents(documents) {}

  // Runs dialog 204 modally over owner: IDOK once the choice is stored,
  // IDCANCEL, or -1 when the dialog cannot be shown. A choice that could not
  // be stored is told (with the system's reason) and the dialog stays open.
  INT_PTR Run(HWND owner);

  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInitDialog();
  void OnCommand(UINT id, UINT code);
  // Enables the folder edits and their "..." buttons exactly when
  // automatic copying is chosen.
  void UpdateControls();
  void OnOK(UINT id);
  void OnBrowseLocal();
  void OnBrowseRemote();

  HWND ignoreRadio = nullptr;
  HWND autoCopyRadio = nullptr;
  HWND remoteEdit = nullptr;
  HWND localEdit = nullptr;
  CString browseStartFolder;  // the local folder text when "..." was pressed
  ISyncSettingsHost& m_host;
  CDeviceLink& m_link;
  CString m_documents;
  SDeviceSettings m_opened;  // what the dialog was opened with, and for which device
  std::unique_ptr<CDeviceOf> m_device;  // the link's view of that device
};

// The default local folder of deviceName: documents, then "My Mobile
// Backups" (string 133 as stored), created when missing, then the device
// name made safe. Empty when documents is empty (not known).
CString PrepareDefaultLocalFolder(const CString& documents, const CString& deviceName);
