// Draws the assistant window's art into the res/ folder of a source tree:
//   bitmaps/201.bmp   window background, 227 x 328
//   bitmaps/298..302  advice pictures: DRAW, BET ONE, BET MAX, DEAL, No
//   bitmaps/306.bmp   display rank strip, 140 x 40 (cells copied from the recognition strip
//                     290 when it is there; the 10 and the joker are always drawn here)
//   fonts/UIFONT.bmp  the window's lettering, 96 cells for characters 32..127
//   icons/128.png     the application icon, 32 x 32
// Usage: quillon-artgen <source root>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// ---- palette -------------------------------------------------------------------------
const QColor kChrome(0x24, 0x12, 0x30);
const QColor kChromeLight(0x4a, 0x2c, 0x5c);
const QColor kDisplayTop(0x57, 0x2a, 0x86);
const QColor kDisplayBottom(0x3d, 0x1b, 0x66);
const QColor kDisplayEdge(0x1a, 0x08, 0x28);
const QColor kDisplayGlow(0x82, 0x55, 0xb0);
const QColor kStatsTop(0xe6, 0x82, 0x2e);
const QColor kStatsBottom(0xcf, 0x68, 0x18);
const QColor kStatsLine(0x86, 0x3c, 0x06);
const QColor kStatsLineLight(0xf2, 0xa0, 0x58);
const QColor kGreenTop(0x3a, 0x8e, 0x3e);
const QColor kGreenBottom(0x27, 0x6c, 0x2c);
const QColor kGreenEdge(0x14, 0x40, 0x18);
const QColor kYellow(0xf4, 0xcc, 0x3c);
const QColor kYellowEdge(0x7a, 0x5a, 0x00);
const QColor kPink(0xf6, 0xb4, 0xcf);
const QColor kPinkEdge(0xc0, 0x70, 0x96);
const QColor kGold(0xf2, 0xc4, 0x3a);
const QColor kGoldEdge(0x6e, 0x4c, 0x00);
const QColor kTabInk(0x2c, 0x0e, 0x3a);
const QColor kButtonInk(0x4a, 0x14, 0x00);

// ---- files ----------------------------------------------------------------------------
// A 24-bit bottom-up BMP with a 40-byte info header, rows padded to four bytes, 72 dpi.
bool WriteBmp(const QImage& source, const QString& path) {
  QImage image = source.convertToFormat(QImage::Format_RGB32);
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  return image.save(path, "BMP");
}

QFont Font(const char* family, int pixelSize, int weight, int stretch = 100) {
  QFont f(family);
  f.setPixelSize(pixelSize);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setStretch(stretch);
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

// Text centred in `r` with its capitals centred vertically.
void CenteredText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                  const QColor& ink, qreal spacing = 0) {
  QFont f = font;
  if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  p.setFont(f);
  QFontMetricsF fm(f);
  const qreal width = fm.horizontalAdvance(text) - spacing;
  const qreal capHeight = fm.capHeight();
  const qreal x = r.left() + (r.width() - width) / 2;
  const qreal baseline = r.top() + (r.height() + capHeight) / 2;
  p.setPen(ink);
  p.drawText(QPointF(std::round(x), std::round(baseline)), text);
}

// A 1-pixel crisp rounded frame filled with a vertical gradient.
void Plate(QPainter& p, const QRect& r, qreal radius, const QColor& top, const QColor& bottom,
           const QColor& edge) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.fillPath(path, g);
  p.setPen(QPen(edge, 1));
  p.drawPath(path);
  p.setRenderHint(QPainter::Antialiasing, false);
}

