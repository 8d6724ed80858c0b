#include "history/HistoryLocation.h"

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

}  // namespace quillon::history
