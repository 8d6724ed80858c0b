// The programs as separate processes on a private desktop: each ends with a clear message and
// a failure status when its X server goes away.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x11/X11Desktop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ClosedTickerUrl.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/XSession.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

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

constexpr char kCaption[] = "Quillon 2.1 - Lumo Version";
constexpr char kTableTitle[] = "Joker Poker - Lumo Games - Browser";

std::vector<WindowId> TopLevelsTitled(DesktopPort& desktop, const std::string& title) {
  std::vector<WindowId> found;
  for (const WindowId w : desktop.TopLevelWindows()) {
    if (desktop.Title(w) == title) found.push_back(w);
  }
  return found;
}

bool HasTopLevelTitled(const std::string& display, const std::string& title) {
  std::string error;
  const auto desktop = X11Desktop::Create(display, error);
  return desktop && !TopLevelsTitled(*desktop, title).empty();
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
       kTableTitle, "", "quillon-table: lost the connection to the X server"},
      {"quillon-play",
       [](const std::string& display, const fs::path& dir) {
         return std::vector<std::string>{PLAY_BIN, "--display", display, "--settings",
                                         (dir / "Brisolt.ini").string()};
       },
       "", "playing", "quillon-play: the connection to the desktop was lost"},
      {"quillon",
       [](const std::string&, const fs::path& dir) {
         return std::vector<std::string>{(dir / "quillon").string(), "--ticker-url",
                                         test::kClosedTickerUrl};
       },
       // The window's own connection breaks first: Qt ends the program with its message.
       kCaption, "", "The X11 connection broke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::XSession session;
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    const ScratchDir dir(std::string("quillon-xloss-") + c.name);
    // Its settings stay in the scratch folder.
    test::CopyProgramWithModules(QUILLON_BIN, dir.path() / "quillon");
    std::ofstream(dir.path() / "Brisolt.ini") << "[SPEED]\nPlaySpeed:=100\n";
    const fs::path log = dir.path() / "output.log";
    test::ChildProcess program(c.argv(session.display(), dir.path()), log.string());
    ASSERT_TRUE(test::Eventually(
        [&] {
          return c.readyTitle.empty() ? test::ReadAll(log).find(c.readyLog) != std::string::npos
                                      : HasTopLevelTitled(session.display(), c.readyTitle);
        },
        30, 50))
        << "the program did not come up; its output:\n"
        << test::ReadAll(log);

    session.KillServer();
    const std::optional<int> status = program.WaitExit(20);
    ASSERT_TRUE(status.has_value()) << "still running without its X server; output:\n"
                                    << test::ReadAll(log);
    EXPECT_EQ(*status, 1) << test::ReadAll(log);
    EXPECT_NE(test::ReadAll(log).find(c.message), std::string::npos) << test::ReadAll(log);
    session.Stop();
  }
}

