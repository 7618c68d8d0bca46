// Resource and command ids of QorBackupUnpack, shared by the .rc and the C++
// code. String ids are generated from strings.txt (resources/viewer/strings.h
// in the build folder).
#pragma once

// Menus, icons, bitmaps and dialogs.
#define IDR_MAIN_MENU            102
#define IDI_MAIN                 103
#define IDB_TREE_IMAGES          104
#define IDB_LIST_IMAGES          105
#define IDB_TOOLBAR              110
#define IDD_WAIT                 111
#define IDB_TOOLBAR_DISABLED     112
#define IDD_ABOUT                113
#define IDD_PASSWORD             114

// Dialog controls.
#define IDC_WAIT_TEXT            1002
#define IDC_ABOUT_VERSION        1003
#define IDC_PASSWORD_EDIT        1004

// Commands.
#define ID_FILE_EXIT             40002
#define ID_FILE_OPEN             40004
#define ID_EXTRACT               40006
#define ID_TREE_EXTRACT          40009
#define ID_TREE_EXPORT           40010
#define ID_LIST_EXTRACT          40013
#define ID_LIST_EXPORT           40016
#define ID_HELP_ABOUT            40018
#define ID_VIEW_COMMENT          40021
#define ID_EXTRACT_ALL           40023
#define ID_FILE_OPEN_PIM_VOL     40034
#define ID_FILE_OPEN_CEMAIL_VOL  40035
#define ID_FIRST_COMMAND         40002
#define ID_LAST_COMMAND          40047
