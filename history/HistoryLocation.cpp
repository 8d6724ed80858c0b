#include "history/HistoryLocation.h"

#include <iterator>

#include "platform/modules/PrivateModule.h"
#include "settings/SettingsLocation.h"

namespace quillon::history {

HistoryChoice ChooseHistory(const std::optional<std::string>& option) {
  HistoryChoice choice;
  if (option) {
    choice.none = *option == "none";
    if (!choice.none) choice.file = *option;
    return choice;
  }
  const std::filesystem::path programDir = RunningProgramFolder();
  const UserFolders folders = UserFoldersFromEnvironment();
  if (!programDir.empty()) {
    choice.file = ChooseHistoryFile(programDir, folders);
  } else if (!folders.dataHome.empty()) {
    choice.file = folders.dataHome / "quillon" / "history.sqlite";
  } else {
    choice.none = true;  // nowhere to keep it: never the current folder
    return choice;
  }
  choice.isDefault = true;
  return choice;
}

bool PrepareHistoryFolder(const HistoryChoice& choice, std::string& error) {
  if (choice.none || !choice.isDefault) return true;
  return CreateUserFolder(choice.file.parent_path(), &error);
}

std::string HistoryOptionHelp(std::size_t column) {
  const char* const lines[] = {
      "record every hand seen in the hand history FILE, or nothing with",
      "'none' (default: history.sqlite beside the program when it is there",
      "or that folder is writable, else $XDG_DATA_HOME/quillon/, that is",
      "~/.local/share/quillon/); see quillon-history",
  };
  std::string text;
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    std::string line = i == 0 ? "  --history FILE" : "";
    line.resize(line.size() < column ? column : line.size() + 1, ' ');
    text += line + lines[i] + '\n';
  }
  return text;
}

}  // namespace quillon::history
