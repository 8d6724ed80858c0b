#include "platform/win32/Win32Desktop.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>

namespace quillon {
namespace {

HWND ToHandle(WindowId id) {
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<LONG>(id)));
}

WindowId ToId(HWND hwnd) {
  return static_cast<WindowId>(reinterpret_cast<ULONG_PTR>(hwnd) & 0xFFFFFFFFu);
}

BOOL CALLBACK Collect(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<WindowId>*>(list)->push_back(ToId(hwnd));
  return TRUE;
}

void SendMouse(DWORD flags, LONG dx, LONG dy) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string narrow(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n,
                      nullptr, nullptr);
  return narrow;
}

Win32Desktop::Win32Desktop() = default;

std::vector<WindowId> Win32Desktop::TopLevelWindows() {
  std::vector<WindowId> windows;
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

std::vector<WindowId> Win32Desktop::Descendants(WindowId window) {
  std::vector<WindowId> windows;
  if (window == 0 || !IsWindow(ToHandle(window))) return windows;
  EnumChildWindows(ToHandle(window), Collect, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

bool Win32Desktop::ClassName(WindowId window, std::string& out) {
  if (window == 0) return false;
  wchar_t name[257];  // class names are at most 256 characters
  const int n = GetClassNameW(ToHandle(window), name, 257);
  if (n <= 0) return false;
  out = Utf8FromWide(std::wstring(name, static_cast<std::size_t>(n)));
  return true;
}

std::string Win32Desktop::Title(WindowId window) {
  if (window == 0) return {};
  const HWND hwnd = ToHandle(window);
  const int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return {};
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  const int n = GetWindowTextW(hwnd, title.data(), length + 1);
  if (n <= 0) return {};
  title.resize(static_cast<std::size_t>(n));
  return Utf8FromWide(title);
}

WindowId Win32Desktop::Parent(WindowId window) {
  if (window == 0) return 0;
  const HWND parent = GetAncestor(ToHandle(window), GA_PARENT);
  if (parent == nullptr || parent == GetDesktopWindow()) return 0;
  return ToId(parent);
}

WindowId Win32Desktop::FirstChild(WindowId window) {
  if (window == 0) return 0;
  return ToId(GetWindow(ToHandle(window), GW_CHILD));
}

bool Win32Desktop::Exists(WindowId window) {
  return window != 0 && IsWindow(ToHandle(window));
}

WindowId Win32Desktop::FindTopLevel(const std::string& className, const std::string& title) {
  return ToId(FindWindowW(WideFromUtf8(className).c_str(), WideFromUtf8(title).c_str()));
}

WindowId Win32Desktop::ForegroundWindow() {
  return ToId(GetForegroundWindow());
}

void Win32Desktop::BringToFront(WindowId window) {
  if (window == 0) return;
  const HWND top = GetAncestor(ToHandle(window), GA_ROOT);
  if (top == nullptr) return;
  if (IsIconic(top)) ShowWindow(top, SW_RESTORE);
  // Windows lets a process take the foreground only while it shares the input state of the
  // current foreground window's thread; join it for the two calls.
  const DWORD self = GetCurrentThreadId();
  const HWND foreground = GetForegroundWindow();
  const DWORD other = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  const bool attached = other != 0 && other != self && AttachThreadInput(self, other, TRUE);
  BringWindowToTop(top);
  SetForegroundWindow(top);
  if (attached) AttachThreadInput(self, other, FALSE);
}

bool Win32Desktop::CaptureOnScreen(WindowId window, PortRect& part, PixelRows& out) {
  const HWND hwnd = ToHandle(window);
  if (window == 0 || !IsWindowVisible(hwnd) || IsIconic(hwnd)) return false;
  return DesktopPort::CaptureOnScreen(window, part, out);
}

bool Win32Desktop::ClientRect(WindowId window, PortRect& out) {
  RECT r;
  if (window == 0 || !GetClientRect(ToHandle(window), &r)) return false;
  out = {0, 0, r.right - r.left, r.bottom - r.top};
  return true;
}

bool Win32Desktop::Capture(WindowId window, const PortRect& rect, PixelRows& out) {
  if (window == 0 || rect.left < 0 || rect.top < 0 || rect.width() <= 0 || rect.height() <= 0) {
    return false;
  }
  const HWND hwnd = ToHandle(window);
  RECT client;
  if (!GetClientRect(hwnd, &client) || rect.right > client.right || rect.bottom > client.bottom) {
    return false;  // gone, or the rectangle leaves the client area
  }
  const int w = rect.width();
  const int h = rect.height();
  const HDC windowDc = GetDC(hwnd);
  if (windowDc == nullptr) return false;
  const HDC memoryDc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;  // positive: bottom-up rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap =
      memoryDc ? CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  bool ok = false;
  if (bitmap != nullptr && bits != nullptr) {
    const HGDIOBJ previous = SelectObject(memoryDc, bitmap);
    ok = BitBlt(memoryDc, 0, 0, w, h, windowDc, rect.left, rect.top, SRCCOPY) != 0;
    if (!ok) {
      // Wine cannot read another process's window through that window's device context;
      // the same pixels are on the screen at the client area's place while it is uncovered.
      POINT origin{rect.left, rect.top};
      const HDC screenDc = ::ClientToScreen(hwnd, &origin) ? GetDC(nullptr) : nullptr;
      if (screenDc != nullptr) {
        ok = BitBlt(memoryDc, 0, 0, w, h, screenDc, origin.x, origin.y, SRCCOPY) != 0;
        ReleaseDC(nullptr, screenDc);
      }
    }
    GdiFlush();
    SelectObject(memoryDc, previous);
    // A window destroyed during the copy leaves a DC that paints nothing; the handle tells.
    ok = ok && IsWindow(hwnd);
    if (ok) {
      const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
      const std::size_t row = static_cast<std::size_t>(w) * 3;
      out.width = w;
      out.height = h;
      out.bgr.resize(row * static_cast<std::size_t>(h));
      const auto* src = static_cast<const std::uint8_t*>(bits);
      for (int y = 0; y < h; ++y) {
        std::memcpy(out.bgr.data() + row * static_cast<std::size_t>(y),
                    src + stride * static_cast<std::size_t>(h - 1 - y), row);
      }
    }
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memoryDc != nullptr) DeleteDC(memoryDc);
  ReleaseDC(hwnd, windowDc);
  return ok;
}

bool Win32Desktop::ClientToScreen(WindowId window, PortPoint& point) {
  POINT p{point.x, point.y};
  if (window == 0 || !::ClientToScreen(ToHandle(window), &p)) return false;
  point = {p.x, p.y};
  return true;
}

void Win32Desktop::ScreenSize(std::int32_t& width, std::int32_t& height) {
  width = GetSystemMetrics(SM_CXSCREEN);
  height = GetSystemMetrics(SM_CYSCREEN);
}

bool Win32Desktop::CursorPos(PortPoint& out) {
  POINT p;
  if (!GetCursorPos(&p)) return false;
  out = {p.x, p.y};
  return true;
}

// Windows itself maps the normalised 0..65535 coordinates onto the screen's pixels.
void Win32Desktop::MoveAbsolute(std::int32_t nx, std::int32_t ny) {
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, nx, ny);
}

void Win32Desktop::LeftDown() {
  SendMouse(MOUSEEVENTF_LEFTDOWN, 0, 0);
}

void Win32Desktop::LeftUp() {
  SendMouse(MOUSEEVENTF_LEFTUP, 0, 0);
}

std::uint32_t Win32Desktop::TickCount() {
  return GetTickCount();
}

void Win32Desktop::Sleep(std::uint32_t ms) {
  ::Sleep(ms);
}

std::unique_ptr<DesktopPort> CreateWin32DesktopPort(std::string& error) {
  // Pixels must be the screen's own: without this, a scaled display would hand an unaware
  // process stretched captures and virtualised coordinates.
  SetProcessDPIAware();
  if (GetDesktopWindow() == nullptr || GetSystemMetrics(SM_CXSCREEN) <= 0) {
    error = "no interactive desktop in this session";
    return nullptr;
  }
  return std::make_unique<Win32Desktop>();
}

}  // namespace quillon
