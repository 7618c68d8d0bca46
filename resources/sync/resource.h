// Resource, control and command ids of QorBackupSync, shared by the .rc and
// the C++ code. String ids are generated from strings.txt
// (resources/sync/strings.h in the build folder).
#pragma once

// Dialogs, menus, icons and bitmaps. Menu 128 and icon 128 share the number.
#define IDD_ABOUTBOX                100
#define IDR_MAIN_MENU               128
#define IDI_MAIN                    128
#define IDD_CONFIGURE               204
#define IDD_REMOTE_SELECT_FOLDER    205
#define IDR_TRAY_MENU               206
#define IDD_DEVICE_WAIT             207
#define IDB_FOLDER_TREE             303
#define IDR_SYNCED_FILE_MENU        306
#define IDI_TRAY                    307
#define IDB_BACKUP_DISABLED         309
#define IDB_BACKUP_NORMAL           310
#define IDB_BACKUP_PRESSED          312
#define IDB_SYNC_DISABLED           314
#define IDB_SYNC_NORMAL             315
#define IDB_SYNC_PRESSED            316
#define IDB_SEPARATOR               317
#define IDB_STATUS_BACKGROUND       318

// Dialog controls. The settings dialog's "Ignore this device" and the
// folder dialog's tree share 1009.
#define IDC_NEW_FOLDER              3
#define IDC_BROWSE_LOCAL            1002
#define IDC_BROWSE_REMOTE           1003
#define IDC_AUTO_COPY               1004
#define IDC_REMOTE_FOLDER           1005
#define IDC_LOCAL_FOLDER            1006
#define IDC_IGNORE_DEVICE           1009
#define IDC_FOLDER_TREE             1009
#define IDC_ABOUT_TEXT              1010
#define IDC_WAIT_TEXT               1011
#define IDC_WAIT_PROGRESS           1012

// Child windows of the status panel (drawn controls) and of the file list.
#define IDC_STATUS_BACKGROUND       101
#define IDC_STATUS_HEADER           102
#define IDC_SYNC_BUTTON             103
#define IDC_BACKUP_BUTTON           104
#define IDC_DEVICE_NAME             105
#define IDC_SEPARATOR               106
#define IDC_STATE_TEXT              107
#define IDC_DETAILS_LINK            108
#define IDC_CONFIGURE_LINK          109
#define IDC_INSTALL_LINK            110
#define IDC_SYNC_ERROR_LINK         111
#define IDC_SYNCED_FILES_LIST       101

// Commands of the menus and of the status panel's buttons.
#define ID_BACKUP_NOW               32780
#define ID_SYNC_NOW                 32781
#define ID_SHOW_STATUS              32790
#define ID_SYNC_SETTINGS            32791
#define ID_HIDE_STATUS              32795
#define ID_UNPACK                   32800
#define ID_RESTORE                  32801
#define ID_DELETE_FROM_DEVICE       32804
#define ID_DELETE                   32805
#define ID_APP_EXIT                 32806
#define ID_APP_ABOUT                32807
#define ID_FIRST_COMMAND            32780
#define ID_LAST_COMMAND             32807
