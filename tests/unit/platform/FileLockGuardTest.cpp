// The one-player guard kept by a file lock (Wayland desktops): who wins, what a later start
// learns, what a crashed holder leaves behind, and files that cannot be used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/lock/FileLockGuard.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Outcome = PlayerGuard::Outcome;

class FileLockGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillon-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    file_ = dir_ / "quillon-player-wayland-0.lock";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<PlayerGuard> Claim(const std::string& program, Outcome& outcome,
                                     PlayerGuard::Holder& holder, std::string& error) {
    return ClaimFileLockPlayerGuard(file_, program, outcome, holder, error);
  }
  std::string FileText() const {
    std::ifstream in(file_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
  fs::path file_;
};

TEST_F(FileLockGuardTest, TheFirstHoldsItUntilItEndsAndALaterStartLearnsWho) {
  Outcome outcome = Outcome::kFailed;
  PlayerGuard::Holder holder;
  std::string error;
  auto first = Claim("quillon", outcome, holder, error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(outcome, Outcome::kFirst);
  EXPECT_EQ(FileText(), "quillon\n");
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Each claim opens the file anew, so a second one here meets the lock as another process
  // would.
  holder.window = 7;
  auto second = Claim("quillon-play", outcome, holder, error);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(outcome, Outcome::kAlreadyRunning);
  EXPECT_EQ(holder.program, "quillon");
  EXPECT_EQ(holder.window, 0u);  // there is no window to bring forward
  EXPECT_EQ(FileText(), "quillon\n");

  first.reset();
  auto third = Claim("quillon-play", outcome, holder, error);
  ASSERT_NE(third, nullptr) << error;
  EXPECT_EQ(outcome, Outcome::kFirst);
  EXPECT_EQ(FileText(), "quillon-play\n");
}

TEST_F(FileLockGuardTest, WhatACrashedHolderLeftDoesNotBlockAndIsReplaced) {
  {
    std::ofstream out(file_);
    out << "some-much-longer-program-name\nand more\n";
  }
  Outcome outcome = Outcome::kFailed;
  PlayerGuard::Holder holder;
  std::string error;
  auto guard = Claim("quillon", outcome, holder, error);
  ASSERT_NE(guard, nullptr) << error;
  EXPECT_EQ(outcome, Outcome::kFirst);
  EXPECT_EQ(FileText(), "quillon\n");
}

TEST_F(FileLockGuardTest, AFileThatCannotBeUsedIsAFailureAndNothingIsTouched) {
  Outcome outcome = Outcome::kFirst;
  PlayerGuard::Holder holder;
  std::string error;
  // No such folder.
  EXPECT_EQ(ClaimFileLockPlayerGuard(dir_ / "gone" / "x.lock", "quillon", outcome, holder, error),
            nullptr);
  EXPECT_EQ(outcome, Outcome::kFailed);
  EXPECT_NE(error.find("cannot open the lock file"), std::string::npos) << error;

  // A link planted in the lock's place is not followed to the file it names.
  const fs::path victim = dir_ / "victim.txt";
  {
    std::ofstream out(victim);
    out << "keep me\n";
  }
  fs::create_symlink(victim, file_);
  error.clear();
  outcome = Outcome::kFirst;
  EXPECT_EQ(Claim("quillon", outcome, holder, error), nullptr);
  EXPECT_EQ(outcome, Outcome::kFailed);
  EXPECT_FALSE(error.empty());
  std::ifstream in(victim);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep me");
}

TEST(WaylandPlayerLockFile, NamedForTheDisplayInTheRuntimeFolder) {
  struct Case {
    const char* runtime;
    const char* display;
    const char* expected;  // empty: no file, with an error
  };
  const Case cases[] = {
      {"/run/user/1000", "wayland-1", "/run/user/1000/quillon-player-wayland-1.lock"},
      {"/run/user/1000", nullptr, "/run/user/1000/quillon-player-wayland-0.lock"},
      {"/run/user/1000", "", "/run/user/1000/quillon-player-wayland-0.lock"},
      {"/run/user/1000", "/tmp/sockets/wayland-9", "/run/user/1000/quillon-player-wayland-9.lock"},
      {"/run/user/1000", "..", "/run/user/1000/quillon-player-wayland-0.lock"},
      {nullptr, "wayland-0", ""},
      {"", "wayland-0", ""},
      {"relative/dir", "wayland-0", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const fs::path file = WaylandPlayerLockFile(c.runtime, c.display, error);
    EXPECT_EQ(file.string(), c.expected)
        << (c.runtime ? c.runtime : "(null)") << " " << (c.display ? c.display : "(null)");
    EXPECT_EQ(error.empty(), c.expected[0] != '\0') << error;
  }
}

}  // namespace
}  // namespace quillon
