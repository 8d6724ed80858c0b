// The ticker strip: a small red band with white text at the right end of the main window's
// status strip. It lives on the window thread; its two timers scroll the text one character
// every 150 ms when it does not fit, and rebuild it every second from the records. When a
// rebuild leaves no text the strip closes for the rest of the run.
#pragma once

#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "ticker/StatusBarTicker.h"

namespace quillon {

class TickerStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kScrollMs = 150;
  static constexpr int kRebuildMs = 1000;

  // Builds the first text (tick count 0) and shows the strip only when that text is not
  // empty; a strip that starts hidden is never shown. `ticker` supplies the tags, colours and
  // clock and must outlive the strip.
  TickerStrip(QWidget* parent, const QRect& rect, const StatusBarTicker& ticker,
              std::vector<TickerRecord> records);

  // The 150 ms step: one character on when the text does not fit, then a repaint.
  void ScrollStep();
  // The one-second step: rebuild the text with the ticks handled so far; close the strip when
  // it comes out empty.
  void RebuildTick();

  const std::string& text() const { return text_; }
  int scrollOffset() const { return offset_; }
  int ticksHandled() const { return ticks_; }
  bool closed() const { return closed_; }
  // Leading characters of the text that fit into the strip's width. Only as many characters
  // as can be in view are measured, so a long text costs no more than a short one.
  int FittingChars() const;
  // The most characters that can be in view at once: the strip's width over the font's
  // narrowest character, with room to spare for kerning.
  int VisibleCharsLimit() const;
  // The string the next paint draws.
  std::string ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const StatusBarTicker& ticker_;
  std::vector<TickerRecord> records_;
  std::string text_;
  int offset_ = 0;
  int ticks_ = 0;
  bool closed_ = false;
  mutable QFont measuredFont_;  // the font narrowest_ was measured for
  mutable int narrowest_ = 0;   // 0: not measured yet
  QTimer scrollTimer_;
  QTimer rebuildTimer_;
};

}  // namespace quillon
