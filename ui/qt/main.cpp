#include <cstdio>
#include <cstdlib>

#include "ticker/TickerStart.h"
#include "ui/qt/TovikApp.h"

int main(int argc, char** argv) {
  const int code = quillon::CTovikApp().Run(argc, argv);
  // A ticker download still under way: leave without running the libraries' exit handlers
  // underneath its thread.
  if (quillon::TickerThreadRunning()) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
