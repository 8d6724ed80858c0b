// The news ticker on quillon.exe: its download (by the WinHTTP helper, followed from the
// window's thread) and the strip, a small red band with white text at the right end of the
// main window's status strip, as on the Qt front. The strip lives on the window thread; its
// two timers scroll the text one character every 150 ms when it does not fit and rebuild it
// every second from the records. When a rebuild leaves no text the strip closes for the rest
// of the run.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "ticker/FetchProcess.h"
#include "ticker/StatusBarTicker.h"

namespace quillon {

// The ticker file's download and parse, followed on the window's thread: the helper process is
// started at once and looked at on a timer of `window`'s, so that the window needs no thread
// for it. When it is over `message` is posted to `window`: lParam is a heap vector of records
// after a successful parse (the receiver owns it), 0 after a failure (the text in
// `lastError`). Dropped before that, it kills the helper.
class TickerDownload {
 public:
  static constexpr UINT kPollMs = 100;

  // Starts the download for `ticker` (configured); the timer `timerId` of `window` runs until
  // it is over.
  void Start(StatusBarTicker& ticker, HWND window, UINT_PTR timerId, UINT message);
  // On that timer's WM_TIMER.
  void OnTimer();
  ~TickerDownload();

 private:
  void Finish(bool done, std::string body);

  StatusBarTicker* ticker_ = nullptr;
  HWND window_ = nullptr;
  UINT_PTR timer_ = 0;
  UINT message_ = 0;
  bool running_ = false;
  FetchRun run_;
};

class TickerBand {
 public:
  static constexpr UINT kScrollMs = 150;
  static constexpr UINT kRebuildMs = 1000;

  // Builds the first text (tick count 0) and makes the strip at `rect` of `parent` only when
  // that text is not empty; a strip that starts hidden is never shown. `mirror`, when not
  // null, is a hidden control that holds the strip's text while it is up.
  TickerBand(HWND parent, const RECT& rect, const StatusBarTicker& ticker,
             std::vector<TickerRecord> records, HWND mirror);
  ~TickerBand();
  TickerBand(const TickerBand&) = delete;
  TickerBand& operator=(const TickerBand&) = delete;

  HWND hwnd() const { return hwnd_; }
  bool closed() const { return closed_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void ScrollStep();
  void RebuildTick();
  void Close();
  void Paint();
  int FittingChars(HDC dc) const;
  int VisibleCharsLimit(HDC dc) const;
  std::string ShownText() const;
  void Mirror(const std::string& text);

  const StatusBarTicker& ticker_;
  std::vector<TickerRecord> records_;
  HWND hwnd_ = nullptr;
  HWND mirror_ = nullptr;
  HFONT font_ = nullptr;
  std::string text_;
  int offset_ = 0;
  int ticks_ = 0;
  bool closed_ = false;
  mutable int narrowest_ = 0;  // 0: not measured yet
};

}  // namespace quillon
