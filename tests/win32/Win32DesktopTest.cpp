// The Win32 desktop port against a real window system (Wine's on a private X server under
// scripts/wine-session, or Windows itself): windows made here with CreateWindowEx, painted
// from known pixels, clicked through SendInput.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "monitor/GameWindow.h"
#include "platform/win32/Win32Desktop.h"

namespace quillon {
namespace {

WindowId Id(HWND hwnd) {
  return static_cast<WindowId>(reinterpret_cast<ULONG_PTR>(hwnd));
}

// What a test window shows and what it has received.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgr;  // rows top to bottom, no padding
  std::vector<POINT> presses;     // client points of WM_LBUTTONDOWN
};

// A pixel nobody else would draw: each pixel of a surface differs from its neighbours.
std::uint8_t PatternByte(int x, int y, int channel) {
  return static_cast<std::uint8_t>((x * 7 + y * 13 + channel * 101 + x * y) & 0xFF);
}

LRESULT CALLBACK SurfaceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* surface = reinterpret_cast<Surface*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(hwnd, &ps);
      if (surface != nullptr && surface->width > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = surface->width;
        info.bmiHeader.biHeight = -surface->height;  // our rows run top to bottom
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        const int stride = (surface->width * 3 + 3) & ~3;
        std::vector<std::uint8_t> padded(static_cast<std::size_t>(stride) * surface->height);
        for (int y = 0; y < surface->height; ++y) {
          std::copy_n(surface->bgr.begin() + static_cast<std::ptrdiff_t>(y) * surface->width * 3,
                      surface->width * 3, padded.begin() + static_cast<std::ptrdiff_t>(y) * stride);
        }
        SetDIBitsToDevice(dc, 0, 0, surface->width, surface->height, 0, 0, 0, surface->height,
                          padded.data(), &info, DIB_RGB_COLORS);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (surface != nullptr) {
        surface->presses.push_back(
            {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Pumps this thread's messages until `done` holds or `seconds` pass.
bool PumpUntil(const std::function<bool()>& done, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    PumpMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

class Win32DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW frame{};
    frame.lpfnWndProc = SurfaceProc;
    frame.hInstance = GetModuleHandleW(nullptr);
    frame.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    frame.lpszClassName = L"QuillonTestFrame";
    RegisterClassW(&frame);
    WNDCLASSW canvas = frame;
    canvas.lpszClassName = L"SunAwtCanvas";
    RegisterClassW(&canvas);
  }

  void SetUp() override {
    std::string error;
    port_ = CreateWin32DesktopPort(error);
    ASSERT_NE(port_, nullptr) << error;
  }

  void TearDown() override {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) DestroyWindow(*it);
    PumpMessages();
  }

  // A window painted with the pattern; top-level when parent is null.
  HWND Make(HWND parent, const wchar_t* className, const std::wstring& title, int x, int y, int w,
            int h) {
    auto surface = std::make_unique<Surface>();
    const DWORD style = parent ? (WS_CHILD | WS_VISIBLE) : (WS_POPUP | WS_VISIBLE);
    HWND hwnd = CreateWindowExW(0, className, title.c_str(), style, x, y, w, h, parent, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr) return nullptr;
    RECT client;
    GetClientRect(hwnd, &client);
    surface->width = client.right;
    surface->height = client.bottom;
    surface->bgr.resize(static_cast<std::size_t>(client.right) * client.bottom * 3);
    for (int yy = 0; yy < client.bottom; ++yy) {
      for (int xx = 0; xx < client.right; ++xx) {
        for (int c = 0; c < 3; ++c) {
          surface->bgr[(static_cast<std::size_t>(yy) * client.right + xx) * 3 + c] =
              PatternByte(xx + x, yy + y, c);
        }
      }
    }
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(surface.get()));
    surfaces_.push_back(std::move(surface));
    windows_.push_back(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    PumpMessages();
    return hwnd;
  }

  Surface& SurfaceOf(HWND hwnd) {
    return *reinterpret_cast<Surface*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }

  std::unique_ptr<DesktopPort> port_;
  std::vector<HWND> windows_;
  std::vector<std::unique_ptr<Surface>> surfaces_;
};

TEST_F(Win32DesktopTest, WindowTreeClassTitleAndFind) {
  // A title with letters outside ASCII and outside the BMP crosses the UTF-16 edge both ways.
  const std::string title = "Lumo Games \xE2\x80\x93 J\xC3\xB6ker Poker \xF0\x9F\x83\x8F Fun";
  HWND top = Make(nullptr, L"QuillonTestFrame", WideFromUtf8(title), 40, 40, 400, 300);
  ASSERT_NE(top, nullptr);
  HWND canvas = Make(top, L"SunAwtCanvas", L"", 10, 20, 200, 150);
  HWND inner = Make(canvas, L"QuillonTestFrame", L"inner", 5, 5, 20, 20);
  HWND second = Make(top, L"QuillonTestFrame", L"", 250, 20, 50, 50);
  ASSERT_TRUE(canvas && inner && second);

  const std::vector<WindowId> tops = port_->TopLevelWindows();
  EXPECT_NE(std::find(tops.begin(), tops.end(), Id(top)), tops.end());
  EXPECT_EQ(std::find(tops.begin(), tops.end(), Id(canvas)), tops.end());
  // Depth first: the canvas, its child, then the next child of the frame.
  EXPECT_EQ(port_->Descendants(Id(top)),
            (std::vector<WindowId>{Id(canvas), Id(inner), Id(second)}));
  EXPECT_TRUE(port_->Descendants(Id(inner)).empty());

  std::string name;
  ASSERT_TRUE(port_->ClassName(Id(canvas), name));
  EXPECT_EQ(name, "SunAwtCanvas");
  ASSERT_TRUE(port_->ClassName(Id(top), name));
  EXPECT_EQ(name, "QuillonTestFrame");
  EXPECT_EQ(port_->Title(Id(top)), title);
  EXPECT_EQ(port_->Title(Id(canvas)), "");

  EXPECT_EQ(port_->Parent(Id(inner)), Id(canvas));
  EXPECT_EQ(port_->Parent(Id(canvas)), Id(top));
  EXPECT_EQ(port_->Parent(Id(top)), 0u);
  EXPECT_EQ(port_->FirstChild(Id(top)), Id(canvas));
  EXPECT_EQ(port_->FirstChild(Id(inner)), 0u);
  EXPECT_TRUE(port_->Exists(Id(inner)));
  EXPECT_EQ(port_->FindTopLevel("QuillonTestFrame", title), Id(top));
  EXPECT_EQ(port_->FindTopLevel("QuillonTestFrame", "no such title"), 0u);
  EXPECT_EQ(port_->FindTopLevel("SunAwtCanvas", ""), 0u);  // children are not top-level
}

TEST_F(Win32DesktopTest, CapturedPixelsAreExactAndTopRowFirst) {
  HWND top = Make(nullptr, L"QuillonTestFrame", L"pixels", 60, 70, 300, 200);
  HWND canvas = Make(top, L"SunAwtCanvas", L"", 12, 9, 250, 160);
  ASSERT_TRUE(top && canvas);
  PortRect client;
  ASSERT_TRUE(port_->ClientRect(Id(canvas), client));
  EXPECT_EQ(client, (PortRect{0, 0, 250, 160}));

  // 47 pixels wide: a DIB row of 141 bytes is padded to 144, and the padding must not leak.
  struct Case {
    PortRect rect;
  };
  for (const Case& c : {Case{{3, 5, 50, 24}}, Case{{0, 0, 250, 160}}, Case{{249, 159, 250, 160}}}) {
    PixelRows rows;
    bool captured = false;
    ASSERT_TRUE(PumpUntil([&] {
      captured = port_->Capture(Id(canvas), c.rect, rows);
      const Surface& s = SurfaceOf(canvas);
      return captured && rows.bgr[0] == s.bgr[(c.rect.top * s.width + c.rect.left) * 3];
    })) << "the window was never painted";
    ASSERT_EQ(rows.width, c.rect.width());
    ASSERT_EQ(rows.height, c.rect.height());
    ASSERT_EQ(rows.bgr.size(), static_cast<std::size_t>(c.rect.width() * c.rect.height() * 3));
    const Surface& s = SurfaceOf(canvas);
    for (int y = 0; y < rows.height; ++y) {
      for (int x = 0; x < rows.width; ++x) {
        for (int ch = 0; ch < 3; ++ch) {
          const std::uint8_t want =
              s.bgr[((static_cast<std::size_t>(y) + c.rect.top) * s.width + x + c.rect.left) * 3 +
                    ch];
          ASSERT_EQ(rows.bgr[(static_cast<std::size_t>(y) * rows.width + x) * 3 + ch], want)
              << "pixel (" << x << ", " << y << ") channel " << ch << " of " << c.rect.left << ","
              << c.rect.top;
        }
      }
    }
  }

  PixelRows rows;
  EXPECT_FALSE(port_->Capture(Id(canvas), {200, 100, 251, 120}, rows));  // leaves the window
  EXPECT_FALSE(port_->Capture(Id(canvas), {-1, 0, 10, 10}, rows));
  EXPECT_FALSE(port_->Capture(Id(canvas), {5, 5, 5, 9}, rows));  // empty
}

TEST_F(Win32DesktopTest, ClickArrivesAtTheClientPointAndThePointerGoesBack) {
  HWND top = Make(nullptr, L"QuillonTestFrame", L"click", 100, 80, 600, 400);
  HWND canvas = Make(top, L"SunAwtCanvas", L"", 20, 30, 540, 350);
  ASSERT_TRUE(top && canvas);
  ASSERT_TRUE(SetCursorPos(900, 700));
  ASSERT_TRUE(PumpUntil([&] {
    PortPoint p;
    return port_->CursorPos(p) && p == PortPoint{900, 700};
  }));

  GameWindow game(*port_);
  game.SetWindow(Id(canvas));
  // Points across the canvas, corners included: the normalised coordinates must come back
  // to the very pixel.
  const PortPoint targets[] = {{0, 0}, {539, 349}, {311, 318}, {128, 201}, {77, 5}};
  for (const PortPoint& t : targets) {
    Surface& s = SurfaceOf(canvas);
    s.presses.clear();
    ASSERT_TRUE(game.ClickAt(t.x, t.y)) << t.x << "," << t.y;
    ASSERT_TRUE(PumpUntil([&] { return !s.presses.empty(); }))
        << "no click at " << t.x << "," << t.y;
    ASSERT_EQ(s.presses.size(), 1u);
    EXPECT_EQ(s.presses[0].x, t.x);
    EXPECT_EQ(s.presses[0].y, t.y);
    PortPoint back;
    ASSERT_TRUE(PumpUntil([&] {
      return port_->CursorPos(back) && back == PortPoint{900, 700};
    })) << "pointer left at "
        << back.x << "," << back.y;
  }
  PortPoint screen{10, 20};
  ASSERT_TRUE(port_->ClientToScreen(Id(canvas), screen));
  EXPECT_EQ(screen, (PortPoint{100 + 20 + 10, 80 + 30 + 20}));
}

TEST_F(Win32DesktopTest, ForegroundFollowsBringToFront) {
  HWND a = Make(nullptr, L"QuillonTestFrame", L"first", 10, 10, 200, 200);
  HWND b = Make(nullptr, L"QuillonTestFrame", L"second", 300, 10, 200, 200);
  HWND bChild = Make(b, L"SunAwtCanvas", L"", 5, 5, 100, 100);
  ASSERT_TRUE(a && b && bChild);
  port_->BringToFront(Id(a));
  EXPECT_TRUE(PumpUntil([&] { return port_->ForegroundWindow() == Id(a); }))
      << "foreground " << port_->ForegroundWindow();
  // A child brings its top-level window forward.
  port_->BringToFront(Id(bChild));
  EXPECT_TRUE(PumpUntil([&] { return port_->ForegroundWindow() == Id(b); }))
      << "foreground " << port_->ForegroundWindow();
  GameWindow game(*port_);
  game.SetWindow(Id(bChild));
  EXPECT_FALSE(game.IsNotForeground());  // its parent is the foreground window
}

TEST_F(Win32DesktopTest, VanishedWindowsFailQuietly) {
  HWND top = Make(nullptr, L"QuillonTestFrame", L"gone", 10, 10, 200, 200);
  HWND child = Make(top, L"SunAwtCanvas", L"", 5, 5, 100, 100);
  ASSERT_TRUE(top && child);
  windows_.clear();
  DestroyWindow(top);  // takes the child with it
  PumpMessages();
  for (HWND hwnd : {top, child}) {
    const WindowId id = Id(hwnd);
    std::string name = "unchanged";
    EXPECT_FALSE(port_->Exists(id));
    EXPECT_FALSE(port_->ClassName(id, name));
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(port_->Title(id), "");
    EXPECT_EQ(port_->Parent(id), 0u);
    EXPECT_EQ(port_->FirstChild(id), 0u);
    EXPECT_TRUE(port_->Descendants(id).empty());
    PortRect rect;
    EXPECT_FALSE(port_->ClientRect(id, rect));
    PixelRows rows;
    EXPECT_FALSE(port_->Capture(id, {0, 0, 10, 10}, rows));
    PortPoint point;
    EXPECT_FALSE(port_->ClientToScreen(id, point));
    port_->BringToFront(id);  // nothing to do, nothing to fail
  }
  EXPECT_FALSE(port_->Exists(0));
  GameWindow game(*port_);
  game.SetWindow(Id(child));
  EXPECT_FALSE(game.ClickAt(10, 10));
}

TEST(Win32Text, Utf8AndUtf16RoundTrip) {
  const std::string texts[] = {"", "SunAwtCanvas", "Leave Game?", "J\xC3\xB6ker \xE2\x99\xA0",
                               "\xF0\x9F\x83\x8F"};
  for (const std::string& text : texts) EXPECT_EQ(Utf8FromWide(WideFromUtf8(text)), text);
  EXPECT_EQ(WideFromUtf8("\xF0\x9F\x83\x8F").size(), 2u);  // a surrogate pair
  EXPECT_EQ(WideFromUtf8("a\xFFz"), std::wstring(L"a\uFFFDz"));
}

}  // namespace
}  // namespace quillon
