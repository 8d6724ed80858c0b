#include "calibrate/SetFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillon::calibrate::setfolder {

namespace fs = std::filesystem;

namespace {

std::string SystemWords() {
  return std::strerror(errno);
}

Entry EntryOf(mode_t mode) {
  if (S_ISREG(mode)) return {Kind::kFile, "a file"};
  if (S_ISDIR(mode)) return {Kind::kFolder, "a folder"};
  if (S_ISLNK(mode)) return {Kind::kLink, "a symbolic link"};
  if (S_ISFIFO(mode)) return {Kind::kOther, "a FIFO"};
  if (S_ISSOCK(mode)) return {Kind::kOther, "a socket"};
  return {Kind::kOther, "a device"};
}

int OpenFolder(const fs::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

Look Examine(const fs::path& path, Entry& entry, std::string& why) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Look::kMissing;
    why = SystemWords();
    return Look::kError;
  }
  entry = EntryOf(st.st_mode);
  return Look::kFound;
}

bool List(const fs::path& folder, std::vector<Listed>& entries, std::string& why) {
  entries.clear();
  const int dir = OpenFolder(folder);
  if (dir < 0) {
    why = SystemWords();
    return false;
  }
  DIR* listing = ::fdopendir(dir);
  if (listing == nullptr) {
    why = SystemWords();
    ::close(dir);
    return false;
  }
  errno = 0;
  while (const dirent* found = ::readdir(listing)) {
    Listed listed;
    listed.name = found->d_name;
    if (listed.name == "." || listed.name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(listing), listed.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      listed.why = SystemWords();
    } else {
      listed.examined = true;
      listed.entry = EntryOf(st.st_mode);
    }
    entries.push_back(std::move(listed));
    errno = 0;
  }
  const int readError = errno;
  ::closedir(listing);
  if (readError != 0) {
    why = std::strerror(readError);
    return false;
  }
  return true;
}

bool RemoveNamesAndFolder(const fs::path& folder, const std::vector<std::string>& names,
                          std::string& why) {
  const int dir = OpenFolder(folder);
  if (dir < 0) {
    why = SystemWords();
    return false;
  }
  std::string firstError;
  for (const std::string& name : names) {
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT && firstError.empty()) {
      firstError = name + ": " + SystemWords();
    }
  }
  ::close(dir);
  if (::rmdir(folder.c_str()) != 0) {
    why = firstError.empty() ? SystemWords() : firstError;
    return false;
  }
  return true;
}

bool MakeFreshFolder(const fs::path& parent, const std::string& name, fs::path& made,
                     std::string& why) {
  std::string pattern = (parent / (name + ".new-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    why = SystemWords();
    return false;
  }
  made = pattern;
  return true;
}

void MakeShared(const fs::path& folder) {
  ::chmod(folder.c_str(), 0755);
}

bool CreateNewFile(const fs::path& path, const std::string& text, std::string& why) {
  std::FILE* f = std::fopen(path.c_str(), "wbx");
  if (f == nullptr) {
    why = SystemWords();
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (!written) why = SystemWords();
  if (std::fclose(f) != 0 && written) {
    why = SystemWords();
    return false;
  }
  return written;
}

}  // namespace quillon::calibrate::setfolder
