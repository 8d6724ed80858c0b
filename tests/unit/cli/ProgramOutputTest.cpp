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
#include "tests/support/Eventually.h"
#include "tests/support/FileBytes.h"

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

TEST(Printable, ClippedCutsLongInputAtACharacterBoundary) {
  EXPECT_EQ(Clipped("As Ks", 80), "As Ks");
  EXPECT_EQ(Clipped(std::string(80, 'x'), 80), std::string(80, 'x'));
  EXPECT_EQ(Clipped(std::string(10 << 20, 'x'), 80), std::string(80, 'x') + "... (10485760 bytes)");
  // "\xc3\xa9" would be cut in half at 4 bytes: the cut moves back before it.
  EXPECT_EQ(Clipped("abc\xc3\xa9"
                    "def",
                    4),
            "abc... (8 bytes)");
}

class ProgramOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quillon-output-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program and returns what it printed on stdout and stderr: to its end, with the
  // exit status `status` (-1: any failure), or, when `until` is given, until that text shows
  // up (then it is stopped).
  std::string Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                  int status = -1, const std::string& until = {}) {
    const std::string log = (dir_ / "log").string();
    fs::remove(log);
    test::SpawnOptions options;
    options.log = log;
    if (!env.empty()) options.env = test::EnvironmentWith(env);
    pid_t pid = test::SpawnProcess(argv, options);
    EXPECT_GT(pid, 0);
    if (!until.empty()) {
      EXPECT_TRUE(test::Eventually(
          [&] { return test::ReadAll(log).find(until) != std::string::npos; }, 60, 50))
          << test::ReadAll(log);
      test::StopProcess(pid);
      return test::ReadAll(log);
    }
    int waited = 0;
    ::waitpid(pid, &waited, 0);
    EXPECT_TRUE(WIFEXITED(waited)) << argv[0];
    if (status < 0) {
      EXPECT_NE(WEXITSTATUS(waited), 0) << argv[0];
    } else {
      EXPECT_EQ(WEXITSTATUS(waited), status) << argv[0];
    }
    return test::ReadAll(log);
  }

  static bool HasControlBytes(const std::string& text) {
    for (char c : text)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f) return true;
    return false;
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path dir_;
};

// A full pay table with a name line of its own.
std::string PayTableNamed(const std::string& name) {
  return "name: " + name +
         "\nnatural royal flush: 250 4000\nfive of a kind: 200\nwild royal flush: 100\n"
         "straight flush: 50\nfour of a kind: 20\nfull house: 7\nflush: 5\nstraight: 3\n"
         "three of a kind: 2\ntwo pair: 1\nkings or better: 1\n";
}

TEST_F(ProgramOutput, NoProgramEchoesControlBytes) {
  const std::string planted = "\x1b]0;owned\x07";
  const std::string shown = "\\x1b]0;owned\\x07";
  const std::string deals = Write("deals.txt", planted + " Ks Qs Js Ts 2c 3c 4c 5c 6c\n");
  const std::string named = Write("named.txt", PayTableNamed(planted));
  const std::string unknownHand = Write("unknown.txt", planted + ": 5\n");
  const std::string missing = (dir_ / planted).string();  // nothing there
  const std::string hand[] = {"As", "Ks", "Qs", "Js", "Jk"};
  const auto with = [](std::vector<std::string> argv, std::initializer_list<std::string> more) {
    argv.insert(argv.end(), more);
    return argv;
  };

  const struct {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    int status = -1;
  } cases[] = {
      {"table, deals file", {QUILLON_TABLE_PROGRAM, "--deals", deals}, {}},
      {"table, unknown option", {QUILLON_TABLE_PROGRAM, "--" + planted}, {}},
      {"table, hand log name",
       {QUILLON_TABLE_PROGRAM, "--hand-log", (dir_ / planted).string() + "/x"},
       {}},
      {"hold, unknown option", {QUILLON_HOLD_TOOL, "--" + planted}, {}},
      {"hold, pay table name",
       with({QUILLON_HOLD_TOOL, "--paytable", missing},
            {hand[0], hand[1], hand[2], hand[3], hand[4]}),
       {}},
      {"hold, unknown hand in a pay table",
       with({QUILLON_HOLD_TOOL, "--paytable", unknownHand}, {"As", "Ks", "Qs", "Js", "Jk"}),
       {}},
      {"hold --ev, the pay table's own name",
       {QUILLON_HOLD_TOOL, "--ev", "--paytable", named, "As", "Ks", "Qs", "Js", "9s"},
       {},
       0},
      {"hold --return, the pay table's own name",
       {QUILLON_HOLD_TOOL, "--return", "--paytable", named},
       {},
       0},
      {"hold, best, the pay table's own name",
       {QUILLON_HOLD_TOOL, "--strategy", "best", "--paytable", named, "As", "Ks", "Qs", "Js", "9s"},
       {},
       0},
      {"watch, unknown option", {QUILLON_WATCH_TOOL, "--" + planted}, {}},
      {"watch, display name", {QUILLON_WATCH_TOOL, "--display", planted}, {}},
      {"watch, pay table name", {QUILLON_WATCH_TOOL, "--paytable", missing}, {}},
      {"watch, unknown hand in a pay table", {QUILLON_WATCH_TOOL, "--paytable", unknownHand}, {}},
      {"play, display name", {QUILLON_PLAY_TOOL, "--display", planted}, {}},
      {"play, settings file name", {QUILLON_PLAY_TOOL, "--settings", missing}, {}},
      {"play, pay table name",
       {QUILLON_PLAY_TOOL, "--settings", Write("Brisolt.ini", ""), "--paytable", missing},
       {}},
      {"assistant, display name", {QUILLON_PROGRAM}, {"DISPLAY=" + planted}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Run(c.argv, c.env, c.status);
    EXPECT_FALSE(HasControlBytes(out)) << out;
    EXPECT_NE(out.find(shown), std::string::npos) << out;
  }
}

// An input quoted back in a message is cut short: a pay table line of 60000 bytes is not
// echoed whole.
TEST_F(ProgramOutput, LongInputIsEchoedClipped) {
  const std::string table = Write("long.txt", std::string(60000, 'k') + ": 5\n");
  const std::string out =
      Run({QUILLON_HOLD_TOOL, "--paytable", table, "As", "Ks", "Qs", "Js", "Jk"});
  EXPECT_LT(out.size(), 400u) << out.size();
  EXPECT_NE(out.find("... (60000 bytes)"), std::string::npos) << out;
}

}  // namespace
}  // namespace quillon
