// Draws the main window's six skinned buttons in their four states, 98 x 31 each:
//   res/buttons/<CAPTION><U|D|F|X>.bmp   U normal, D pressed, F hovered, X disabled
// and the options dialog's two small icons:
//   res/icons/217.png   a red play triangle       res/icons/218.png   a folder
// The corners outside a button's rounded face carry the window background's pixels at the
// place where that button sits (res/bitmaps/201.bmp when it is there), so the face blends in.
// Usage: quillon-buttonart <source root>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 98;
constexpr int kHeight = 31;
constexpr qreal kRadius = 6;

struct Look {
  QColor top, bottom, edge, ink, emboss;
  bool gloss;    // a light band over the upper half
  bool sunken;   // pressed: shadow along the top, lettering one pixel down and right
};

// Orange face with dark red lettering; pressed darker; hovered bright yellow; disabled grey.
const Look kLooks[4] = {
    {QColor(0xff, 0xb8, 0x4a), QColor(0xf0, 0x7a, 0x10), QColor(0x6e, 0x24, 0x00),
     QColor(0x7c, 0x0a, 0x00), QColor(0xff, 0xd9, 0x9a), true, false},
    {QColor(0xc4, 0x56, 0x04), QColor(0xe0, 0x76, 0x12), QColor(0x52, 0x18, 0x00),
     QColor(0x5c, 0x04, 0x00), QColor(0xec, 0x98, 0x50), false, true},
    {QColor(0xff, 0xf6, 0x8c), QColor(0xff, 0xd0, 0x1a), QColor(0x7a, 0x4c, 0x00),
     QColor(0x8a, 0x0c, 0x00), QColor(0xff, 0xfb, 0xd0), true, false},
    {QColor(0xd8, 0xd8, 0xd8), QColor(0xaa, 0xaa, 0xaa), QColor(0x66, 0x66, 0x66),
     QColor(0x74, 0x74, 0x74), QColor(0xea, 0xea, 0xea), false, false},
};
const char kLetters[4] = {'U', 'D', 'F', 'X'};

struct Button {
  const char* caption;   // names the pictures
  const char* lettering; // what the face says
  QPoint place;          // top-left corner in the window background
};
const Button kButtons[] = {
    {"HINT", "SHOW HINT", {11, 237}},   {"PLAY", "PLAY HINT", {11, 269}},
    {"START", "AUTOPLAY", {117, 237}},  {"STOP", "STOP", {117, 237}},
    {"COLLAPSE", "COLLAPSE", {117, 269}}, {"EXPAND", "EXPAND", {117, 269}},
};