TEST(ProgramsOnTheDesktop, ASecondAssistantShowsTheFirstAndLeaves) {
  test::XSession session;
  std::string error;
  ASSERT_TRUE(session.Start(error)) << error;
  const auto desktop = X11Desktop::Create(session.display(), error);
  ASSERT_NE(desktop, nullptr) << error;
  const ScratchDir dir("quillon-second");
  const fs::path quillon = dir.path() / "quillon";
  test::CopyProgramWithModules(QUILLON_BIN, quillon);
  const auto log = [&](const char* name) { return (dir.path() / name).string(); };

  test::ChildProcess table({TABLE_BIN}, log("table.log"));
  test::ChildProcess first({quillon.string(), "--ticker-url", test::kClosedTickerUrl},
                           log("first.log"));
  std::vector<WindowId> assistants;
  WindowId tableWindow = 0;
  ASSERT_TRUE(test::Eventually(
      [&] {
        assistants = TopLevelsTitled(*desktop, kCaption);
        const std::vector<WindowId> tables = TopLevelsTitled(*desktop, kTableTitle);
        tableWindow = tables.empty() ? 0 : tables[0];
        return assistants.size() == 1 && tableWindow != 0;
      },
      30, 50));
  const WindowId firstWindow = assistants[0];
  // The first window behind the table, then minimised: each time a second start says so,
  // brings the first window back to the front and leaves with status 0.
  const std::string minimise = "xdotool windowminimize " + std::to_string(firstWindow);
  for (const bool minimised : {false, true}) {
    SCOPED_TRACE(minimised ? "minimised" : "behind the table");
    desktop->BringToFront(tableWindow);
    ASSERT_TRUE(
        test::Eventually([&] { return desktop->ForegroundWindow() == tableWindow; }, 10, 20));
    if (minimised) {
      ASSERT_EQ(std::system(minimise.c_str()), 0);
      const std::string hidden = "xprop -id " + std::to_string(firstWindow) +
                                 " _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN";
      ASSERT_TRUE(test::Eventually([&] { return std::system(hidden.c_str()) == 0; }, 10, 50))
          << "the window was not minimised";
    }
    test::ChildProcess second({quillon.string(), "--ticker-url", test::kClosedTickerUrl},
                              log("second.log"));
    const std::optional<int> status = second.WaitExit(20);
    ASSERT_TRUE(status.has_value()) << "the second assistant kept running";
    EXPECT_EQ(*status, 0);
    EXPECT_NE(test::ReadAll(log("second.log"))
                  .find("quillon: already running for this user on this display; brought its "
                        "window to the front"),
              std::string::npos)
        << test::ReadAll(log("second.log"));
    EXPECT_TRUE(
        test::Eventually([&] { return desktop->ForegroundWindow() == firstWindow; }, 10, 20));
    EXPECT_TRUE(first.running());
    EXPECT_EQ(TopLevelsTitled(*desktop, kCaption), std::vector<WindowId>{firstWindow});
  }

  // An assistant that crashed leaves nothing behind: the next start runs.
  first.Kill(SIGKILL);
  ASSERT_TRUE(
      test::Eventually([&] { return TopLevelsTitled(*desktop, kCaption).empty(); }, 10, 20));
  test::ChildProcess third({quillon.string(), "--ticker-url", test::kClosedTickerUrl},
                           log("third.log"));
  EXPECT_TRUE(
      test::Eventually([&] { return TopLevelsTitled(*desktop, kCaption).size() == 1; }, 30, 50))
      << test::ReadAll(log("third.log"));
  EXPECT_TRUE(third.running()) << test::ReadAll(log("third.log"));
}

