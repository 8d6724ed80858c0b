// CTovikApp: the application object. It connects to the desktop, builds the game monitor
// on it and runs the main window modally; the program ends when the window closes.
#pragma once

namespace quillon {

class CTovikApp {
 public:
  // Runs the whole program; returns the process exit code. Must be called before any
  // QApplication exists: the desktop is checked first, so that a missing X display is a
  // clear message rather than an abort inside the toolkit.
  int Run(int& argc, char** argv);
};

}  // namespace quillon
