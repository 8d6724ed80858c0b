// The few file system operations that writing a reference set needs, each done without
// following a symbolic link (or, on Windows, any reparse point) at the place it looks, so that
// a link planted where a set is expected never sends a removal elsewhere. One implementation
// per system: SetFolderPosix.cpp (descriptor-relative calls) and SetFolderWin32.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::calibrate::setfolder {

enum class Kind { kFile, kFolder, kLink, kOther };

// What is at a path, the final link not followed. `what` names it for a message: "a file",
// "a folder", "a symbolic link", "a FIFO", "a socket", "a device".
struct Entry {
  Kind kind = Kind::kOther;
  std::string what;
};

enum class Look { kFound, kMissing, kError };

// kError with `why` (the system's words) when the path cannot be examined.
Look Examine(const std::filesystem::path& path, Entry& entry, std::string& why);

// One name in a folder: what it is, or why it could not be examined.
struct Listed {
  std::string name;
  bool examined = false;
  Entry entry;
  std::string why;
};

// The folder's entries but "." and ".."; the folder itself must be a folder and not a link.
// False with `why` (the system's words) when it cannot be opened or read to the end.
bool List(const std::filesystem::path& folder, std::vector<Listed>& entries, std::string& why);

// Removes the given names from the folder (those missing are no error), then the folder
// itself; anything else in it stays, and so does the folder then. False with `why` when the
// folder is still there: the first name that could not be removed, else the system's words.
bool RemoveNamesAndFolder(const std::filesystem::path& folder,
                          const std::vector<std::string>& names, std::string& why);

// Makes a new folder `<parent>/<name>.new-XXXXXX` (six random letters and digits) that
// nobody else can have made, readable only by the user until MakeShared. False with `why`.
bool MakeFreshFolder(const std::filesystem::path& parent, const std::string& name,
                     std::filesystem::path& made, std::string& why);

// Lets others read the folder as they read the user's other folders (POSIX: mode 0755).
void MakeShared(const std::filesystem::path& folder);

// Creates the file, which must not exist yet, holding `text`. False with `why`.
bool CreateNewFile(const std::filesystem::path& path, const std::string& text, std::string& why);

}  // namespace quillon::calibrate::setfolder