// ---- background 201 -------------------------------------------------------------------
// A field filled with a vertical gradient inside a 1-pixel frame.
void Field(QPainter& p, const QRect& field, const QColor& top, const QColor& bottom,
           const QColor& edge) {
  QLinearGradient g(field.topLeft(), field.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(field, g);
  p.setPen(edge);
  p.drawRect(field.adjusted(-1, -1, 0, 0));
}

QImage Background() {
  QImage img(227, 328, QImage::Format_RGB32);
  QPainter p(&img);
  p.fillRect(img.rect(), kChrome);
  // A faint highlight around the whole face.
  p.setPen(kChromeLight);
  p.drawRect(0, 0, 226, 327);

  // DISPLAY: the field is x 4..222, y 5..182.
  {
    const QRect field(4, 5, 219, 178);
    Field(p, field, kDisplayTop, kDisplayBottom, kDisplayEdge);
    p.setPen(kDisplayGlow);
    p.drawLine(field.left(), field.top(), field.right(), field.top());
    p.drawLine(field.left(), field.top(), field.left(), field.bottom());
    // A soft stage under the cards and one under the advice picture.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x12, 0x52, 150));
    p.drawRoundedRect(QRectF(26.5, 54.5, 174, 58), 6, 6);
    p.setBrush(QColor(0x2e, 0x12, 0x52, 110));
    p.drawRoundedRect(QRectF(48.5, 134.5, 130, 42), 6, 6);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Tab lettered DISPLAY, centred on the top frame.
    const QRect tab(77, 1, 73, 13);
    Plate(p, tab, 3, kGold, QColor(0xd9, 0xa4, 0x22), kGoldEdge);
    CenteredText(p, QRectF(tab), "DISPLAY", Font("DejaVu Sans", 9, 700),
                 kTabInk, 1);
  }

  // STATS: y 184..227, split by a thin line at y 206.
  {
    const QRect field(4, 185, 219, 42);
    Field(p, field, kStatsTop, kStatsBottom, kStatsLine);
    p.drawLine(10, 206, 216, 206);
    p.setPen(kStatsLineLight);
    p.drawLine(10, 207, 216, 207);
    p.drawLine(field.left(), field.top(), field.right(), field.top());
    // Tab lettered STATS on the top edge.
    const QRect tab(93, 181, 41, 11);
    Plate(p, tab, 3, kGold, QColor(0xd9, 0xa4, 0x22), kGoldEdge);
    CenteredText(p, QRectF(tab), "STATS", Font("DejaVu Sans", 8, 700), kTabInk, 0.5);
  }

  // Green button panel y 228..308 with four yellow button places.
  {
    Field(p, QRect(4, 229, 219, 79), kGreenTop, kGreenBottom, kGreenEdge);
    for (int x : {11, 117}) {
      for (int y : {237, 269}) {
        // A shadow, then the yellow shape the skinned button sits on.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x10, 0x30, 0x12, 120));
        p.drawRoundedRect(QRectF(x + 1, y + 2, 98, 31), 6, 6);
        p.setBrush(Qt::NoBrush);
        p.setRenderHint(QPainter::Antialiasing, false);
        Plate(p, QRect(x, y, 98, 31), 6, kYellow, QColor(0xe0, 0xaa, 0x20), kYellowEdge);
      }
    }
  }

  // Pink status strip y 309..327.
  {
    const QRect strip(0, 309, 227, 19);
    p.fillRect(strip, kPink);
    p.setPen(kPinkEdge);
    p.drawLine(0, 309, 226, 309);
    p.setPen(QColor(0xfc, 0xd8, 0xe6));
    p.drawLine(0, 310, 226, 310);
    p.setPen(kPinkEdge);
    p.drawLine(0, 327, 226, 327);
    p.drawLine(0, 309, 0, 327);
    p.drawLine(226, 309, 226, 327);
  }
  return img;
}

// ---- advice pictures --------------------------------------------------------------------
// The game's button faces as the panel shows them: glossy amber with dark lettering, on the
// panel's purple so the rounded corners blend in.
QImage GameButton(int w, int h, const QString& text) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(0x47, 0x20, 0x72));
  QPainter p(&img);
  const QRect face(0, 0, w, h);
  Plate(p, face, 7, QColor(0xff, 0xe0, 0x6a), QColor(0xf0, 0x92, 0x12), QColor(0x5a, 0x26, 0x00));
  // Upper gloss.
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 70));
  p.drawRoundedRect(QRectF(3, 2, w - 6, h / 2 - 2), 5, 5);
  p.setBrush(Qt::NoBrush);
  p.setRenderHint(QPainter::Antialiasing, false);
  CenteredText(p, QRectF(face), text, Font("DejaVu Sans", 13, 800), kButtonInk, 1);
  return img;
}

