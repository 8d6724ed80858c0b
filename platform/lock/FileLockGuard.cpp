#include "platform/lock/FileLockGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillon {

namespace {

// The longest program name kept in the file and read back.
constexpr std::size_t kNameLimit = 64;

class FileLockGuard : public PlayerGuard {
 public:
  explicit FileLockGuard(int fd) : fd_(fd) {}
  ~FileLockGuard() override { close(fd_); }  // the lock goes with the descriptor
  FileLockGuard(const FileLockGuard&) = delete;
  FileLockGuard& operator=(const FileLockGuard&) = delete;
  void PublishWindow(WindowId) override {}

 private:
  int fd_;
};

std::string SystemError(const std::string& what, const std::filesystem::path& file) {
  return what + " " + file.string() + ": " + std::strerror(errno);
}

// The holder's name as it wrote it: printable ASCII up to the first line end.
std::string ReadHolder(int fd) {
  char buffer[kNameLimit + 1] = {};
  const ssize_t got = pread(fd, buffer, kNameLimit, 0);
  std::string name;
  for (ssize_t i = 0; i < got; ++i) {
    const char c = buffer[i];
    if (c == '\n' || c == '\0') break;
    if (c < 0x20 || c > 0x7e) return {};
    name += c;
  }
  return name;
}

}  // namespace

std::unique_ptr<PlayerGuard> ClaimFileLockPlayerGuard(const std::filesystem::path& file,
                                                      const std::string& program,
                                                      PlayerGuard::Outcome& outcome,
                                                      PlayerGuard::Holder& holder,
                                                      std::string& error) {
  outcome = PlayerGuard::Outcome::kFailed;
  holder = PlayerGuard::Holder{};
  // O_NOFOLLOW: a link planted in its place is not followed to some other file.
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = SystemError("cannot open the lock file", file);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      outcome = PlayerGuard::Outcome::kAlreadyRunning;
      holder.program = ReadHolder(fd);
    } else {
      error = SystemError("cannot lock", file);
    }
    close(fd);
    return nullptr;
  }
  // Ours now: whatever a crashed holder left in it goes.
  const std::string line = program.substr(0, kNameLimit) + "\n";
  if (ftruncate(fd, 0) != 0 ||
      pwrite(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
    // The lock holds all the same; a later start only cannot say who holds it.
    error = SystemError("cannot write the holder's name into", file);
  }
  outcome = PlayerGuard::Outcome::kFirst;
  return std::make_unique<FileLockGuard>(fd);
}

std::filesystem::path WaylandPlayerLockFile(const char* runtimeDir, const char* waylandDisplay,
                                            std::string& error) {
  if (runtimeDir == nullptr || runtimeDir[0] != '/') {
    error = "XDG_RUNTIME_DIR is not set to a folder";
    return {};
  }
  std::string display = waylandDisplay != nullptr && waylandDisplay[0] != '\0'
                            ? std::filesystem::path(waylandDisplay).filename().string()
                            : std::string("wayland-0");
  if (display.empty() || display == "." || display == "..") display = "wayland-0";
  return std::filesystem::path(runtimeDir) / ("quillon-player-" + display + ".lock");
}

}  // namespace quillon
