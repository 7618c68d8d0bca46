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

// The pages of the wizard, in the order the user meets them.
#define IDD_LICENCE 108
#define IDD_FOLDER 113
#define IDD_COMPONENTS 117
#define IDD_PRODUCTS 131
#define IDD_DOWNLOADING 132
#define IDD_INSTALLING 111
#define IDD_FINISH 112
#define IDD_SYMBIAN_DEVICES 134
#define IDD_SYMBIAN_PROGRESS 133

// The side picture of the welcome and finish pages.
#define IDC_SIDE_PICTURE 1048

// The header band the pages between welcome and finish share.
#define IDC_HEADER_LINE 1007
#define IDC_HEADER_TITLE 1010
#define IDC_HEADER_SUBTITLE 1011
#define IDC_HEADER_BITMAP 1021
#define IDC_HEADER_BAND 1022

// The welcome page's fixed line and picture.
#define IDC_WELCOME_NOTE 1003
#define IDC_WELCOME_PICTURE 1004

// The licence page.
#define IDC_LICENCE_ACCEPT 1001
#define IDC_LICENCE_DECLINE 1002
#define IDC_LICENCE_TEXT 1009

// The installation-folder page.
#define IDC_FOLDER_BROWSE 1023
#define IDC_FOLDER_SHORTCUT 1025
#define IDC_FOLDER_START_MENU 1026
#define IDC_FOLDER_EDIT 1027
#define IDC_FOLDER_INSTALL 1028
#define IDC_FOLDER_LABEL 1029

// The components page, and the size line it makes below the tree.
#define IDC_COMPONENTS_TREE 1033
#define IDC_COMPONENTS_GROUP 1034
#define IDC_COMPONENTS_DESCRIPTION 1035
#define IDC_SIZE_LABEL 2000
#define IDC_SIZE_SCREEN_TYPE 2001
#define IDC_SIZE_DEVICE 2002
#define IDC_SIZE_TEXT 2003
#define ID_SCREEN_TYPE_FIRST 32000

// The extra-products page: three rows of check box, icon and description.
#define IDC_PRODUCT1_CHECK 1039
#define IDC_PRODUCT1_ICON 1040
#define IDC_PRODUCT1_TEXT 1041
#define IDC_PRODUCT2_CHECK 1042
#define IDC_PRODUCT2_ICON 1043
#define IDC_PRODUCT2_TEXT 1044
#define IDC_PRODUCT3_CHECK 1045
#define IDC_PRODUCT3_ICON 1046
#define IDC_PRODUCT3_TEXT 1047

// The downloading page, and the Symbian progress page's text and bar.
#define IDC_PROGRESS_FILE_TEXT 1042
#define IDC_PROGRESS_FILE_BAR 1043
#define IDC_PROGRESS_ALL_TEXT 1044
#define IDC_PROGRESS_ALL_BAR 1045

// The Symbian devices page.
#define IDC_SYMBIAN_DEVICE_LIST 1046

// The installing page.
#define IDC_INSTALLING_TEXT 1014
#define IDC_INSTALLING_TITLE 1015
#define IDC_INSTALLING_ICON 1020

// The finish page.
#define IDC_FINISH_UPDATES 1005
#define IDC_FINISH_PRODUCTS 1006
#define IDC_FINISH_TITLE 1016
#define IDC_FINISH_NEWSLETTER 1030
#define IDC_FINISH_EMAIL 1031
#define IDC_FINISH_EMAIL_LABEL 1032
