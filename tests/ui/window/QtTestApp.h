// One QApplication for the whole test program, created on first use.
#pragma once

#include <QApplication>

namespace quillon::testing {

inline void EnsureQtApp() {
  if (QApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

}  // namespace quillon::testing
