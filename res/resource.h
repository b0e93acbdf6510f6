// Resource ids of the program's own resources (Setup.rc) and of every language library.
#pragma once

// Icon and bitmaps.
#define IDR_MAINFRAME 128           // application icon, 32 x 32 and 16 x 16
#define IDB_PAGE 132                // page picture of the text and destination pages
#define IDB_MAIN_HIDDEN 162         // picture of the hidden control of the main window

// Dialog templates.
#define IDD_INSTALL_DIALOG 102      // main background window
#define IDD_TEXT_PAGE 129           // welcome, copyright and closing text
#define IDD_PROGRESS 133            // progress of the copy and registry phases
#define IDD_DESTINATION 136         // destination directory
#define IDD_USER_INFO 159           // company and user name
#define IDD_OVERWRITE 160           // overwrite question
#define IDD_LANGUAGE 163            // language choice
#define IDD_ACAD_SELECT 164         // choice of the AutoCAD installation
#define IDD_PATH_DIALOG 1536        // old-style file dialog used as folder picker

// Controls.
#define IDC_PICTURE 1000
#define IDC_TEXT 1001               // text of the text page; question of the overwrite dialog
#define IDC_ACTION_TEXT 1003
#define IDC_FILE_TEXT 1004
#define IDC_PROGRESS 1007
#define IDC_DESTINATION 1008
#define IDC_BROWSE 1009
#define IDC_COMPANY 1010
#define IDC_USER_NAME 1011
#define IDC_HINT 1012
#define IDC_YES_TO_ALL 1013
#define IDC_LIST 1014               // language list; AutoCAD list
#define IDC_BACK 1046

// Controls of the old-style file dialog (the system's own numbers).
#define IDC_FD_HELP 1038
#define IDC_FD_READ_ONLY 1040
#define IDC_FD_DIR_TEXT 1088
#define IDC_FD_TYPE_LABEL 1089
#define IDC_FD_NAME_LABEL 1090
#define IDC_FD_DRIVE_LABEL 1091
#define IDC_FD_FILE_LIST 1120
#define IDC_FD_DIR_LIST 1121
#define IDC_FD_TYPE_COMBO 1136
#define IDC_FD_DRIVE_COMBO 1137
#define IDC_FD_NAME_EDIT 1152

// String table.
#define IDS_OVERWRITE_OLDER 1
#define IDS_OVERWRITE_NEWER 2
#define IDS_OVERWRITE_SAME 3
#define IDS_REINSTALL_MODULE 4
#define IDS_CAPTION_QUESTION 5
#define IDS_USER_ABORT 6
#define IDS_INSTALL_FILE_ERROR 7
#define IDS_CAPTION_ERROR 8
#define IDS_CAPTION_MESSAGE 10
#define IDS_UNINSTALL_UNSURE 11
#define IDS_EXTRACT_FAILED 13
#define IDS_REGISTRY_UPDATE 14
#define IDS_REGISTRY_VALUE_FAILED 15
#define IDS_CAPTION_WELCOME 16
#define IDS_CAPTION_COPYRIGHT 17
#define IDS_CAPTION_FINISHED 18
#define IDS_CORE_NOT_FOUND 21
#define IDS_CORE_TOO_OLD 22
#define IDS_ACAD_NOT_FOUND 24
#define IDS_DIRECTORY_FAILED 25
#define IDS_REGISTRY_FAILED 26
#define IDS_FILE_FILTER 27
#define IDS_DEST_DIR_FAILED 28
#define IDS_CANCEL_QUESTION 29
#define IDS_CAPTION_CANCEL 30
#define IDS_WORKSPACE_FAILED 31
#define IDS_INDEX_FAILED 32
#define IDS_PACKAGE_OPEN_FAILED 33
#define IDS_HINT_CONTINUE 34
#define IDS_HINT_FILL_IN 35
#define IDS_COPYING_FILE 36
#define IDS_ACAD_RUNNING 37
