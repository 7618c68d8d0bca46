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
#define IDD_VIEW_COMMENT         116
#define IDD_VIEW_SMS             117
#define IDD_DETAILS              119

// Pop-up menus (each one pop-up; the viewer shows its first submenu).
#define IDR_MENU_TREE_FILES      106
#define IDR_MENU_TREE_REGISTRY   107
#define IDR_MENU_LIST_FILES      108
#define IDR_MENU_LIST_REGISTRY   109
#define IDR_MENU_CONTACT         120
#define IDR_MENU_CONTACTS        121
#define IDR_MENU_SMS             122
#define IDR_MENU_SMS_FOLDER      123
#define IDR_MENU_DETAILS         332
#define IDR_MENU_APPOINTMENTS    334
#define IDR_MENU_APPOINTMENT     335

// Dialog controls.
#define IDC_WAIT_TEXT            1002
#define IDC_ABOUT_VERSION        1003
#define IDC_PASSWORD_EDIT        1004
#define IDC_COMMENT_TEXT         1005
#define IDC_SMS_ADDRESS          1006
#define IDC_SMS_SENT             1007
#define IDC_SMS_TEXT             1008
#define IDC_DETAILS_LIST         1008
#define IDC_SMS_RECEIVED         1009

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
#define ID_EXPORT_CONTACT_VCARD  40026
#define ID_EXPORT_CONTACTS_CSV   40029
#define ID_EXPORT_CONTACTS_VCARDS 40030
#define ID_FILE_OPEN_PIM_VOL     40034
#define ID_FILE_OPEN_CEMAIL_VOL  40035
#define ID_EXPORT_SMS_EML        40037
#define ID_EXPORT_SMS_CSV        40040
#define ID_EXPORT_SMS_EMLS       40041
#define ID_COPY                  40043
#define ID_EXPORT_APPOINTMENTS_ICALENDAR 40045
#define ID_EXPORT_APPOINTMENT_ICALENDAR  40047
#define ID_FIRST_COMMAND         40002
#define ID_LAST_COMMAND          40047
