// main() for GoogleTest programs that need widgets: one QApplication for the whole run,
// destroyed before the process exits (a static one would outlive Qt's own statics).
// Link this source into the test; it replaces gtest_main's main(). Without QT_QPA_PLATFORM
// in the environment it uses the offscreen platform, so that listing the tests (which ctest
// does without the tests' environment) works with no display.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
