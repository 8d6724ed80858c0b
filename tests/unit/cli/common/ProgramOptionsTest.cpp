// --version, --help and unknown options of every program, run as real processes with no
// display: an answer that needed one (a window opening) fails with another exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"
#include "window/AssistantCommandLine.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::vector<std::string> Programs() {
  std::vector<std::string> programs;
  std::stringstream list(QUILLON_PROGRAMS);
  for (std::string path; std::getline(list, path, '|');) {
    if (!path.empty()) programs.push_back(path);
  }
  return programs;
}

class ProgramOptions : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quillon-options-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  ProgramRun Start(const std::string& args) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + GetParam() + "' " + args +
                                " >'" + (dir_ / "out").string() + "' 2>'" +
                                (dir_ / "err").string() + "' </dev/null";
    ProgramRun run;
    const int raw = std::system(command.c_str());
    if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    run.out = test::ReadAll(dir_ / "out");
    run.err = test::ReadAll(dir_ / "err");
    return run;
  }

  std::string Name() const { return fs::path(GetParam()).filename().string(); }

  fs::path dir_;
};

TEST_P(ProgramOptions, VersionIsTheBuildsVersionThenTheLicence) {
  for (const char* option : {"--version", "-V"}) {
    const ProgramRun run = Start(option);
    EXPECT_EQ(run.status, 0) << option << ": " << run.err;
    EXPECT_EQ(run.out, Name() + " " + QUILLON_VERSION + "\nLicence: MIT\n") << option;
    EXPECT_EQ(run.err, "") << option;
  }
}

