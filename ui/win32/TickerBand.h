// The news ticker on quillon.exe: its thread (download with WinHTTP, parse) and the strip, a
// small red band with white text at the right end of the main window's status strip, as on
// the Qt front. The strip lives on the window thread; its two timers scroll the text one
// character every 150 ms when it does not fit and rebuild it every second from the records.
// When a rebuild leaves no text the strip closes for the rest of the run.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "ticker/StatusBarTicker.h"

namespace quillon {

// Starts the detached ticker thread on `ticker` (configured). When it ends it posts `message`
// to `window`: lParam is a heap vector of records after a successful parse (the receiver owns
// it), 0 after a failure (the text in `lastError`).
void StartTickerThread(StatusBarTicker& ticker, HWND window, UINT message);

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