// The "No" button of the game's leave dialog: a classic grey push button.
QImage NoButton() {
  QImage img(40, 32, QImage::Format_RGB32);
  img.fill(QColor(0xd4, 0xd0, 0xc8));
  QPainter p(&img);
  p.setPen(Qt::black);
  p.drawRect(0, 0, 39, 31);
  p.setPen(Qt::white);
  p.drawLine(1, 1, 37, 1);
  p.drawLine(1, 1, 1, 29);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawLine(2, 29, 38, 29);
  p.drawLine(38, 2, 38, 30);
  p.drawLine(1, 30, 38, 30);
  CenteredText(p, QRectF(1, 1, 38, 29), "No", Font("DejaVu Sans", 12, 400), Qt::black);
  return img;
}

// ---- rank strip 306 -------------------------------------------------------------------------
// 14 cells of 10 x 20: 2..9, 10, J, Q, K, A, joker; black band on top, red band below.
constexpr int kTenCell = 8;
constexpr int kJackCell = 9;
const QColor kJokerInk(0xe0, 0xa0, 0x00);

// The 10 in the recognition strip's pixel style: a 2-pixel "1" and a narrow "0" side by side.
const char* const kTenGlyph[] = {
    ".##..####.", "###.##..##", ".##.##..##", ".##.##..##", ".##.##..##", ".##.##..##",
    ".##.##..##", ".##.##..##", ".##.##..##", ".##.##..##", ".##.##..##", ".##.##..##",
    ".##.##..##", ".##..####."};

bool IsInk(QRgb c) { return qGray(c) < 170 || (qRed(c) > 150 && qGreen(c) < 110); }

QImage RankStripFrom(const QImage& recognition) {
  // The cells of the game's own strip, on a pure white ground to sit on the white card.
  QImage img = recognition.convertToFormat(QImage::Format_RGB32);
  QColor inks[2];
  for (int band = 0; band < 2; ++band) {
    for (int y = 20 * band; y < 20 * band + 20; ++y) {
      for (int x = 0; x < 140; ++x) {
        const QRgb c = img.pixel(x, y);
        if (!IsInk(c)) {
          img.setPixel(x, y, qRgb(255, 255, 255));
        } else if (x < 10) {
          inks[band] = QColor(c);  // the ink of the "2" gives each band's colour
        }
      }
    }
  }
  for (int band = 0; band < 2; ++band) {
    const int top = 20 * band;
    for (int y = top; y < top + 20; ++y) {
      for (int x = 0; x < 10; ++x) {
        img.setPixel(10 * kTenCell + x, y, qRgb(255, 255, 255));
        // Joker: the jack's shape in yellow, the same in both bands.
        const QRgb jack = img.pixel(10 * kJackCell + x, y - top);
        img.setPixel(130 + x, y, IsInk(jack) ? kJokerInk.rgb() : qRgb(255, 255, 255));
      }
    }
    for (int row = 0; row < 14; ++row) {
      for (int x = 0; x < 10; ++x) {
        if (kTenGlyph[row][x] == '#') img.setPixel(10 * kTenCell + x, top + 3 + row, inks[band].rgb());
      }
    }
  }
  return img;
}

