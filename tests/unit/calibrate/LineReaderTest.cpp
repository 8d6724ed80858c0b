// Typed answers read through a pipe, as from a terminal or a script: lines as typed, a line
// too long to be an answer dropped whole, and an endless one given up on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "calibrate/LineReader.h"

namespace quillon::calibrate {
namespace {

// What the reader made of its input, one word per call: "line:<text>", "too long", "end" or
// "error:<why>".
std::vector<std::string> ReadAllOf(int fd, std::size_t maxLine, std::size_t giveUpAfter) {
  LineReader reader(fd, maxLine, giveUpAfter);
  std::vector<std::string> got;
  for (int calls = 0; calls < 20; ++calls) {
    std::string line, why;
    switch (reader.Next(line, why)) {
      case LineReader::Result::kLine:
        got.push_back("line:" + line);
        continue;
      case LineReader::Result::kTooLong:
        got.push_back("too long");
        continue;
      case LineReader::Result::kEnd:
        got.push_back("end");
        break;
      case LineReader::Result::kError:
        got.push_back("error:" + why);
        break;
    }
    break;
  }
  return got;
}

// The input written into a pipe by another thread, which stops when the reader goes away.
std::vector<std::string> ReadThroughPipe(const std::string& input, std::size_t maxLine,
                                         std::size_t giveUpAfter) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  std::thread writer([&input, fd = ends[1]] {
    std::size_t sent = 0;
    while (sent < input.size()) {
      const ssize_t n = ::write(fd, input.data() + sent, input.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  auto got = ReadAllOf(ends[0], maxLine, giveUpAfter);
  ::close(ends[0]);
  writer.join();
  return got;
}

TEST(LineReaderTest, ReadsLinesDropsLongOnesAndGivesUpOnEndlessOnes) {
  ::signal(SIGPIPE, SIG_IGN);  // the writer of an endless line learns of the end by EPIPE
  struct Case {
    const char* name;
    std::string input;
    std::size_t maxLine;
    std::vector<std::string> expected;
  };
  const std::string big(100 * 1000, 'x');
  const Case cases[] = {
      {"nothing", "", 8, {"end"}},
      {"lines", "As Td\n\n7c\r\n", 8, {"line:As Td", "line:", "line:7c\r", "end"}},
      {"a last line without a line break", "999\n998", 8, {"line:999", "line:998", "end"}},
      {"a line exactly as long as allowed",
       "12345678\nok\n",
       8,
       {"line:12345678", "line:ok", "end"}},
      {"one byte longer", "123456789\nok\n", 8, {"too long", "line:ok", "end"}},
      {"a long line arriving in many pieces, then a good one",
       big + "\n999\n",
       4096,
       {"too long", "line:999", "end"}},
      {"a long line with the input ending in it",
       "ok\n" + big,
       4096,
       {"line:ok", "too long", "end"}},
      {"a line longer than the reader goes on for",
       "ok\n" + std::string(3 << 20, '\0') + "\nno\n",
       4096,
       {"line:ok", "error:sent a line longer than 1048576 bytes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadThroughPipe(c.input, c.maxLine, 1024 * 1024), c.expected);
  }
}

// A piped /dev/zero: one endless line. The reader stops instead of reading it forever.
TEST(LineReaderTest, StopsOnDevZero) {
  const int fd = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadAllOf(fd, 4096, 1024 * 1024),
            (std::vector<std::string>{"error:sent a line longer than 1048576 bytes"}));
  ::close(fd);
}

}  // namespace
}  // namespace quillon::calibrate
