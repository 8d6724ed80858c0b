#include "ui/win32/ToolTips.h"

#include <commctrl.h>

#include "platform/win32/Win32Desktop.h"

namespace quillon {

namespace {

TTTOOLINFOW ToolOf(HWND tips, HWND control) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(tips);  // the dialog, which owns the tooltip
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  return tool;
}

}  // namespace

HWND CreateToolTips(HWND dialog) {
  HWND tips = CreateWindowExW(
      WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)), nullptr);
  if (tips == nullptr) return nullptr;
  // Long texts wrap (at their own line ends too) instead of running off the screen.
  SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, 360);
  return tips;
}

void AddToolTip(HWND tips, HWND control, const std::string& text) {
  if (tips == nullptr || control == nullptr) return;
  std::wstring wide = WideFromUtf8(text);
  TTTOOLINFOW tool = ToolOf(tips, control);
  tool.lpszText = wide.data();
  SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  wchar_t className[32] = {};
  GetClassNameW(control, className, 32);
  if (lstrcmpiW(className, WC_COMBOBOXW) == 0) {
    if (HWND edit = FindWindowExW(control, nullptr, WC_EDITW, nullptr)) {
      TTTOOLINFOW inner = ToolOf(tips, edit);
      inner.lpszText = wide.data();
      SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&inner));
    }
  }
}

void SetToolTipText(HWND tips, HWND control, const std::string& text) {
  if (tips == nullptr || control == nullptr) return;
  std::wstring wide = WideFromUtf8(text);
  TTTOOLINFOW tool = ToolOf(tips, control);
  tool.lpszText = wide.data();
  SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace quillon
