#include "core/OutsideFile.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillon {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

FileReadStatus Fail(FileReadStatus status, std::string reason, std::string& bytes,
                    std::string& why) {
  bytes.clear();
  why = std::move(reason);
  return status;
}

std::string TooLarge(std::size_t maxBytes) {
  return "is larger than " + std::to_string(maxBytes) + " bytes";
}

// Reads to the end in chunks through `read` (bytes read into the buffer given, or -1 with
// `reason` set). The file may still grow while it is read: never more than one byte past the
// limit is taken, and that byte makes the file too large.
template <typename Read>
FileReadStatus ReadBounded(std::size_t maxBytes, std::string& bytes, std::string& why, Read read) {
  for (;;) {
    const std::size_t room = maxBytes + 1 - bytes.size();
    if (room == 0) break;
    const std::size_t had = bytes.size();
    bytes.resize(had + std::min(room, kChunk));
    std::string reason;
    const long long got = read(bytes.data() + had, bytes.size() - had, reason);
    if (got < 0) return Fail(FileReadStatus::kUnreadable, "cannot be read: " + reason, bytes, why);
    bytes.resize(had + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  if (bytes.size() > maxBytes)
    return Fail(FileReadStatus::kTooLarge, TooLarge(maxBytes), bytes, why);
  return FileReadStatus::kOk;
}

}  // namespace

#ifdef _WIN32

std::string SystemErrorText(unsigned long code) {
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, text, sizeof text, nullptr);
  std::string message(text, n);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : message;
}

FileReadStatus ReadOutsideFile(const std::filesystem::path& path, std::size_t maxBytes,
                               std::string& bytes, std::string& why) {
  bytes.clear();
  const std::wstring wide = path.wstring();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return Fail(FileReadStatus::kMissing, "does not exist", bytes, why);
    }
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Fail(FileReadStatus::kDirectory, "is a directory", bytes, why);
  }
  // A pipe's server may be busy; opening one of its instances never waits for it.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return Fail(FileReadStatus::kMissing, "does not exist", bytes, why);
    }
    if (error == ERROR_PIPE_BUSY) {
      return Fail(FileReadStatus::kNotRegular, "is not a regular file", bytes, why);
    }
    return Fail(FileReadStatus::kUnreadable, "cannot be read: " + SystemErrorText(error), bytes,
                why);
  }
  FileReadStatus status = FileReadStatus::kOk;
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    status = Fail(FileReadStatus::kNotRegular, "is not a regular file", bytes, why);
  } else if (!GetFileSizeEx(file, &size)) {
    status = Fail(FileReadStatus::kUnreadable, "cannot be read: " + SystemErrorText(GetLastError()),
                  bytes, why);
  } else if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    status = Fail(FileReadStatus::kTooLarge, TooLarge(maxBytes), bytes, why);
  } else {
    status = ReadBounded(maxBytes, bytes, why,
                         [file](char* into, std::size_t want, std::string& reason) -> long long {
                           DWORD got = 0;
                           if (!ReadFile(file, into, static_cast<DWORD>(want), &got, nullptr)) {
                             reason = SystemErrorText(GetLastError());
                             return -1;
                           }
                           return got;
                         });
  }
  CloseHandle(file);
  return status;
}

#else

FileReadStatus ReadOutsideFile(const std::filesystem::path& path, std::size_t maxBytes,
                               std::string& bytes, std::string& why) {
  bytes.clear();
  // Non-blocking, so that opening a FIFO with no writer returns at once; the type is then
  // checked on the descriptor itself, so nothing can be swapped in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      return Fail(FileReadStatus::kMissing, "does not exist", bytes, why);
    }
    return Fail(FileReadStatus::kUnreadable, std::string("cannot be read: ") + std::strerror(error),
                bytes, why);
  }
  struct stat st {};
  FileReadStatus status = FileReadStatus::kOk;
  if (::fstat(fd, &st) != 0) {
    status = Fail(FileReadStatus::kUnreadable,
                  std::string("cannot be read: ") + std::strerror(errno), bytes, why);
  } else if (S_ISDIR(st.st_mode)) {
    status = Fail(FileReadStatus::kDirectory, "is a directory", bytes, why);
  } else if (!S_ISREG(st.st_mode)) {
    status = Fail(FileReadStatus::kNotRegular, "is not a regular file", bytes, why);
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    status = Fail(FileReadStatus::kTooLarge, TooLarge(maxBytes), bytes, why);
  } else {
    bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
    status = ReadBounded(maxBytes, bytes, why,
                         [fd](char* into, std::size_t want, std::string& reason) -> long long {
                           for (;;) {
                             const ssize_t n = ::read(fd, into, want);
                             if (n >= 0) return n;
                             if (errno == EINTR) continue;
                             reason = std::strerror(errno);
                             return -1;
                           }
                         });
  }
  ::close(fd);
  return status;
}

#endif

FileReadStatus ReadTextFile(const std::filesystem::path& path, std::size_t maxBytes,
                            std::string& text, std::string& why) {
  const FileReadStatus status = ReadOutsideFile(path, maxBytes, text, why);
  if (status != FileReadStatus::kOk) return status;
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    const auto line =
        1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
    text.clear();
    why = "line " + std::to_string(line) + ": holds a NUL byte, so it is not a text file";
    return FileReadStatus::kNotText;
  }
  return FileReadStatus::kOk;
}

}  // namespace quillon