// One player per user and display, whichever two of the assistant and quillon-play meet: the
// second refuses in one line (the assistant with status 0, as when it raises the first;
// quillon-play with status 1) and the first goes on.
TEST(ProgramsOnTheDesktop, OnePlayerPerDisplay) {
  test::XSession session;
  std::string error;
  ASSERT_TRUE(session.Start(error)) << error;
  const ScratchDir dir("quillon-one-player");
  const fs::path quillon = dir.path() / "quillon";
  test::CopyProgramWithModules(QUILLON_BIN, quillon);
  std::ofstream(dir.path() / "Brisolt.ini") << "[SPEED]\nPlaySpeed:=100\n";
  const std::vector<std::string> assistant = {quillon.string(), "--ticker-url",
                                              test::kClosedTickerUrl};
  const std::vector<std::string> player = {PLAY_BIN, "--settings",
                                           (dir.path() / "Brisolt.ini").string()};
  struct Case {
    const char* name;
    std::vector<std::string> first, second;
    std::string firstUp;  // what the first prints once it holds the display
    int status;
    std::string said;
  };
  const Case cases[] = {
      {"quillon-play, then quillon-play", player, player, "NoGame", 1,
       "quillon-play: quillon-play is already playing for this user on this display; not "
       "starting"},
      {"quillon, then quillon-play", assistant, player, "", 1,
       "quillon-play: quillon is already playing for this user on this display; not starting"},
      {"quillon-play, then quillon", player, assistant, "NoGame", 0,
       "quillon: quillon-play is playing for this user on this display; stop it first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path firstLog = dir.path() / "first.log", secondLog = dir.path() / "second.log";
    fs::remove(firstLog);
    fs::remove(secondLog);
    test::ChildProcess first(c.first, firstLog.string());
    ASSERT_TRUE(test::Eventually(
        [&] {
          return c.firstUp.empty() ? HasTopLevelTitled(session.display(), kCaption)
                                   : test::ReadAll(firstLog).find(c.firstUp) != std::string::npos;
        },
        30, 50))
        << test::ReadAll(firstLog);
    test::ChildProcess second(c.second, secondLog.string());
    const std::optional<int> status = second.WaitExit(30);
    ASSERT_TRUE(status.has_value())
        << "the second player kept running: " << test::ReadAll(secondLog);
    EXPECT_EQ(*status, c.status) << test::ReadAll(secondLog);
    const std::string said = test::ReadAll(secondLog);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(first.running()) << test::ReadAll(firstLog);
    first.Stop();
    // Once the first has gone, the second kind starts.
    test::ChildProcess again(c.second, secondLog.string());
    EXPECT_FALSE(again.WaitExit(2).has_value()) << test::ReadAll(secondLog);
  }
}

// What the programs say of a reference folder named on the command line reaches the
// terminal escaped, the planted sequence in its name.
TEST(ProgramsOnTheDesktop, ReferenceFolderNamesAreEscaped) {
  test::XSession session;
  std::string error;
  ASSERT_TRUE(session.Start(error)) << error;
  const ScratchDir dir("quillon-escaped-refs");
  const fs::path quillon = dir.path() / "quillon";
  test::CopyProgramWithModules(QUILLON_BIN, quillon);
  const std::string planted = "\x1b[31mEVIL\x1b]0;T\x07";
  const std::string shown = "\\x1b[31mEVIL\\x1b]0;T\\x07";
  const std::string references = (dir.path() / planted).string();  // no such folder
  struct Case {
    const char* name;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {"quillon-watch", {WATCH_BIN, "--seconds", "0", "--references", references}},
      {"quillon",
       {quillon.string(), "--ticker-url", test::kClosedTickerUrl, "--references", references}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path log = dir.path() / "output.log";
    fs::remove(log);
    test::ChildProcess program(c.argv, log.string());
    ASSERT_TRUE(test::Eventually(
        [&] { return test::ReadAll(log).find("not a folder") != std::string::npos; }, 30, 50))
        << test::ReadAll(log);
    program.Stop();
    const std::string out = test::ReadAll(log);
    EXPECT_EQ(out.find(planted), std::string::npos) << out;
    EXPECT_NE(out.find(shown + ": not a folder"), std::string::npos) << out;
    for (char ch : out) {
      EXPECT_FALSE((static_cast<unsigned char>(ch) < 0x20 && ch != '\n') || ch == 0x7f) << out;
    }
  }
}

// Minimised to the tray, the assistant goes on running (and playing) until it is told to
// exit; only closing the window ends it.
TEST(ProgramsOnTheDesktop, MinimisedToTheTrayTheAssistantKeepsRunning) {
  test::XSession session;
  std::string error;
  ASSERT_TRUE(session.Start(error)) << error;
  const auto desktop = X11Desktop::Create(session.display(), error);
  ASSERT_NE(desktop, nullptr) << error;
  const ScratchDir dir("quillon-tray-run");
  const fs::path quillon = dir.path() / "quillon";
  test::CopyProgramWithModules(QUILLON_BIN, quillon);
  std::ofstream(dir.path() / "Brisolt.ini") << "[GENERAL]\nMinimizeToTray:=1\nAlwaysOnTop:=0\n";
  const fs::path log = dir.path() / "quillon.log";
  test::ChildProcess assistant({quillon.string(), "--ticker-url", test::kClosedTickerUrl},
                               log.string());
  std::vector<WindowId> windows;
  ASSERT_TRUE(test::Eventually(
      [&] { return (windows = TopLevelsTitled(*desktop, kCaption)).size() == 1; }, 30, 50))
      << test::ReadAll(log);

  const std::string minimise = "xdotool windowminimize " + std::to_string(windows[0]);
  ASSERT_EQ(std::system(minimise.c_str()), 0);
  // In the tray the window is hidden (unmapped), not merely minimised.
  const std::string unmapped =
      "xwininfo -id " + std::to_string(windows[0]) + " | grep -q IsUnMapped";
  ASSERT_TRUE(test::Eventually([&] { return std::system(unmapped.c_str()) == 0; }, 10, 50))
      << "the window did not go to the tray; its output:\n"
      << test::ReadAll(log);
  EXPECT_FALSE(assistant.WaitExit(2).has_value())
      << "the assistant ended when it went to the tray; its output:\n"
      << test::ReadAll(log);
  EXPECT_TRUE(assistant.running());
}

}  // namespace
}  // namespace quillon
