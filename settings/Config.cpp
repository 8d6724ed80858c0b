#include "settings/Config.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/OutsideFile.h"
#include "settings/SettingsLocation.h"

namespace quillon {
namespace {

constexpr std::string_view kSpeed = "SPEED";
constexpr std::string_view kGeneral = "GENERAL";
constexpr std::string_view kAutoPlay = "AUTO-PLAY";
constexpr std::string_view kSound = "SOUND";
constexpr std::string_view kGame = "GAME";
constexpr std::string_view kStrategy = "STRATEGY";
constexpr std::string_view kCoach = "COACH";

std::int32_t Flag(std::int32_t v) { return v != 0 ? 1 : 0; }

#ifdef _WIN32

// Windows: the temporary file is written and flushed through its handle, then moved over the
// target in one step (MoveFileEx replaces an existing file and writes through).
bool ReplaceFile(const std::filesystem::path& target, const std::string& data) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return false;
  }
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // One fixed side file, opened for this save alone (no sharing), so that a save cut short
  // leaves nothing that the next save does not reuse and move away.
  const std::filesystem::path temp = dir / (target.filename().wstring() + L".tmp");
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < data.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 20));
    ok = WriteFile(file, data.data() + done, chunk, &written, nullptr) != 0 && written > 0;
    done += written;
  }
  ok = ok && FlushFileBuffers(file) != 0;
  CloseHandle(file);
  if (!ok || !MoveFileExW(temp.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

#else

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Opens the side file a save writes before renaming it over the settings file, empty and
// locked against another save running at the same time. Never follows a link and refuses
// anything but a plain file at that name. -1 on failure.
int OpenSideFile(const std::string& name) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || ::flock(fd, LOCK_EX) != 0) {
      ::close(fd);
      return -1;
    }
    // Another save may have renamed the file away while this one waited for the lock: then
    // the descriptor is the settings file itself now, and a fresh side file is needed.
    struct stat named {};
    if (::stat(name.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
      if (::ftruncate(fd, 0) == 0) return fd;
      ::close(fd);
      return -1;
    }
    ::close(fd);
  }
  return -1;
}

#endif

}  // namespace

CConfig::CConfig(std::filesystem::path path) : path_(std::move(path)) {
  // A settings file is a few hundred bytes; anything far larger is not one of ours and is
  // neither read nor overwritten, like anything that is not a regular file.
  std::string text, why;
  switch (ReadOutsideFile(path_, kSettingsFileLimit, text, why)) {
    case FileReadStatus::kOk:
      ini_ = IniFile(text);
      break;
    case FileReadStatus::kMissing:
      break;
    default:
      // Never empty: an empty reason would read as "nothing wrong".
      readError_ = why.empty() ? std::string("it cannot be read") : std::move(why);
      break;
  }
}

CConfig CConfig::FromText(std::string_view text) {
  return CConfig({}, IniFile(text));
}

std::filesystem::path CConfig::DefaultPath() {
#ifdef _WIN32
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) return "Brisolt.ini";
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    if (exe.size() >= 32768) return "Brisolt.ini";
    exe.resize(exe.size() * 2);
  }
  const std::filesystem::path programDir = std::filesystem::path(exe).parent_path();
#else
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return "Brisolt.ini";
  const std::filesystem::path programDir = exe.parent_path();
#endif
  return ChooseSettingsFile(programDir, UserFoldersFromEnvironment());
}

std::int32_t CConfig::ReadInt(std::string_view section, std::string_view key,
                              std::int32_t def) const {
  return ini_.GetInt(section, key, def);
}

std::string CConfig::ReadSoundFile() const {
  return ini_.GetString(kSound, "SoundFile:").value_or(Settings{}.SoundFile);
}

std::optional<std::string> CConfig::ReadString(std::string_view section,
                                               std::string_view key) const {
  return ini_.GetString(section, key);
}

void CConfig::WriteInt(std::string_view section, std::string_view key, std::int32_t value) {
  ini_.SetInt(section, key, value);
}

