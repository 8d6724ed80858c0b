// Paints one of the assistant window's texts exactly as the window paints it, and writes the
// piece of the window that shows it (with a margin of plain background on the side where
// the text could continue) as a binary PPM. End-to-end checks then look for that exact
// picture in a screenshot of the real window: "Hands: 2" does not match "Hands: 20".
//
//   quillon-stats-probe hands|tokens|best|mistakes|status|coach0..coach3 TEXT OUT.ppm
//
// coachN is the coach's Nth line in the DISPLAY panel.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstring>

#include "ui/qt/DisplayPainter.h"

namespace {

constexpr int kMargin = 6;

bool WritePpm(const QImage& image, const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>(qRed(c)),
                                    static_cast<unsigned char>(qGreen(c)),
                                    static_cast<unsigned char>(qBlue(c))};
      std::fwrite(rgb, 1, 3, f);
    }
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: quillon-stats-probe hands|tokens|best|mistakes|status|coach0..coach3 "
                 "TEXT OUT.ppm\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  quillon::PanelArt art;
  if (!quillon::LoadPanelArt(art)) {
    std::fprintf(stderr, "quillon-stats-probe: the window's art did not load\n");
    return 1;
  }
  const QString field = QString::fromUtf8(argv[1]);
  const QString text = QString::fromUtf8(argv[2]);
  quillon::PaintInputs in;
  in.state = 0;  // nothing in the DISPLAY panel
  const int width = art.font.TextWidth(text);
  const int height = art.font.height();
  QRect crop;
  if (field == "hands") {
    in.hands = text.toStdString();
    crop = QRect(12, 192, width + kMargin, height);
  } else if (field == "tokens") {
    in.tokens = text.toStdString();
    crop = QRect(215 - width - kMargin, 192, width + kMargin, height);
  } else if (field == "best") {
    in.best = text.toStdString();
    crop = QRect(12, 223 - height, width + kMargin, height);
  } else if (field == "mistakes") {
    in.mistakes = text.toStdString();
    crop = QRect(215 - width - kMargin, 223 - height, width + kMargin, height);
  } else if (field.size() == 6 && field.startsWith("coach") && field[5] >= '0' && field[5] <= '3') {
    // The lines start 40 pixels down, 14 apart; only the one asked for is painted.
    const int line = field[5].digitValue();
    in.coachLines.assign(line + 1, "");
    in.coachLines[line] = text.toStdString();
    crop = QRect(12, 40 + 14 * line, width + kMargin, height);
  } else if (field == "status") {
    in.status = text.toStdString();
    crop = QRect(5, 323 - height, width + kMargin, height);
  } else {
    std::fprintf(stderr, "quillon-stats-probe: unknown field %s\n", argv[1]);
    return 2;
  }
  QImage client(227, 328, QImage::Format_RGB32);
  {
    QPainter painter(&client);
    quillon::DisplayPainter(art).Paint(painter, client.rect(), in);
  }
  return WritePpm(client.copy(crop), argv[3]) ? 0 : 1;
}
