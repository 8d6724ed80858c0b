// Dialog templates give their controls in dialog units: a quarter of the font's average
// character width across, an eighth of its height down. This maps them to pixels for the
// font a dialog actually uses, so the layout keeps its proportions with any font.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace quillon {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseX_ = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
    baseY_ = fm.height();
  }

  int X(int units) const { return (units * baseX_ + 2) / 4; }
  int Y(int units) const { return (units * baseY_ + 4) / 8; }
  QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }
  QSize Size(int w, int h) const { return QSize(X(w), Y(h)); }

 private:
  int baseX_ = 6;
  int baseY_ = 13;
};

// The font dialogs use ("MS Shell Dlg" 8 points is 11 pixels high).
inline QFont DialogFont() {
  QFont font;
  font.setPixelSize(11);
  return font;
}

}  // namespace quillon
