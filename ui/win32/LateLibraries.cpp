#include "ui/win32/LateLibraries.h"

#include <mmsystem.h>

#include "platform/win32/SystemModule.h"

namespace quillon {

namespace {

// Each DLL once, on the first call that needs it (thread-safe static initialisation), for
// the rest of the run: an asynchronous sound keeps playing from winmm after the call.
const SystemModule& Winmm() {
  static const SystemModule module(L"winmm.dll");
  return module;
}
const SystemModule& Comdlg32() {
  static const SystemModule module(L"comdlg32.dll");
  return module;
}
const SystemModule& Shell32() {
  static const SystemModule module(L"shell32.dll");
  return module;
}

}  // namespace

bool PlaySoundFileAsync(const wchar_t* path) {
  const auto play = Winmm().Entry<decltype(&::PlaySoundW)>("PlaySoundW");
  return play != nullptr && play(path, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT) != 0;
}

bool ChooseFileToOpen(OPENFILENAMEW& open) {
  const auto choose = Comdlg32().Entry<decltype(&::GetOpenFileNameW)>("GetOpenFileNameW");
  return choose != nullptr && choose(&open) != 0;
}

bool ChooseFileToSave(OPENFILENAMEW& save) {
  const auto choose = Comdlg32().Entry<decltype(&::GetSaveFileNameW)>("GetSaveFileNameW");
  return choose != nullptr && choose(&save) != 0;
}

bool NotifyIcon(DWORD message, NOTIFYICONDATAW& data) {
  const auto notify = Shell32().Entry<decltype(&::Shell_NotifyIconW)>("Shell_NotifyIconW");
  return notify != nullptr && notify(message, &data) != 0;
}

bool ShellOpen(HWND owner, const wchar_t* what) {
  const auto execute = Shell32().Entry<decltype(&::ShellExecuteW)>("ShellExecuteW");
  if (execute == nullptr) return false;
  // Above 32 is success, as ShellExecute has always answered.
  return reinterpret_cast<INT_PTR>(execute(owner, L"open", what, nullptr, nullptr, SW_SHOWNORMAL)) >
         32;
}

}  // namespace quillon
