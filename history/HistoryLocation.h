// Which hand history a program uses: `--history FILE` names one, `--history none` records
// nothing, and by default it is history.sqlite beside the program for a portable copy, else
// $XDG_DATA_HOME/quillon/history.sqlite (~/.local/share/quillon; %APPDATA%\quillon on
// Windows), by the settings file's rule.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace quillon::history {

struct HistoryChoice {
  bool none = false;           // --history none: nothing is recorded
  std::filesystem::path file;  // otherwise the database
  bool isDefault = false;      // the default place, whose folder may be created
};

// The choice for the value of --history (nullopt: not given).
HistoryChoice ChooseHistory(const std::optional<std::string>& option);

// Creates the default place's folder when it is missing (mode 0700). A file named by the user
// must be in a folder that exists. False with `error` set when the folder cannot be made.
bool PrepareHistoryFolder(const HistoryChoice& choice, std::string& error);

// The lines of --history in a recording program's --help, the descriptions starting at
// `column` as the program's other options do.
std::string HistoryOptionHelp(std::size_t column);

}  // namespace quillon::history
