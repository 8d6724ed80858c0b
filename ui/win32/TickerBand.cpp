#include "ui/win32/TickerBand.h"

#include <algorithm>

#include "platform/modules/PrivateModule.h"
#include "ticker/TickerScroll.h"

namespace quillon {

namespace {

constexpr wchar_t kBandClass[] = L"QuillonTickerBand";
constexpr UINT_PTR kScrollTimer = 1;
constexpr UINT_PTR kRebuildTimer = 2;

// The ticker file is 8-bit text: one byte, one character.
std::wstring Latin1(const std::string& s) {
  std::wstring w(s.size(), L'\0');
  std::transform(s.begin(), s.end(), w.begin(),
                 [](char c) { return static_cast<wchar_t>(static_cast<unsigned char>(c)); });
  return w;
}

bool RegisterBandClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window once it has its object
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.lpszClassName = kBandClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

void TickerDownload::Start(StatusBarTicker& ticker, HWND window, UINT_PTR timerId,
                           UINT message) {
  ticker_ = &ticker;
  window_ = window;
  timer_ = timerId;
  message_ = message;
  StatusBarTicker::DownloadPlan plan;
  if (!ticker.PlanDownload(plan)) {
    PostMessageW(window_, message_, 0, 0);
    return;
  }
  // Without the helper (missing, cannot start) the download fails as a refused one would;
  // the first such failure is reported on standard error.
  std::string error;
  if (plan.program.empty() ||
      !run_.Start(plan.program, plan.args, plan.maxBytes, plan.deadline, error)) {
    if (!plan.program.empty()) ReportPrivateProgramFailure(kFetchProgram, error);
    Finish(false, {});
    return;
  }
  running_ = SetTimer(window_, timer_, kPollMs, nullptr) != 0;
  if (!running_) {
    // No timer to follow it by: its outcome is waited for here instead.
    std::optional<FetchResult> result;
    while (!(result = run_.Poll(std::chrono::minutes(1)))) {
    }
    Finish(*result == FetchResult::kDone, run_.TakeBody());
  }
}

void TickerDownload::OnTimer() {
  if (!running_) return;
  const std::optional<FetchResult> result = run_.Poll(std::chrono::milliseconds(0));
  if (!result) return;
  running_ = false;
  KillTimer(window_, timer_);
  Finish(*result == FetchResult::kDone, run_.TakeBody());
}

TickerDownload::~TickerDownload() {
  if (running_ && IsWindow(window_)) KillTimer(window_, timer_);
}

void TickerDownload::Finish(bool done, std::string body) {
  std::string text;
  std::vector<TickerRecord>* handed = nullptr;
  if (ticker_->TakeDownload(done, std::move(body), text)) {
    HandOverTickerText(*ticker_, text, [&handed](std::vector<TickerRecord>&& records) {
      handed = new std::vector<TickerRecord>(std::move(records));
    });
  }
  // A window that is gone takes nothing.
  if (!PostMessageW(window_, message_, 0, reinterpret_cast<LPARAM>(handed))) delete handed;
}

TickerBand::TickerBand(HWND parent, const RECT& rect, const StatusBarTicker& ticker,
                       std::vector<TickerRecord> records, HWND mirror)
    : ticker_(ticker), records_(std::move(records)), mirror_(mirror) {
  ticker_.BuildTickerText(records_, 0, text_);
  if (text_.empty() || !RegisterBandClass()) {  // a strip that starts empty stays hidden
    closed_ = true;
    return;
  }
  hwnd_ = CreateWindowExW(0, kBandClass, L"", WS_CHILD | WS_CLIPSIBLINGS, rect.left, rect.top,
                          rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  if (hwnd_ == nullptr) {
    closed_ = true;
    return;
  }
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
  // The dialog's own font, as the Qt strip takes its window's.
  font_ = reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0));
  if (font_ == nullptr) font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // Above whatever paints the window.
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  Mirror(text_);
  SetTimer(hwnd_, kScrollTimer, kScrollMs, nullptr);
  SetTimer(hwnd_, kRebuildTimer, kRebuildMs, nullptr);
}

TickerBand::~TickerBand() { Close(); }

void TickerBand::Close() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);  // its timers go with it
    hwnd_ = nullptr;
  }
  if (!closed_) Mirror("");
  closed_ = true;
}

void TickerBand::Mirror(const std::string& text) {
  if (mirror_ != nullptr) SetWindowTextW(mirror_, Latin1(text).c_str());
}

LRESULT CALLBACK TickerBand::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TickerBand*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr) {
    switch (message) {
      case WM_TIMER:
        if (wParam == kScrollTimer) self->ScrollStep();
        if (wParam == kRebuildTimer) self->RebuildTick();
        return 0;
      case WM_ERASEBKGND:
        return 1;  // the paint fills the band
      case WM_PAINT:
        self->Paint();
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

int TickerBand::VisibleCharsLimit(HDC dc) const {
  RECT r{};
  GetClientRect(hwnd_, &r);
  if (narrowest_ == 0) {
    int narrowest = 0;
    for (wchar_t c = 0x20; c <= 0xFF; ++c) {
      SIZE size{};
      if (GetTextExtentPoint32W(dc, &c, 1, &size) && size.cx > 0 &&
          (narrowest == 0 || size.cx < narrowest)) {
        narrowest = size.cx;
      }
    }
    narrowest_ = narrowest > 0 ? narrowest : 1;
  }
  return 2 * std::max<int>(r.right, 0) / narrowest_ + 2;
}

int TickerBand::FittingChars(HDC dc) const {
  RECT r{};
  GetClientRect(hwnd_, &r);
  const std::size_t measured =
      std::min(text_.size(), static_cast<std::size_t>(VisibleCharsLimit(dc)));
  const std::wstring text = Latin1(text_.substr(0, measured));
  // The widest prefix that is no wider than the strip.
  INT fit = 0;
  SIZE size{};
  if (!GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), r.right, &fit,
                             nullptr, &size)) {
    return static_cast<int>(text.size());
  }
  return fit;
}

std::string TickerBand::ShownText() const {
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, font_);
  const TickerFrame frame = ComposeTickerFrame(text_, FittingChars(dc), offset_,
                                               static_cast<std::size_t>(VisibleCharsLimit(dc)));
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  return frame.shown;
}

void TickerBand::ScrollStep() {
  if (closed_) return;
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, font_);
  const int next = ComposeTickerFrame(text_, FittingChars(dc), offset_,
                                      static_cast<std::size_t>(VisibleCharsLimit(dc)))
                       .nextOffset;
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  if (next == offset_) return;  // a text that fits stands still: nothing to repaint
  offset_ = next;
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void TickerBand::RebuildTick() {
  if (closed_) return;
  text_.clear();
  ticker_.BuildTickerText(records_, ticks_, text_);
  if (text_.empty()) {
    Close();
  } else {
    if (offset_ >= static_cast<int>(text_.size())) {
      offset_ = 0;  // the new text is shorter than the old offset
    }
    Mirror(text_);
    InvalidateRect(hwnd_, nullptr, FALSE);
  }
  ++ticks_;
}

void TickerBand::Paint() {
  const std::wstring shown = Latin1(ShownText());
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT r{};
  GetClientRect(hwnd_, &r);
  const auto colour = [](ColorRef c) { return static_cast<COLORREF>(c); };  // both 0x00BBGGRR
  HBRUSH back = CreateSolidBrush(colour(ticker_.backColor));
  FillRect(dc, &r, back);
  DeleteObject(back);
  HGDIOBJ old = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour(ticker_.textColor));
  DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &r,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(hwnd_, &ps);
}

}  // namespace quillon