QFont LetteringFont() {
  QFont f("DejaVu Sans");
  f.setPixelSize(12);
  f.setWeight(QFont::Bold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

QImage Face(const QImage& background, const Button& button, const Look& look) {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  if (!background.isNull()) {
    img = background.copy(QRect(button.place, img.size())).convertToFormat(QImage::Format_RGB32);
  } else {
    img.fill(QColor(0x33, 0x80, 0x37));  // the button panel's green
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1), kRadius, kRadius);

  QLinearGradient fill(0, 0, 0, kHeight);
  fill.setColorAt(0, look.top);
  fill.setColorAt(1, look.bottom);
  p.fillPath(outline, fill);

  p.save();
  p.setClipPath(outline);
  if (look.gloss) {
    QLinearGradient gloss(0, 1, 0, kHeight / 2.0);
    gloss.setColorAt(0, QColor(255, 255, 255, 150));
    gloss.setColorAt(1, QColor(255, 255, 255, 30));
    p.fillPath([] {
      QPainterPath band;
      band.addRoundedRect(QRectF(2, 1.5, kWidth - 4, kHeight / 2.0 - 1), kRadius - 2, kRadius - 2);
      return band;
    }(), gloss);
  }
  if (look.sunken) {
    QLinearGradient shade(0, 0, 0, 6);
    shade.setColorAt(0, QColor(0x40, 0x10, 0x00, 150));
    shade.setColorAt(1, QColor(0x40, 0x10, 0x00, 0));
    p.fillRect(QRectF(0, 0, kWidth, 6), shade);
  } else {
    // A lit inner rim along the top.
    p.setPen(QPen(QColor(255, 255, 255, 120), 1));
    p.drawLine(QPointF(kRadius, 1.5), QPointF(kWidth - kRadius, 1.5));
  }
  p.restore();

  p.setPen(QPen(look.edge, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(outline);

  // Lettering: capitals centred on whole pixels, with a light emboss one pixel below.
  const QFont font = LetteringFont();
  p.setFont(font);
  const QFontMetricsF fm(font);
  const QString text = QString::fromLatin1(button.lettering);
  const qreal width = fm.horizontalAdvance(text) - font.letterSpacing();
  const qreal shift = look.sunken ? 1 : 0;
  const QPointF origin(std::round((kWidth - width) / 2 + shift),
                       std::round((kHeight + fm.capHeight()) / 2 + shift));
  p.setPen(look.emboss);
  p.drawText(origin + QPointF(0, 1), text);
  p.setPen(look.ink);
  p.drawText(origin, text);
  return img;
}

// A 16 x 16 icon drawn by f onto a transparent square.
template <typename Draw>
QImage Icon(Draw draw) {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  draw(p);
  return img;
}

QImage PlayIcon() {
  return Icon([](QPainter& p) {
    QPainterPath tri;
    tri.moveTo(4.5, 2.5);
    tri.lineTo(13.5, 8);
    tri.lineTo(4.5, 13.5);
    tri.closeSubpath();
    QLinearGradient g(0, 2, 0, 14);
    g.setColorAt(0, QColor(0xff, 0x5a, 0x4a));
    g.setColorAt(1, QColor(0xc0, 0x10, 0x08));
    p.fillPath(tri, g);
    p.setPen(QPen(QColor(0x70, 0x00, 0x00), 1));
    p.drawPath(tri);
  });
}

QImage FolderIcon() {
  return Icon([](QPainter& p) {
    const QColor edge(0x8a, 0x5c, 0x00);
    // Back with its tab.
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(13.5, 5);
    back.lineTo(13.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.fillPath(back, QColor(0xe8, 0xb2, 0x30));
    p.setPen(QPen(edge, 1));
    p.drawPath(back);
    // Front flap, open towards the viewer.
    QPainterPath front;
    front.moveTo(3.5, 7.5);
    front.lineTo(15, 7.5);
    front.lineTo(13.5, 13.5);
    front.lineTo(1.5, 13.5);
    front.closeSubpath();
    QLinearGradient g(0, 7, 0, 14);
    g.setColorAt(0, QColor(0xff, 0xe2, 0x78));
    g.setColorAt(1, QColor(0xf4, 0xbe, 0x3a));
    p.fillPath(front, g);
    p.drawPath(front);
  });
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillon-buttonart <source root>\n");
    return 2;
  }
  const QDir res(QString::fromLocal8Bit(argv[1]) + "/res");
  res.mkpath("buttons");
  res.mkpath("icons");
  const QImage background(res.filePath("bitmaps/201.bmp"));
  bool ok = true;
  for (const Button& button : kButtons) {
    for (int state = 0; state < 4; ++state) {
      const QString name = QString("buttons/%1%2.bmp").arg(button.caption).arg(kLetters[state]);
      // RGB32 without alpha is written as a 24-bit BMP.
      ok = Face(background, button, kLooks[state]).save(res.filePath(name), "BMP") && ok;
    }
  }
  ok = PlayIcon().save(res.filePath("icons/217.png")) && ok;
  ok = FolderIcon().save(res.filePath("icons/218.png")) && ok;
  std::fprintf(stderr, "%s (corners %s)\n", ok ? "button art written" : "could not write the art",
               background.isNull() ? "plain green" : "from the background");
  return ok ? 0 : 1;
}