// Without the recognition strip the glyphs are drawn from a font.
QImage RankStripDrawn() {
  QImage img(140, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  const char* labels[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A", "J"};
  const QColor inks[2] = {QColor(0, 0, 0), QColor(0xd0, 0x00, 0x00)};
  for (int band = 0; band < 2; ++band) {
    for (int i = 0; i < 14; ++i) {
      const QRect cell(10 * i, 20 * band, 10, 20);
      QFont f = i == kTenCell ? Font("DejaVu Sans Condensed", 13, 700, 62)
                              : Font("DejaVu Sans", 14, 700);
      CenteredText(p, QRectF(cell), labels[i], f, i == 13 ? kJokerInk : inks[band],
                   i == kTenCell ? -1 : 0);
    }
  }
  return img;
}

QImage RankStrip(const QImage& recognition) {
  if (recognition.width() == 140 && recognition.height() == 40) return RankStripFrom(recognition);
  return RankStripDrawn();
}

// ---- lettering --------------------------------------------------------------------------------
QImage UiFont() {
  const QFont f = Font("DejaVu Sans", 11, 400);
  QFontMetrics fm(f);
  const int cellWidth = 14;
  const int cellHeight = fm.height();
  QImage img(cellWidth * 96, cellHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(f);
  p.setPen(Qt::black);
  for (int c = 33; c < 127; ++c) {
    const QString s(QChar(static_cast<char16_t>(c)));
    // Ink starts at the cell's left edge; the reader measures each glyph's width.
    const int bearing = fm.leftBearing(s.at(0));
    p.drawText(QPoint((c - 32) * cellWidth - std::min(bearing, 0), fm.ascent()), s);
  }
  return img;
}

// ---- icon --------------------------------------------------------------------------------------
QImage Icon() {
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient g(0, 0, 0, 32);
  g.setColorAt(0, kDisplayTop);
  g.setColorAt(1, kDisplayBottom);
  p.setPen(QPen(kGold, 1.5));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  // A white card, slightly turned, with a red Q.
  p.translate(16, 16);
  p.rotate(-8);
  p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(-8, -11, 16, 22), 2.5, 2.5);
  QFont f = Font("DejaVu Sans", 15, 800);
  QPainterPath q;
  QFontMetricsF fm(f);
  q.addText(QPointF(-fm.horizontalAdvance("Q") / 2, fm.capHeight() / 2), f, "Q");
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xd0, 0x00, 0x00));
  p.drawPath(q);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillon-artgen <source root>\n");
    return 2;
  }
  const QDir res(QString::fromLocal8Bit(argv[1]) + "/res");
  res.mkpath("bitmaps");
  res.mkpath("fonts");
  res.mkpath("icons");
  const QImage recognitionRanks(res.filePath("bitmaps/290.bmp"));
  bool ok = WriteBmp(Background(), res.filePath("bitmaps/201.bmp"));
  ok = WriteBmp(GameButton(74, 30, "DRAW"), res.filePath("bitmaps/298.bmp")) && ok;
  ok = WriteBmp(GameButton(102, 30, "BET ONE"), res.filePath("bitmaps/299.bmp")) && ok;
  ok = WriteBmp(GameButton(102, 30, "BET MAX"), res.filePath("bitmaps/300.bmp")) && ok;
  ok = WriteBmp(GameButton(74, 30, "DEAL"), res.filePath("bitmaps/301.bmp")) && ok;
  ok = WriteBmp(NoButton(), res.filePath("bitmaps/302.bmp")) && ok;
  ok = WriteBmp(RankStrip(recognitionRanks), res.filePath("bitmaps/306.bmp")) && ok;
  ok = WriteBmp(UiFont(), res.filePath("fonts/UIFONT.bmp")) && ok;
  ok = Icon().save(res.filePath("icons/128.png")) && ok;
  std::fprintf(stderr, "%s (rank cells %s)\n", ok ? "art written" : "could not write the art",
               recognitionRanks.isNull() ? "drawn here" : "copied from 290");
  return ok ? 0 : 1;
}
