// The calls into system DLLs that only some features of the window need (the sound, the file
// chooser, the tray icon, opening a link), each DLL loaded at its feature's first use and
// kept for the rest of the run. Linked at start, under Wine they and the DLLs they bring
// (the printing system behind the file chooser, the shell's COM libraries) cost every run
// start-up time and memory.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

namespace quillon {

// PlaySoundW with SND_FILENAME | SND_ASYNC | SND_NODEFAULT; false when nothing plays.
bool PlaySoundFileAsync(const wchar_t* path);
// GetOpenFileNameW; false when cancelled or when the chooser is missing.
bool ChooseFileToOpen(OPENFILENAMEW& open);
// GetSaveFileNameW; false when cancelled or when the chooser is missing.
bool ChooseFileToSave(OPENFILENAMEW& save);
// Shell_NotifyIconW; false when it fails or the shell is missing.
bool NotifyIcon(DWORD message, NOTIFYICONDATAW& data);
// ShellExecuteW's "open" of a document or address; false when it fails.
bool ShellOpen(HWND owner, const wchar_t* what);

}  // namespace quillon