void CConfig::WriteString(std::string_view section, std::string_view key,
                          std::string_view value) {
  ini_.SetString(section, key, value);
}

bool CConfig::Flush(std::string* reason) {
  const auto fail = [reason](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  if (path_.empty()) return fail("the settings are not tied to a file");
  if (!readError_.empty())
    return fail("the file exists but cannot be read, so it is left as it is");
  // Write through a symbolic link to the file it names, keeping the link.
  std::error_code ec;
  std::filesystem::path target = path_;
  if (std::filesystem::is_symlink(path_, ec)) {
    target = std::filesystem::canonical(path_, ec);
    if (ec) return fail("the link points nowhere: " + ec.message());
  }
#ifdef _WIN32
  return ReplaceFile(target, ini_.Text()) || fail("cannot write the file");
#else
  const auto failErrno = [&fail](const char* what) {
    return fail(std::string(what) + ": " + std::strerror(errno));
  };
  // With the effective ids and privileges, which are what a write is checked against.
  if (::access(target.c_str(), F_OK) == 0 &&
      ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return failErrno("the file is not writable");
  }

  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // One fixed side file, so that a save cut short (the program killed, the machine off)
  // leaves nothing that the next save does not reuse and rename away.
  const std::string sideName = (dir / (target.filename().string() + ".tmp")).string();
  const int fd = OpenSideFile(sideName);
  if (fd < 0) return failErrno("cannot create a file in its folder");

  // Keep the old file's permissions; a new file gets the usual 0666 less the umask.
  mode_t mode = 0;
  struct stat st{};
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  // Renamed while still locked, so that no other save can start writing it in between.
  const bool ok = WriteAll(fd, ini_.Text()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0 &&
                  std::rename(sideName.c_str(), target.c_str()) == 0;
  const int error = errno;
  if (!ok) ::unlink(sideName.c_str());
  ::close(fd);  // fsync has already reported any write error
  if (!ok) {
    errno = error;
    return failErrno("cannot write the file");
  }
  // Make the rename itself durable.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
#endif
}

namespace {

// The advice's own section. A file that never had it gains it only once something other
// than the defaults is chosen, so older files stay as they were.
void ReadStrategySettings(const CConfig& config, Settings& settings) {
  const Settings defaults;
  const std::string strategy = config.ReadString(kStrategy, "Strategy:").value_or("");
  settings.Strategy = strategy == "best" ? "best" : defaults.Strategy;
  std::string table = config.ReadString(kStrategy, "PayTable:").value_or("");
  const auto first = table.find_first_not_of(" \t");
  table = first == std::string::npos
              ? ""
              : table.substr(first, table.find_last_not_of(" \t") - first + 1);
  settings.PayTable = table.empty() ? defaults.PayTable : table;
}

void WriteStrategySettings(CConfig& config, const Settings& settings) {
  const Settings defaults;
  const bool inFile = config.ReadString(kStrategy, "Strategy:").has_value() ||
                      config.ReadString(kStrategy, "PayTable:").has_value();
  if (!inFile && settings.Strategy == defaults.Strategy && settings.PayTable == defaults.PayTable) {
    return;
  }
  config.WriteString(kStrategy, "Strategy:", settings.Strategy);
  config.WriteString(kStrategy, "PayTable:", settings.PayTable);
}

// The coach's section follows the same rule as the advice's.
void ReadCoachSettings(const CConfig& config, Settings& settings) {
  const Settings defaults;
  settings.Coach = Flag(config.ReadInt(kCoach, "Coach:", defaults.Coach));
  const std::string place = config.ReadString(kCoach, "Show:").value_or("");
  settings.CoachPlace = place == "status" ? "status" : defaults.CoachPlace;
}

void WriteCoachSettings(CConfig& config, const Settings& settings) {
  const Settings defaults;
  const bool inFile = config.ReadString(kCoach, "Coach:").has_value() ||
                      config.ReadString(kCoach, "Show:").has_value();
  if (!inFile && settings.Coach == defaults.Coach && settings.CoachPlace == defaults.CoachPlace) {
    return;
  }
  config.WriteInt(kCoach, "Coach:", Flag(settings.Coach));
  config.WriteString(kCoach, "Show:", settings.CoachPlace);
}

}  // namespace

bool LoadSettings(Settings& settings, const std::filesystem::path& path, std::string* problem) {
  const CConfig config(path);
  ReadSettings(config, settings);
  if (problem != nullptr) *problem = config.readError();
  return config.readError().empty();
}

void ReadSettings(const CConfig& config, Settings& settings) {
  const Settings defaults;
  settings.PlaySpeed = config.ReadInt(kSpeed, "PlaySpeed:", defaults.PlaySpeed);
  settings.AlwaysHint = Flag(config.ReadInt(kGeneral, "AlwaysHint:", defaults.AlwaysHint));
  settings.MinimizeToTray =
      Flag(config.ReadInt(kGeneral, "MinimizeToTray:", defaults.MinimizeToTray));
  settings.AlwaysOnTop = Flag(config.ReadInt(kGeneral, "AlwaysOnTop:", defaults.AlwaysOnTop));
  settings.AlwaysPlayAgain =
      Flag(config.ReadInt(kAutoPlay, "AlwaysPlayAgain:", defaults.AlwaysPlayAgain));
  settings.PlayTime = config.ReadInt(kAutoPlay, "PlayTime:", defaults.PlayTime);
  settings.PlaySoundOnStart =
      Flag(config.ReadInt(kSound, "PlaySoundOnStart2:", defaults.PlaySoundOnStart));
  settings.SoundFile = config.ReadSoundFile();
  settings.BetValue = config.ReadInt(kGame, "BetValue:", defaults.BetValue);

  ReadStrategySettings(config, settings);
  ReadCoachSettings(config, settings);

  if (settings.PlaySpeed < 0 || settings.PlaySpeed > 10000) settings.PlaySpeed = defaults.PlaySpeed;
  // A hand-edited bet or time limit the dialog cannot show would make autoplay click BET ONE
  // for ever, or stop at a time nobody chose.
  if (!IsBetValueChoice(settings.BetValue)) settings.BetValue = defaults.BetValue;
  if (!IsPlayTimeChoice(settings.PlayTime)) settings.PlayTime = defaults.PlayTime;
  if (settings.PlayTime > 0 && settings.AlwaysPlayAgain == 0) settings.AlwaysPlayAgain = 1;
}

bool SaveSettings(const Settings& settings, const std::filesystem::path& path,
                  std::string* reason) {
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty() && !CreateUserFolder(folder, reason)) return false;
  CConfig config(path);
  WriteSettings(config, settings);
  return config.Flush(reason);
}

void WriteSettings(CConfig& config, const Settings& settings) {
  config.WriteInt(kSpeed, "PlaySpeed:", settings.PlaySpeed);
  config.WriteInt(kGeneral, "AlwaysHint:", Flag(settings.AlwaysHint));
  config.WriteInt(kGeneral, "MinimizeToTray:", Flag(settings.MinimizeToTray));
  config.WriteInt(kGeneral, "AlwaysOnTop:", Flag(settings.AlwaysOnTop));
  config.WriteInt(kAutoPlay, "AlwaysPlayAgain:", Flag(settings.AlwaysPlayAgain));
  config.WriteInt(kAutoPlay, "PlayTime:", settings.PlayTime);
  config.WriteInt(kSound, "PlaySoundOnStart2:", Flag(settings.PlaySoundOnStart));
  config.WriteString(kSound, "SoundFile:", settings.SoundFile);
  config.WriteInt(kGame, "BetValue:", settings.BetValue);
  WriteStrategySettings(config, settings);
  WriteCoachSettings(config, settings);
}

}  // namespace quillon
