#include "settings/SettingsLocation.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsName = "Brisolt.ini";
constexpr const char* kHistoryName = "history.sqlite";
constexpr const char* kFolderName = "quillon";

fs::path AbsoluteOrEmpty(const char* value) {
  if (value == nullptr || *value == '\0') return {};
  fs::path p(value);
  return p.is_absolute() ? p : fs::path();
}

#ifdef _WIN32

// Windows keeps no password database entry to ask; the profile folder stands in.
fs::path HomeFromPasswordDatabase() { return AbsoluteOrEmpty(std::getenv("USERPROFILE")); }

// Whether a file can be made in dir: the only reliable test on Windows, where the folder's
// attributes say nothing about its access rights.
bool FolderWritable(const fs::path& dir) {
  std::string name(1, '.');
  (name += std::to_string(GetCurrentProcessId())) += ".probe";
  const fs::path probe = dir / name;
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool MakeFolder(const fs::path& dir) {
  return CreateDirectoryW(dir.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

#else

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

// Checked with the effective ids and privileges, which are what a later write meets.
bool FolderWritable(const fs::path& dir) {
  return ::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) == 0;
}

bool MakeFolder(const fs::path& dir) {
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

#endif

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
#ifdef _WIN32
  // Windows' own place for a user's program settings and data.
  const fs::path appData = AbsoluteOrEmpty(get("APPDATA"));
  if (!appData.empty()) return UserFolders{appData, appData};
#endif
  folders.configHome = AbsoluteOrEmpty(get("XDG_CONFIG_HOME"));
  if (folders.configHome.empty() && !home.empty()) folders.configHome = home / ".config";
  folders.dataHome = AbsoluteOrEmpty(get("XDG_DATA_HOME"));
  if (folders.dataHome.empty() && !home.empty()) folders.dataHome = home / ".local" / "share";
  return folders;
}

namespace {

// A user's file beside the program when it is there or could be made there (a portable
// copy), else in the user's folder `home`.
fs::path BesideOrInHome(const fs::path& programDir, const fs::path& home, const char* name) {
  const fs::path beside = programDir / name;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(beside, ec))) return beside;
  const bool writable = FolderWritable(programDir);
  if (writable || home.empty()) return beside;
  return home / kFolderName / name;
}

}  // namespace

fs::path ChooseSettingsFile(const fs::path& programDir, const UserFolders& folders) {
  return BesideOrInHome(programDir, folders.configHome, kSettingsName);
}

fs::path ChooseHistoryFile(const fs::path& programDir, const UserFolders& folders) {
  return BesideOrInHome(programDir, folders.dataHome, kHistoryName);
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
    if (!MakeFolder(partial)) {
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
