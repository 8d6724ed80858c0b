// Where the user's files live. A program unpacked into a folder of its own keeps them beside
// itself (portable use); an installed one, whose folder it may not write, keeps them in the
// user's XDG folders. The program's folder is always passed in (the toolkit knows it), so
// this stays plain, portable C++.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quillon {

// The user's XDG base folders; empty when no home folder can be found at all.
struct UserFolders {
  std::filesystem::path configHome;  // $XDG_CONFIG_HOME, else ~/.config
  std::filesystem::path dataHome;    // $XDG_DATA_HOME, else ~/.local/share
};

// Reads the folders through getenv (tests pass their own). An unset, empty or relative
// $XDG_CONFIG_HOME or $XDG_DATA_HOME is ignored, as the XDG rules say; the home folder is
// $HOME when absolute, else the password database's entry for this user.
UserFolders UserFoldersFromEnvironment(
    const std::function<const char*(const char*)>& getenv = nullptr);

// The settings file: "Brisolt.ini" in programDir when that file exists or programDir is
// writable; otherwise <configHome>/quillon/Brisolt.ini. Beside the program as well when no
// home folder is known (a save there fails and is reported).
std::filesystem::path ChooseSettingsFile(const std::filesystem::path& programDir,
                                         const UserFolders& folders);

// The hand history database, by the settings file's rule: "history.sqlite" in programDir
// when that file exists or programDir is writable; otherwise <dataHome>/quillon/history.sqlite
// (on Windows <dataHome> is %APPDATA%). Beside the program as well when no home folder is
// known.
std::filesystem::path ChooseHistoryFile(const std::filesystem::path& programDir,
                                        const UserFolders& folders);

// A folder of reference bitmaps: "references" in programDir when it is a folder there,
// otherwise <dataHome>/quillon/references when that is one; nothing when neither exists.
std::optional<std::filesystem::path> FindReferenceFolder(const std::filesystem::path& programDir,
                                                         const UserFolders& folders);

// A file the user named for the start sound. An absolute name stands as it is; a bare or
// relative one is looked for in currentDir, then in programDir, then in
// <dataHome>/quillon. Nothing when no regular file is found.
std::optional<std::filesystem::path> FindSoundFile(const std::string& name,
                                                   const std::filesystem::path& currentDir,
                                                   const std::filesystem::path& programDir,
                                                   const UserFolders& folders);

// Creates folder and any missing parents with mode 0700 (the XDG rule for folders a
// program creates). True when it exists as a folder afterwards; otherwise reason says why.
bool CreateUserFolder(const std::filesystem::path& folder, std::string* reason = nullptr);

}  // namespace quillon