TEST_P(ProgramOptions, HelpDescribesUsageOnStdout) {
  const ProgramRun run = Start("--help");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Usage: " + Name()), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST_P(ProgramOptions, UnknownOptionIsRefusedWithStatusTwo) {
  for (const char* args : {"--bogus", "--verison", "-x"}) {
    const ProgramRun run = Start(args);
    EXPECT_EQ(run.status, 2) << args << ": " << run.out << run.err;
    EXPECT_EQ(run.out, "") << args;
    EXPECT_NE(run.err.find(Name() + ": unknown option"), std::string::npos) << args << run.err;
    EXPECT_NE(run.err.find(std::string(args)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try '" + Name() + " --help'"), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Installed, ProgramOptions, testing::ValuesIn(Programs()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).filename().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The assistant lets the toolkit's own options through (the toolkit reads them later) and
// refuses everything else before the display is touched.
TEST(AssistantCommandLine, ToolkitOptionsPassAndOthersAreRefused) {
  struct Case {
    std::vector<std::string> args;
    AssistantCommand expected;
    std::string messagePart;  // for kError
  };
  const Case cases[] = {
      {{}, AssistantCommand::kRun, ""},
      {{"-style", "fusion", "-reverse", "--platform", "xcb"}, AssistantCommand::kRun, ""},
      {{"-style=fusion", "--stylesheet=a.qss", "-qmljsdebugger=port:1"},
       AssistantCommand::kRun,
       ""},
      {{"-display", ":3", "-name", "q", "-qwindowgeometry", "200x100+0+0"},
       AssistantCommand::kRun,
       ""},
      {{"--ticker-url", "http://127.0.0.1:9/t.txt", "-widgetcount"}, AssistantCommand::kRun, ""},
      {{"-style", "fusion", "--help"}, AssistantCommand::kHelp, ""},
      {{"-reverse", "-V"}, AssistantCommand::kVersion, ""},
      {{"-platform"}, AssistantCommand::kError, "-platform needs a value"},
      {{"-platform=xcb"}, AssistantCommand::kError, "unknown option \"-platform=xcb\""},
      {{"--history", "none", "-reverse"}, AssistantCommand::kRun, ""},
      {{"--history"}, AssistantCommand::kError, "--history needs a file, or none"},
      {{"--history", ""}, AssistantCommand::kError, "--history needs a file, or none"},
      {{"--ticker-url"}, AssistantCommand::kError, "--ticker-url needs an address"},
      {{"--ticker-url", ""}, AssistantCommand::kError, "--ticker-url needs an address"},
      {{"--backend", "wayland", "-reverse"}, AssistantCommand::kRun, ""},
      {{"--backend"}, AssistantCommand::kError, "--backend needs x11, wayland"},
      {{"--backend", "gnome"}, AssistantCommand::kError, "unknown desktop 'gnome'"},
      {{"-reverse", "--bogus"}, AssistantCommand::kError, "unknown option \"--bogus\""},
      {{"-reverse=1"}, AssistantCommand::kError, "unknown option"},
      {{"stray"}, AssistantCommand::kError, "unexpected argument \"stray\""},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    AssistantOptions options;
    std::string message;
    EXPECT_EQ(ParseAssistantCommandLine(c.args, options, message), c.expected) << label;
    if (c.expected == AssistantCommand::kError) {
      EXPECT_NE(message.find(c.messagePart), std::string::npos) << label << "-> " << message;
    }
  }
  AssistantOptions options;
  std::string message;
  ASSERT_EQ(ParseAssistantCommandLine({"-reverse", "--ticker-url", "http://127.0.0.1:9/x"}, options,
                                      message),
            AssistantCommand::kRun);
  EXPECT_EQ(options.tickerUrl.value_or(""), "http://127.0.0.1:9/x");
  EXPECT_FALSE(options.history.has_value());
  EXPECT_EQ(options.backend, DesktopBackend::kAuto);
  ASSERT_EQ(ParseAssistantCommandLine({"--history", "/tmp/my hands.sqlite"}, options, message),
            AssistantCommand::kRun);
  EXPECT_EQ(options.history.value_or(""), "/tmp/my hands.sqlite");
  ASSERT_EQ(ParseAssistantCommandLine({"--backend", "wayland-portal"}, options, message),
            AssistantCommand::kRun);
  EXPECT_EQ(options.backend, DesktopBackend::kWaylandPortal);
}

// The Win32 front has no toolkit that reads options of its own, and no hand history yet:
// what the Qt front lets through is a usage error there.
TEST(AssistantCommandLine, Win32FrontRefusesToolkitOptionsAndTakesHistory) {
  struct Case {
    std::vector<std::string> args;
    AssistantCommand expected;
    std::string messagePart;
  };
  const Case cases[] = {
      {{}, AssistantCommand::kRun, ""},
      {{"--ticker-url", "https://127.0.0.1:9/t.txt", "--references", "C:\\refs"},
       AssistantCommand::kRun,
       ""},
      {{"--references", "C:\\refs", "-h"}, AssistantCommand::kHelp, ""},
      {{"--version"}, AssistantCommand::kVersion, ""},
      {{"-reverse"}, AssistantCommand::kError, "unknown option \"-reverse\""},
      {{"-style", "fusion"}, AssistantCommand::kError, "unknown option \"-style\""},
      {{"--history", "none"}, AssistantCommand::kRun, ""},
      {{"--history"}, AssistantCommand::kError, "--history needs a file, or none"},
      {{"--references"}, AssistantCommand::kError, "--references needs a folder"},
      {{"--backend", "x11"}, AssistantCommand::kError, "unknown option \"--backend\""},
      {{"stray"}, AssistantCommand::kError, "unexpected argument \"stray\""},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    AssistantOptions options;
    std::string message;
    EXPECT_EQ(ParseAssistantCommandLine(c.args, options, message, kWin32CommandLine), c.expected)
        << label;
    if (c.expected == AssistantCommand::kError) {
      EXPECT_NE(message.find(c.messagePart), std::string::npos) << label << "-> " << message;
    }
  }
  AssistantOptions options;
  std::string message;
  ASSERT_EQ(ParseAssistantCommandLine({"--references", "D:\\my refs"}, options, message,
                                      kWin32CommandLine),
            AssistantCommand::kRun);
  EXPECT_EQ(options.references, "D:\\my refs");
  ASSERT_EQ(ParseAssistantCommandLine({"--history", "C:\\h.sqlite"}, options, message,
                                      kWin32CommandLine),
            AssistantCommand::kRun);
  EXPECT_EQ(options.history, std::optional<std::string>("C:\\h.sqlite"));
  // A build without the hand history does not take the option.
  EXPECT_EQ(ParseAssistantCommandLine({"--history", "none"}, options, message,
                                      kWin32CommandLineWithoutHistory),
            AssistantCommand::kError);
  EXPECT_NE(message.find("unknown option \"--history\""), std::string::npos) << message;
}

}  // namespace
}  // namespace quillon
