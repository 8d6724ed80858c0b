// The reference for the assistant's start-up: a minimal Qt Widgets program with a window of
// the same size (a menu bar above a 227 x 328 face) and a few buttons. Like the assistant, it
// notes the moment of its first paint in the file named by QUILLON_FIRST_PAINT_FILE.
#include <time.h>

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class Face : public QWidget {
 protected:
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    static bool noted = false;
    if (noted) return;
    noted = true;
    if (const char* path = std::getenv("QUILLON_FIRST_PAINT_FILE")) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      if (std::FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fclose(f);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Minimal window");
  auto* bar = new QMenuBar(&window);
  bar->addMenu("&File")->addAction("E&xit", &app, &QApplication::quit);
  bar->addMenu("&Help")->addAction("&About");
  auto* face = new Face;
  face->setFixedSize(227, 328);
  auto* layout = new QVBoxLayout(face);
  for (const char* text : {"HINT", "PLAY", "START", "STOP"})
    layout->addWidget(new QPushButton(text));
  auto* outer = new QVBoxLayout(&window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->setMenuBar(bar);
  outer->addWidget(face);
  window.show();
  return app.exec();
}
