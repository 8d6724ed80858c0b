// The programs as separate processes on a private desktop: each ends with a clear message and
// a failure status when its X server goes away.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x11/X11Desktop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/XSession.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of the test's own, removed again unless the test failed.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name)
      : path_(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    if (!::testing::Test::HasFailure()) fs::remove_all(path_);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool HasTopLevelTitled(const std::string& display, const std::string& title) {
  std::string error;
  const auto desktop = X11Desktop::Create(display, error);
  if (!desktop) return false;
  for (const WindowId w : desktop->TopLevelWindows()) {
    if (desktop->Title(w) == title) return true;
  }
  return false;
}

TEST(ProgramsOnTheDesktop, EndWithAClearMessageAndStatusOneWhenTheXServerGoes) {
  struct Case {
    const char* name;
    // The command line, given the display and a scratch folder holding a copy of quillon.
    std::function<std::vector<std::string>(const std::string&, const fs::path&)> argv;
    std::string readyTitle;  // a top-level window that shows the program is up
    std::string readyLog;    // or a text in its output
    std::string message;     // what it must say when the server is gone
  };
  const Case cases[] = {
      {"quillon-watch",
       [](const std::string& display, const fs::path&) {
         return std::vector<std::string>{WATCH_BIN, "--display", display};
       },
       "", "watching", "quillon-watch: lost the connection to the X server"},
      {"quillon-table",
       [](const std::string&, const fs::path&) { return std::vector<std::string>{TABLE_BIN}; },
       "Joker Poker - Lumo Games - Browser", "", "quillon-table: lost the connection to the X server"},
      {"quillon",
       [](const std::string&, const fs::path& dir) {
         return std::vector<std::string>{(dir / "quillon").string()};
       },
       // The window's own connection breaks first: Qt ends the program with its message.
       "Quillon 2.1 - Lumo Version", "", "The X11 connection broke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::XSession session;
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    const ScratchDir dir(std::string("quillon-xloss-") + c.name);
    fs::copy_file(QUILLON_BIN, dir.path() / "quillon");  // its settings stay in the scratch folder
    const fs::path log = dir.path() / "output.log";
    test::ChildProcess program(c.argv(session.display(), dir.path()), log.string());
    ASSERT_TRUE(test::Eventually(
        [&] {
          return c.readyTitle.empty() ? ReadAll(log).find(c.readyLog) != std::string::npos
                                      : HasTopLevelTitled(session.display(), c.readyTitle);
        },
        30, 50))
        << "the program did not come up; its output:\n" << ReadAll(log);

    session.KillServer();
    const std::optional<int> status = program.WaitExit(20);
    ASSERT_TRUE(status.has_value()) << "still running without its X server; output:\n"
                                    << ReadAll(log);
    EXPECT_EQ(*status, 1) << ReadAll(log);
    EXPECT_NE(ReadAll(log).find(c.message), std::string::npos) << ReadAll(log);
    session.Stop();
  }
}

}  // namespace
}  // namespace quillon
