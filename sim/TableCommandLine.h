// The practice table's command line.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "sim/TableGame.h"

namespace quillon::table {

struct TableProgramOptions {
  TableOptions game;
  bool fun = false;        // "Fun" in the window title: a play-money table
  bool shiftLeft = false;  // the canvas drawn 6 pixels further left
  // The canvas drawn into the top-level window itself, as a browser draws a page's canvas,
  // with no window of the applet's class.
  bool embedded = false;
  std::string handLog;     // append one JSON line per finished hand; empty = no log
  std::string artFolder;   // art files that replace the built-in ones; empty = built-in art
};

enum class CommandLineResult { kRun, kHelp, kVersion, kError };

// Reads the arguments (without the program name). --deals files are read here. On kError,
// `message` says what is wrong in one line.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args,
                                   TableProgramOptions& options, std::string& message);

// Opens the hand log for appending, creating it when it is missing. Null, with `message` saying
// why in one line, when it cannot be opened or is not a regular file (a FIFO, a directory).
std::FILE* OpenHandLog(const std::string& path, std::string& message);

// The --help text.
std::string UsageText();

// What both table programs do first: reads the command line, answers --help and --version,
// reports a usage error, and takes the --art folder into use. Returns the status to exit
// with, or nothing when the table is to open with options.
std::optional<int> PrepareTable(int argc, char** argv, TableProgramOptions& options);

// The top-level window's title.
std::string WindowTitle(bool fun);

}  // namespace quillon::table
