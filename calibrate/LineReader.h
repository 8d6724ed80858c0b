// Typed answers, one line at a time, from a descriptor that may send anything: whatever comes,
// no more than a bounded amount is ever held, so a line without end (a pipe from /dev/zero)
// cannot grow the program.
#pragma once

#include <cstddef>
#include <string>

namespace quillon::calibrate {

class LineReader {
 public:
  enum class Result {
    kLine,     // `line` holds the next line, without its line break
    kTooLong,  // the line was longer than maxLine bytes: it was read past and dropped
    kEnd,      // nothing more comes
    kError,    // `why` says what
  };

  // A line longer than maxLine is dropped; one that goes on past giveUpAfter bytes is an
  // error, so that an endless one is not read forever.
  explicit LineReader(int fd, std::size_t maxLine = 4096, std::size_t giveUpAfter = 1024 * 1024);

  Result Next(std::string& line, std::string& why);
  std::size_t maxLine() const { return maxLine_; }

 private:
  // Reads more into buffer_; false at the end of the input or on an error (then why is set).
  bool Fill(std::string& why);

  int fd_;
  std::size_t maxLine_;
  std::size_t giveUpAfter_;
  std::string buffer_;
  bool ended_ = false;
};

}  // namespace quillon::calibrate
