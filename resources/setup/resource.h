// Dialog, control, icon and bitmap ids of QorSetup; the FILE resources'
// ids are in setup/file_ids.h. Shared by the C++ code and the .rc files.
#pragma once

// Icons and bitmaps.
#define IDI_SETUP 107
#define IDI_INSTALLING 114
#define IDB_HEADER 105
#define IDB_SIDE 106
#define IDB_STATE_MASK 128
#define IDB_STATE_IMAGES 129
#define IDB_WELCOME 130

// The welcome page.
#define IDD_WELCOME 107
#define IDC_WELCOME_LINK 1000
#define IDC_WELCOME_TEXT 1008
#define IDC_WELCOME_TITLE 1038

// The language dialog.
#define IDD_LANGUAGE 127
#define IDC_LANGUAGE_COMBO 1036
#define IDC_LANGUAGE_TEXT 1037
