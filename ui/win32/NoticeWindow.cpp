#include "ui/win32/NoticeWindow.h"

#include <algorithm>

#include "platform/win32/Win32Desktop.h"

namespace quillon {
namespace {

constexpr int kTextId = 1;
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 80, kButtonHeight = 26;
constexpr int kTextWidth = 320;

LRESULT CALLBACK NoticeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) DestroyWindow(hwnd);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      DrawIconEx(dc, kMargin, kMargin, LoadIconW(nullptr, MAKEINTRESOURCEW(32515)), kIconSize,
                 kIconSize, 0, nullptr, DI_NORMAL);  // IDI_WARNING
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

HFONT MessageFont() {
  static HFONT font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }();
  return font;
}

HWND ShowNotice(HINSTANCE instance, HWND owner, const std::string& title,
                const std::string& text) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = NoticeProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kNoticeWindowClass;
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;

  const std::wstring wide = WideFromUtf8(text);
  // The text's height at the fixed width, measured with the font it is shown in.
  RECT measure{0, 0, kTextWidth, 0};
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, MessageFont());
  DrawTextW(screen, wide.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  const int textHeight = std::max<int>(measure.bottom, kIconSize);
  const int clientWidth = kMargin * 3 + kIconSize + kTextWidth;
  const int clientHeight = kMargin * 3 + textHeight + kButtonHeight;

  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Over the middle of the owner, as a message box of its own would be.
  RECT at{};
  if (owner == nullptr || !GetWindowRect(owner, &at)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &at, 0);
  const int x = (at.left + at.right - width) / 2, y = (at.top + at.bottom - height) / 2;

  HWND hwnd = CreateWindowExW(WS_EX_DLGMODALFRAME, kNoticeWindowClass, WideFromUtf8(title).c_str(),
                              style, x, y, width, height, owner, nullptr, instance, nullptr);
  if (hwnd == nullptr) return nullptr;
  HWND label = CreateWindowExW(0, L"Static", wide.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX,
                               kMargin * 2 + kIconSize, kMargin, kTextWidth, textHeight, hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextId)), instance,
                               nullptr);
  HWND ok = CreateWindowExW(0, L"Button", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                            (clientWidth - kButtonWidth) / 2, clientHeight - kMargin - kButtonHeight,
                            kButtonWidth, kButtonHeight, hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance, nullptr);
  for (HWND control : {label, ok}) {
    if (control != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(MessageFont()), FALSE);
  }
  // Shown without taking the focus from the game or the assistant.
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  return hwnd;
}

}  // namespace quillon
