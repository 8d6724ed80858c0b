// Shared pieces of the ticker's widget tests: one QApplication per process, waiting on the
// event loop and counting the strip's pixels; the clock and the records come from the
// logic tests' helper.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <ctime>

#include "tests/unit/ticker/TickerRecordMaker.h"
#include "ticker/StatusBarTicker.h"

namespace quillon::test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "ticker_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Processes events until `done` holds; false when it did not within `ms` milliseconds.
template <typename Pred>
bool PumpUntil(Pred done, int ms = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// Pixels of the strip that are text (white or blended towards white) and pure background.
struct StripPixels {
  int text = 0;
  int background = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // bounding box of the text
};

inline StripPixels CountPixels(const QImage& image) {
  StripPixels p;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() == 255 && c.green() == 0 && c.blue() == 0) {
        ++p.background;
      } else if (c.red() == 255 && c.green() > 128 && c.blue() > 128) {
        ++p.text;
        p.left = std::min(p.left, x);
        p.right = std::max(p.right, x);
        p.top = std::min(p.top, y);
        p.bottom = std::max(p.bottom, y);
      }
    }
  }
  return p;
}

}  // namespace quillon::test
