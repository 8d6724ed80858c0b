// Resource ids of quillon.exe, read by windres (Quillon.rc) and by the C++ code. Control
// and command ids are the shared ones (window/WindowLayout.h, window/MenuCommands.h); the
// code checks at compile time that these numbers equal them.
#pragma once

#define IDD_TOVIK_DIALOG 102
#define IDD_ABOUTBOX 100
#define IDR_MAINFRAME 128
#define IDR_MAIN_MENU 202
#define IDR_TRAY_MENU 216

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

// The window class of the main dialog.
#define QUILLON_WINDOW_CLASS "QuillonWindow"
