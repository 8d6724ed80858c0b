// Resource ids of quillon.exe, read by windres (Quillon.rc) and by the C++ code. Control
// and command ids are the shared ones (window/WindowLayout.h, window/MenuCommands.h); the
// code checks at compile time that these numbers equal them.
#pragma once

#define IDD_TOVIK_DIALOG 102
#define IDD_ABOUTBOX 100
#define IDR_MAINFRAME 128
#define IDR_MAIN_MENU 202
#define IDR_TRAY_MENU 216
#define IDD_OPTIONS 129
#define IDI_PLAY 217
#define IDI_BROWSE 218

// The options dialog's controls (the Qt front's COptionsDlg uses the same ids).
#define IDC_ALWAYS_ON_TOP 1005
#define IDC_ALWAYS_HINT 1006
#define IDC_MINIMIZE_TO_TRAY 1007
#define IDC_ALWAYS_PLAY_AGAIN 1008
#define IDC_PLAY_TIME 1009
#define IDC_PLAY_SOUND 1010
#define IDC_SOUND_FILE 1011
#define IDC_PLAY_BUTTON 1012
#define IDC_BROWSE_BUTTON 1013
#define IDC_SPEED_GROUP 1014
#define IDC_SPEED 1015
#define IDC_BET_VALUE 1016
#define IDC_BET_MAX 1017
#define IDC_BET_LIST 1018
#define IDC_DEFAULT 1019
#define IDC_STRATEGY 1020
#define IDC_PAY_TABLE 1021
#define IDC_COACH 1022
#define IDC_COACH_PLACE 1023

#define IDC_HINT_ID 1000
#define IDC_START_ID 1001
#define IDC_PLAY_ID 1002
#define IDC_COLLAPSE_ID 1003
#define IDC_EXPAND_ID 1006
#define IDC_STOP_ID 1007
// Hidden copies of what the panels show, for accessibility tools and the tests.
#define IDC_STATUS_TEXT 1101
#define IDC_HANDS_TEXT 1102
#define IDC_TOKENS_TEXT 1103
#define IDC_BEST_TEXT 1104
#define IDC_ELAPSED_TEXT 1105
// The news ticker's text while its strip is up, and why the ticker failed when it did.
#define IDC_TICKER_TEXT 1106
#define IDC_TICKER_ERROR 1107
// Made by the window itself: the coach's tally in the STATS panel, its note in the DISPLAY
// panel (one line each) and the face's tooltip.
#define IDC_MISTAKES_TEXT 1120
#define IDC_COACH_TEXT 1121
#define IDC_FACE_TIP_TEXT 1122

// The about box's controls (the Qt front's CAboutDlg uses the same ids).
#define IDC_EMAIL_LINK 1020
#define IDC_WEB_LINK 1021
#define IDC_WARNING 1022
#define IDC_TRADEMARK 1028
#define IDC_VERSION 1029

// The statistics window (made by the program, not from a template): the scope selector, the
// date of "Since the date", the two tables, the text shown instead of figures, and a hidden
// copy of the tables (one row a line, cells separated by tabs) for accessibility tools.
#define IDC_STATS_SCOPE 1130
#define IDC_STATS_SINCE 1131
#define IDC_STATS_RELOAD 1132
#define IDC_STATS_EXPORT 1133
#define IDC_STATS_SUMMARY 1134
#define IDC_STATS_FREQUENCIES 1135
#define IDC_STATS_MESSAGE 1136
#define IDC_STATS_TEXT 1137
#define QUILLON_STATISTICS_CLASS "QuillonStatistics"

// The window class of the main dialog.
#define QUILLON_WINDOW_CLASS "QuillonWindow"
