#include "settings/SettingsLocation.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsName = "Brisolt.ini";
constexpr const char* kFolderName = "quillon";

fs::path AbsoluteOrEmpty(const char* value) {
  if (value == nullptr || *value == '\0') return {};
  fs::path p(value);
  return p.is_absolute() ? p : fs::path();
}

fs::path HomeFromPasswordDatabase() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr) {
    return {};
  }
  return AbsoluteOrEmpty(found->pw_dir);
}

bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool IsRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

UserFolders UserFoldersFromEnvironment(const std::function<const char*(const char*)>& getenv) {
  const auto get = [&](const char* name) -> const char* {
    return getenv ? getenv(name) : std::getenv(name);
  };
  fs::path home = AbsoluteOrEmpty(get("HOME"));
  if (home.empty()) home = HomeFromPasswordDatabase();

  UserFolders folders;
  folders.configHome = AbsoluteOrEmpty(get("XDG_CONFIG_HOME"));
  if (folders.configHome.empty() && !home.empty()) folders.configHome = home / ".config";
  folders.dataHome = AbsoluteOrEmpty(get("XDG_DATA_HOME"));
  if (folders.dataHome.empty() && !home.empty()) folders.dataHome = home / ".local" / "share";
  return folders;
}

fs::path ChooseSettingsFile(const fs::path& programDir, const UserFolders& folders) {
  const fs::path beside = programDir / kSettingsName;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(beside, ec))) return beside;
  // Checked with the effective ids and privileges, which are what a later write meets.
  const bool writable = ::faccessat(AT_FDCWD, programDir.c_str(), W_OK, AT_EACCESS) == 0;
  if (writable || folders.configHome.empty()) return beside;
  return folders.configHome / kFolderName / kSettingsName;
}

std::optional<fs::path> FindReferenceFolder(const fs::path& programDir,
                                            const UserFolders& folders) {
  const fs::path beside = programDir / "references";
  if (IsDirectory(beside)) return beside;
  if (folders.dataHome.empty()) return std::nullopt;
  const fs::path user = folders.dataHome / kFolderName / "references";
  if (IsDirectory(user)) return user;
  return std::nullopt;
}

std::optional<fs::path> FindSoundFile(const std::string& name, const fs::path& currentDir,
                                      const fs::path& programDir, const UserFolders& folders) {
  if (name.find_first_not_of(" \t") == std::string::npos) return std::nullopt;
  const fs::path p(name);
  if (p.is_absolute()) return IsRegularFile(p) ? std::optional<fs::path>(p) : std::nullopt;
  std::vector<fs::path> folderList{currentDir, programDir};
  if (!folders.dataHome.empty()) folderList.push_back(folders.dataHome / kFolderName);
  for (const fs::path& dir : folderList) {
    if (dir.empty()) continue;
    const fs::path candidate = dir / p;
    if (IsRegularFile(candidate)) return candidate;
  }
  return std::nullopt;
}

bool CreateUserFolder(const fs::path& folder, std::string* reason) {
  if (IsDirectory(folder)) return true;
  // Parents first, each with 0700; an existing one is left as it is.
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (partial == partial.root_path() || IsDirectory(partial)) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      if (reason)
        *reason = "cannot create the folder " + partial.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  if (IsDirectory(folder)) return true;
  if (reason) *reason = folder.string() + " is not a folder";
  return false;
}

}  // namespace quillon
