// The practice table in a web page: the same session, renderer and command line as the
// desktop programs, driven by the page's script through a handful of C functions. The page
// turns its query parameters into a command line, shows the frames with putImageData and
// passes the presses and releases of the left button on, in canvas pixels.
//
// There is no "Leave Game?" question here: a page cannot open a second window, so when the
// table would ask (the tokens cannot cover the bet), it is answered with Stay at once, which
// refills the tokens as the desktop table does.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/CanvasRenderer.h"
#include "sim/TableArt.h"
#include "sim/TableCommandLine.h"
#include "sim/TableSession.h"

namespace {

using quillon::table::TableProgramOptions;
using quillon::table::TableReaction;
using quillon::table::TableSession;

std::unique_ptr<TableSession> g_session;
std::string g_error;
std::string g_title;
std::string g_finishedHand;  // the JSON line of the hand the last release finished
std::vector<std::uint8_t> g_rgba;

// The options the browser has no use for: a log file (the page reports hands to its
// server), the leave question (no dialog here) and the desktop table's own window.
bool DesktopOnly(const std::string& arg) {
  return arg == "--hand-log" || arg == "--leave-every" || arg == "--embedded";
}

// Handles a reaction the way the desktop program would, minus the dialog.
bool Apply(const TableReaction& reaction) {
  bool redraw = reaction.redrawCanvas;
  if (reaction.openDialog) redraw = g_session->DialogClosed().redrawCanvas || redraw;
  return redraw;
}

}  // namespace

extern "C" {

// Starts a table with this command line (quillon-table's options, one argument per line).
// 0 when the table is ready; otherwise 1 and quillon_table_error() says why in one line.
EMSCRIPTEN_KEEPALIVE int quillon_table_start(const char* commandLine) {
  g_session.reset();
  g_error.clear();
  std::vector<std::string> args;
  std::istringstream lines(commandLine != nullptr ? commandLine : "");
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) args.push_back(line);
  }
  for (const std::string& arg : args) {
    if (DesktopOnly(arg)) {
      g_error = arg + " is for the desktop table only";
      return 1;
    }
  }
  TableProgramOptions options;
  std::string message;
  switch (quillon::table::ParseCommandLine(args, options, message)) {
    case quillon::table::CommandLineResult::kRun:
      break;
    case quillon::table::CommandLineResult::kHelp:
    case quillon::table::CommandLineResult::kVersion:
      g_error = "--help and --version are for the desktop table only";
      return 1;
    case quillon::table::CommandLineResult::kError:
      g_error = message;
      return 1;
  }
  if (!options.artFolder.empty()) {
    if (!quillon::table::UseArtFolder(options.artFolder, message)) {
      g_error = "--art: " + message;
      return 1;
    }
  } else {
    quillon::table::UseBuiltInArt();
  }
  g_title = quillon::table::WindowTitle(options.fun);
  g_session = std::make_unique<TableSession>(std::move(options));
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* quillon_table_error() { return g_error.c_str(); }

// The page's title: the same as the desktop table's window title.
EMSCRIPTEN_KEEPALIVE const char* quillon_table_title() { return g_title.c_str(); }

EMSCRIPTEN_KEEPALIVE int quillon_table_width() { return quillon::table::kCanvasWidth; }
EMSCRIPTEN_KEEPALIVE int quillon_table_height() { return quillon::table::kCanvasHeight; }

// The canvas as it looks now: width x height pixels, four bytes each (red, green, blue, and
// an opaque alpha), as ImageData wants them. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* quillon_table_frame() {
  if (!g_session) return nullptr;
  const quillon::PixelRows rows = g_session->CanvasPixels();
  const std::size_t pixels = static_cast<std::size_t>(rows.width) * rows.height;
  g_rgba.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    g_rgba[4 * i] = rows.bgr[3 * i + 2];
    g_rgba[4 * i + 1] = rows.bgr[3 * i + 1];
    g_rgba[4 * i + 2] = rows.bgr[3 * i];
    g_rgba[4 * i + 3] = 255;
  }
  return g_rgba.data();
}

// The left button went down at canvas pixel (x, y).
EMSCRIPTEN_KEEPALIVE void quillon_table_press(int x, int y) {
  if (g_session) g_session->CanvasPress(x, y);
}

// The left button came up at canvas pixel (x, y), which may lie outside the canvas. 1 when
// the canvas has changed and is to be drawn again.
EMSCRIPTEN_KEEPALIVE int quillon_table_release(int x, int y) {
  g_finishedHand.clear();
  if (!g_session) return 0;
  const int before = g_session->game().View().handsPlayed;
  const bool redraw = Apply(g_session->CanvasRelease(x, y));
  if (g_session->game().View().handsPlayed != before) {
    g_finishedHand = quillon::table::HandRecordJson(g_session->game().LastHand());
  }
  return redraw ? 1 : 0;
}

// The hand that the last release finished, as one line of the hand log; empty when it
// finished none.
EMSCRIPTEN_KEEPALIVE const char* quillon_table_finished_hand() { return g_finishedHand.c_str(); }

}  // extern "C"
