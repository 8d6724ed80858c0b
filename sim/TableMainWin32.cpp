// quillon-table.exe: the joker-poker practice table as a Win32 program.
//
// A top-level "browser" window shows the page and holds the game canvas, a child window of
// class SunAwtCanvas painted from the canvas renderer. The "Leave Game?" question is a
// top-level window of class SunAwtDialog, owned by the browser window, whose first (and only)
// child holds the two answers. With --embedded the canvas is drawn into the browser window
// itself, centred across it below a strip, as a browser draws a page's canvas, and moves
// when the window is resized. The game itself is TableSession, shared with the X11 program.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/TerminalText.h"
#include "sim/TableSession.h"

namespace quillon::table {
namespace {

constexpr wchar_t kMainClass[] = L"QuillonTable";
constexpr wchar_t kCanvasClass[] = L"SunAwtCanvas";
constexpr wchar_t kDialogClass[] = L"SunAwtDialog";
constexpr wchar_t kAnswersClass[] = L"SunAwtPanel";
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kEmbeddedStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  }
  return wide;
}

// Paints BGR rows (top to bottom, unpadded) at (left, top) of the window's client area.
void Paint(HDC dc, const PixelRows& rows, int left = 0, int top = 0) {
  if (rows.width <= 0 || rows.height <= 0) return;
  const int stride = (rows.width * 3 + 3) & ~3;
  std::vector<std::uint8_t> padded(static_cast<std::size_t>(stride) * rows.height);
  for (int y = 0; y < rows.height; ++y) {
    std::copy_n(rows.bgr.begin() + static_cast<std::ptrdiff_t>(y) * rows.width * 3, rows.width * 3,
                padded.begin() + static_cast<std::ptrdiff_t>(y) * stride);
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = rows.width;
  info.bmiHeader.biHeight = -rows.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, left, top, static_cast<DWORD>(rows.width), static_cast<DWORD>(rows.height), 0, 0,
                    0, static_cast<UINT>(rows.height), padded.data(), &info, DIB_RGB_COLORS);
}

class TableWindows {
 public:
  explicit TableWindows(TableProgramOptions options) : session_(std::move(options)) {}

