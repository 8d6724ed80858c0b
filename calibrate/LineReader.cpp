#include "calibrate/LineReader.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

namespace quillon::calibrate {

namespace {
constexpr std::size_t kChunk = 4096;
}

LineReader::LineReader(int fd, std::size_t maxLine, std::size_t giveUpAfter)
    : fd_(fd), maxLine_(maxLine), giveUpAfter_(giveUpAfter) {}

bool LineReader::Fill(std::string& why) {
  if (ended_) return false;
  char chunk[kChunk];
  for (;;) {
#ifdef _WIN32
    const int n = ::_read(fd_, chunk, static_cast<unsigned>(sizeof chunk));
#else
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
#endif
    if (n > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    ended_ = true;
    if (n < 0) why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
}

LineReader::Result LineReader::Next(std::string& line, std::string& why) {
  line.clear();
  why.clear();
  for (;;) {
    const std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      const bool tooLong = end > maxLine_;
      if (!tooLong) line.assign(buffer_, 0, end);
      buffer_.erase(0, end + 1);
      return tooLong ? Result::kTooLong : Result::kLine;
    }
    if (buffer_.size() > maxLine_) break;
    if (!Fill(why)) {
      if (!why.empty()) return Result::kError;
      if (buffer_.empty()) return Result::kEnd;
      line.swap(buffer_);  // the last line, without a line break
      buffer_.clear();
      return Result::kLine;
    }
  }
  // Too long: read past the rest of it, holding one chunk at a time.
  std::size_t length = buffer_.size();
  buffer_.clear();
  for (;;) {
    if (length > giveUpAfter_) {
      why = "sent a line longer than " + std::to_string(giveUpAfter_) + " bytes";
      ended_ = true;
      return Result::kError;
    }
    if (!Fill(why)) return why.empty() ? Result::kTooLong : Result::kError;
    const std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      buffer_.erase(0, end + 1);
      return Result::kTooLong;
    }
    length += buffer_.size();
    buffer_.clear();
  }
}

}  // namespace quillon::calibrate
