// The one reader of outside files: what is not a regular file is refused without blocking,
// a file past its limit is refused before it is read, and a text file's BOM and NUL bytes
// have fixed outcomes.
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>

#include "core/OutsideFile.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

class OutsideFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("quillon-outside-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directory(dir_));
  }
  void TearDown() override {
#ifdef _WIN32
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
#endif
    fs::remove_all(dir_);
  }

  // A pipe that nothing writes into: a FIFO, or on Windows a named pipe's server end.
  std::string MakePipe() {
#ifdef _WIN32
    const std::string name =
        "\\\\.\\pipe\\quillon-outside-" + std::to_string(GetCurrentProcessId());
    pipe_ =
        CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    EXPECT_NE(pipe_, INVALID_HANDLE_VALUE);
    return name;
#else
    const std::string fifo = (dir_ / "fifo").string();
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    return fifo;
#endif
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path dir_;
#ifdef _WIN32
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
#endif
};

struct ReadOutcome {
  FileReadStatus status;
  std::string text;
  std::string why;
};

// Reads on a thread of its own, so that a reader that blocks fails the test instead of
// hanging it.
ReadOutcome ReadWithDeadline(const std::string& path, std::size_t limit, bool text) {
  auto read = std::async(std::launch::async, [path, limit, text] {
    ReadOutcome r{};
    r.status = text ? ReadTextFile(path, limit, r.text, r.why)
                    : ReadOutsideFile(path, limit, r.text, r.why);
    return r;
  });
  if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << path << ": the read did not return";
    std::abort();  // the thread is stuck in a read: nothing else can end it
  }
  return read.get();
}

TEST_F(OutsideFileTest, EveryKindOfPathHasItsOutcome) {
  const std::string fifo = MakePipe();
#ifdef _WIN32
  const std::string device = "NUL";
#else
  const std::string device = "/dev/zero";
#endif
  const std::string big = (dir_ / "big").string();
  { std::ofstream(big, std::ios::binary); }
  fs::resize_file(big, 100u * 1024 * 1024);  // sparse: 100 MB without writing them
  const std::string justOver = Write("just-over", std::string(1025, 'x'));
  const std::string atLimit = Write("at-limit", std::string(1024, 'x'));

  const struct {
    const char* name;
    std::string path;
    bool text;
    FileReadStatus status;
    std::string text_or_why;
  } cases[] = {
      {"plain text", Write("plain", "a: 1\nb: 2\n"), true, FileReadStatus::kOk, "a: 1\nb: 2\n"},
      {"byte-order mark dropped",
       Write("bom",
             "\xEF\xBB\xBF"
             "a: 1\n"),
       true, FileReadStatus::kOk, "a: 1\n"},
      {"byte-order mark kept in bytes", Write("bom2", "\xEF\xBB\xBFz"), false, FileReadStatus::kOk,
       "\xEF\xBB\xBFz"},
      {"NUL on line 3", Write("has-nul", std::string("a\nb\nc\0d\n", 8)), true,
       FileReadStatus::kNotText, "line 3: holds a NUL byte, so it is not a text file"},
      {"NUL in bytes is fine", Write("has-nul-bytes", std::string("a\0b", 3)), false,
       FileReadStatus::kOk, std::string("a\0b", 3)},
      {"empty", Write("empty", ""), true, FileReadStatus::kOk, ""},
      {"at the limit", atLimit, true, FileReadStatus::kOk, std::string(1024, 'x')},
      {"one past the limit", justOver, true, FileReadStatus::kTooLarge,
       "is larger than 1024 bytes"},
      {"100 MB", big, false, FileReadStatus::kTooLarge, "is larger than 1024 bytes"},
      {"directory", dir_.string(), true, FileReadStatus::kDirectory, "is a directory"},
      {"a pipe without a writer", fifo, true, FileReadStatus::kNotRegular, "is not a regular file"},
      {"a device", device, false, FileReadStatus::kNotRegular, "is not a regular file"},
      {"missing", (dir_ / "none").string(), true, FileReadStatus::kMissing, "does not exist"},
      {"below a file", atLimit + "/x", true, FileReadStatus::kMissing, "does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadOutcome r = ReadWithDeadline(c.path, 1024, c.text);
    EXPECT_EQ(r.status, c.status);
    if (c.status == FileReadStatus::kOk) {
      EXPECT_EQ(r.text, c.text_or_why);
    } else {
      EXPECT_EQ(r.why, c.text_or_why);
      EXPECT_TRUE(r.text.empty());
    }
  }
}

}  // namespace
}  // namespace quillon
