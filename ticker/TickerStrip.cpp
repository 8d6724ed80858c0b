#include "ticker/TickerStrip.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "ticker/TickerScroll.h"

namespace quillon {

namespace {

QColor ToQColor(ColorRef c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// The ticker file is 8-bit text: one byte, one character.
QString ToQString(const std::string& s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

TickerStrip::TickerStrip(QWidget* parent, const QRect& rect, const StatusBarTicker& ticker,
                         std::vector<TickerRecord> records)
    : QWidget(parent), ticker_(ticker), records_(std::move(records)) {
  setGeometry(rect);
  setAttribute(Qt::WA_OpaquePaintEvent);
  ticker_.BuildTickerText(records_, 0, text_);
  setVisible(!text_.empty());  // a strip that starts empty stays hidden for good

  connect(&scrollTimer_, &QTimer::timeout, this, &TickerStrip::ScrollStep);
  connect(&rebuildTimer_, &QTimer::timeout, this, &TickerStrip::RebuildTick);
  scrollTimer_.start(kScrollMs);
  rebuildTimer_.start(kRebuildMs);
}

int TickerStrip::VisibleCharsLimit() const {
  if (narrowest_ == 0 || measuredFont_ != font()) {
    const QFontMetrics metrics(font());
    int narrowest = 0;
    for (int c = 0x20; c <= 0xFF; ++c) {
      const int advance = metrics.horizontalAdvance(QChar(c));
      if (advance > 0 && (narrowest == 0 || advance < narrowest)) narrowest = advance;
    }
    measuredFont_ = font();
    narrowest_ = narrowest > 0 ? narrowest : 1;
  }
  return 2 * std::max(width(), 0) / narrowest_ + 2;
}

int TickerStrip::FittingChars() const {
  const QFontMetrics metrics(font());
  const std::size_t measured =
      std::min(text_.size(), static_cast<std::size_t>(VisibleCharsLimit()));
  const QString text = ToQString(text_.substr(0, measured));
  // The widest prefix that is no wider than the strip.
  qsizetype low = 0, high = text.size();
  while (low < high) {
    const qsizetype mid = (low + high + 1) / 2;
    if (metrics.horizontalAdvance(text.left(mid)) <= width()) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return static_cast<int>(low);
}

std::string TickerStrip::ShownText() const {
  return ComposeTickerFrame(text_, FittingChars(), offset_,
                            static_cast<std::size_t>(VisibleCharsLimit()))
      .shown;
}

void TickerStrip::ScrollStep() {
  if (closed_) return;
  const int next = ComposeTickerFrame(text_, FittingChars(), offset_,
                                      static_cast<std::size_t>(VisibleCharsLimit()))
                       .nextOffset;
  if (next == offset_) return;  // a text that fits stands still: nothing to repaint
  offset_ = next;
  update();
}

void TickerStrip::RebuildTick() {
  if (closed_) return;
  text_.clear();
  ticker_.BuildTickerText(records_, ticks_, text_);
  if (text_.empty()) {
    closed_ = true;
    scrollTimer_.stop();
    rebuildTimer_.stop();
    hide();
    deleteLater();
  } else {
    if (offset_ >= static_cast<int>(text_.size())) {
      offset_ = 0;  // the new text is shorter than the old offset
    }
    update();
  }
  ++ticks_;
}

void TickerStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(ticker_.backColor));
  painter.setPen(ToQColor(ticker_.textColor));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ToQString(ShownText()));
}

}  // namespace quillon
