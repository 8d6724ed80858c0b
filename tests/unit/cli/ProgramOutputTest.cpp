// Outside text that every program may echo (arguments, file contents, the display's name)
// never reaches the terminal raw: each program is run with an escape sequence planted where
// it will show up in a message.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/TerminalText.h"
#include "tests/support/ChildProcess.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

TEST(Printable, EscapesWhatCouldSteerATerminal) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"As Ks /tmp/a b.txt", "As Ks /tmp/a b.txt"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {std::string("nul\0cr\rlf\ntab\t", 14), "nul\\x00cr\\x0dlf\\x0atab\\x09"},
      {"del\x7f", "del\\x7f"},
      {"C:\\dir", "C:\\\\dir"},  // a backslash is doubled, so \x1b typed as text stays apart
      {"jos\xc3\xa9 \xe2\x99\xa0", "jos\xc3\xa9 \xe2\x99\xa0"},  // well-formed UTF-8 kept
      {"jos\xe9", "jos\\xe9"},                                   // Latin-1 byte
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // C1 CSI in UTF-8
      {"\xe2\x80\xae"
       "evil",
       "\\xe2\\x80\\xae"
       "evil"},  // right-to-left override
      {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "\\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
      {"cut\xe2\x99", "cut\\xe2\\x99"},  // sequence cut short
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.in), c.out) << c.out;
}

class ProgramOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quillon-output-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program to its end and returns what it printed on stdout and stderr.
  std::string Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    const std::string log = (dir_ / "log").string();
    fs::remove(log);
    test::SpawnOptions options;
    options.log = log;
    if (!env.empty()) options.env = test::EnvironmentWith(env);
    pid_t pid = test::SpawnProcess(argv, options);
    EXPECT_GT(pid, 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << argv[0];
    std::ifstream in(log, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static bool HasControlBytes(const std::string& text) {
    for (char c : text)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f) return true;
    return false;
  }

  fs::path dir_;
};

TEST_F(ProgramOutput, NoProgramEchoesControlBytes) {
  const std::string planted = "\x1b]0;owned\x07";
  const std::string shown = "\\x1b]0;owned\\x07";
  const std::string deals = (dir_ / "deals.txt").string();
  std::ofstream(deals, std::ios::binary) << planted << " Ks Qs Js Ts 2c 3c 4c 5c 6c\n";

  const struct {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> env;
  } cases[] = {
      {"table, deals file", {QUILLON_TABLE_PROGRAM, "--deals", deals}, {}},
      {"table, unknown option", {QUILLON_TABLE_PROGRAM, "--" + planted}, {}},
      {"table, hand log name",
       {QUILLON_TABLE_PROGRAM, "--hand-log", (dir_ / planted).string() + "/x"},
       {}},
      {"hold, unknown option", {QUILLON_HOLD_TOOL, "--" + planted}, {}},
      {"watch, unknown option", {QUILLON_WATCH_TOOL, "--" + planted}, {}},
      {"watch, display name", {QUILLON_WATCH_TOOL, "--display", planted}, {}},
      {"assistant, display name", {QUILLON_PROGRAM}, {"DISPLAY=" + planted}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Run(c.argv, c.env);
    EXPECT_FALSE(HasControlBytes(out)) << out;
    EXPECT_NE(out.find(shown), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace quillon