  // 0 when the player left or closed the window, 1 on a failure (already reported).
  int Run() {
    std::string error;
    if (!session_.OpenHandLog(error)) {
      std::fprintf(stderr, "quillon-table: %s\n", quillon::Printable(error).c_str());
      return 2;
    }
    if (!RegisterClasses() || !CreateMainWindows()) {
      std::fprintf(stderr, "quillon-table: cannot create the table's windows (error %lu)\n",
                   GetLastError());
      return 1;
    }
    MSG msg;
    BOOL got;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
      if (got == -1) return 1;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TableWindows*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr) {
      LRESULT result = 0;
      if (self->Handle(hwnd, message, wParam, lParam, result)) return result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  bool RegisterClasses() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const wchar_t* name : {kMainClass, kCanvasClass, kDialogClass, kAnswersClass}) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = instance;
      wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
      wc.lpszClassName = name;
      if (RegisterClassW(&wc) == 0) return false;
    }
    return true;
  }

  // The outer rectangle of a window whose client area is w x h at (x, y).
  static RECT Outer(DWORD style, int x, int y, int w, int h) {
    RECT r{x, y, x + w, y + h};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    return r;
  }

  bool embedded() const { return session_.options().embedded; }
  PortPoint CanvasOrigin() const { return EmbeddedCanvasOrigin(width_); }

  bool CreateMainWindows() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (embedded()) {
      width_ = kEmbeddedWidth;
      const RECT r = Outer(kEmbeddedStyle, 40, 40, kEmbeddedWidth, kEmbeddedHeight);
      main_ = CreateWindowExW(0, kMainClass, Wide(session_.Title()).c_str(), kEmbeddedStyle,
                              r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                              instance, this);
      if (main_ == nullptr) return false;
      page_ = session_.PagePixels();
      ShowWindow(main_, SW_SHOW);
      UpdateWindow(main_);
      return true;
    }
    const RECT r = Outer(kMainStyle, 40, 40, kPageWidth, kPageHeight);
    main_ =
        CreateWindowExW(0, kMainClass, Wide(session_.Title()).c_str(), kMainStyle, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, this);
    if (main_ == nullptr) return false;
    canvas_ = CreateWindowExW(0, kCanvasClass, L"", WS_CHILD | WS_VISIBLE, kCanvasLeftOnPage,
                              kCanvasTopOnPage, kCanvasWidth, kCanvasHeight, main_, nullptr,
                              instance, this);
    if (canvas_ == nullptr) return false;
    page_ = session_.PagePixels();
    ShowWindow(main_, SW_SHOW);
    UpdateWindow(main_);
    return true;
  }

  void OpenDialog() {
    if (dialog_ != nullptr) return;
    POINT at{(kCanvasWidth - kDialogWidth) / 2, (kCanvasHeight - kDialogHeight) / 2};
    if (embedded()) {
      at.x += CanvasOrigin().x;
      at.y += CanvasOrigin().y;
    }
    ClientToScreen(embedded() ? main_ : canvas_, &at);  // centred over the table
    const RECT r = Outer(kDialogStyle, at.x, at.y, kDialogWidth, kDialogHeight);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    dialogPixels_ = session_.DialogPixels();
    dialog_ = CreateWindowExW(0, kDialogClass, L"Leave Game?", kDialogStyle, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, main_, nullptr, instance, this);
    if (dialog_ == nullptr) return;
    answers_ = CreateWindowExW(0, kAnswersClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, kDialogWidth,
                               kDialogHeight, dialog_, nullptr, instance, this);
    ShowWindow(dialog_, SW_SHOW);
    UpdateWindow(dialog_);
  }

  void CloseDialog() {
    if (dialog_ == nullptr) return;
    const HWND dialog = dialog_;
    dialog_ = answers_ = nullptr;
    DestroyWindow(dialog);  // takes the answer window with it
  }

  void Apply(const TableReaction& reaction) {
    if (reaction.quit) {
      PostQuitMessage(0);
      return;
    }
    if (reaction.closeDialog) CloseDialog();
    if (reaction.redrawCanvas) {
      const HWND target = embedded() ? main_ : canvas_;
      InvalidateRect(target, nullptr, FALSE);
      UpdateWindow(target);
    }
    if (reaction.openDialog) OpenDialog();
  }

  bool Handle(HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    switch (message) {
      case WM_ERASEBKGND:
        result = 1;  // every pixel is painted
        return true;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(hwnd, &ps);
        if (hwnd == canvas_) Paint(dc, session_.CanvasPixels());
        if (hwnd == main_ && embedded()) {
          RECT client;
          GetClientRect(main_, &client);
          FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
          Paint(dc, page_, EmbeddedPageLeft(width_), kEmbeddedTop);
          Paint(dc, session_.CanvasPixels(), CanvasOrigin().x, CanvasOrigin().y);
        } else if (hwnd == main_) {
          Paint(dc, page_);
        }
        if (hwnd == answers_) Paint(dc, dialogPixels_);
        EndPaint(hwnd, &ps);
        return true;
      }
      case WM_LBUTTONDOWN:
        // The release must come back to the window pressed, wherever the pointer goes.
        SetCapture(hwnd);
        if (hwnd == canvas_) session_.CanvasPress(x, y);
        if (hwnd == main_ && embedded()) {
          session_.CanvasPress(x - CanvasOrigin().x, y - CanvasOrigin().y);
        }
        if (hwnd == answers_) session_.DialogPress(x, y);
        return true;
      case WM_LBUTTONUP:
        ReleaseCapture();
        if (hwnd == canvas_) Apply(session_.CanvasRelease(x, y));
        if (hwnd == main_ && embedded()) {
          Apply(session_.CanvasRelease(x - CanvasOrigin().x, y - CanvasOrigin().y));
        }
        if (hwnd == answers_) Apply(session_.DialogRelease(x, y));
        return true;
      case WM_SIZE:
        // A resized embedded window re-centres the page: everything is painted afresh.
        if (hwnd != main_ || !embedded()) return false;
        width_ = static_cast<int>(LOWORD(lParam));
        InvalidateRect(main_, nullptr, FALSE);
        return false;
      case WM_CLOSE:
        // Closing the question is the same as staying at the table.
        if (hwnd == dialog_) Apply(session_.DialogClosed());
        if (hwnd == main_) DestroyWindow(main_);
        return true;
      case WM_DESTROY:
        if (hwnd == main_) {
          main_ = nullptr;
          PostQuitMessage(0);
        }
        return false;
      default:
        return false;
    }
  }

  TableSession session_;
  HWND main_ = nullptr, canvas_ = nullptr, dialog_ = nullptr, answers_ = nullptr;
  PixelRows page_, dialogPixels_;
  int width_ = 0;  // the embedded window's client width
};

}  // namespace
}  // namespace quillon::table

int main(int argc, char** argv) {
  using namespace quillon::table;
  TableProgramOptions options;
  if (const auto status = PrepareTable(argc, argv, options)) return *status;
  // Pixels are drawn 1:1; a scaled display must not stretch them.
  SetProcessDPIAware();
  TableWindows program(std::move(options));
  return program.Run();
}
