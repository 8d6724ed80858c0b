// Every program that reads a file named on its command line, given what is not a usable
// file: a FIFO, /dev/zero, a directory, a 100 MB file, a NUL byte. Each must end at once with
// status 2 and a message that names the file and says why; a byte-order mark is read past.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr char kPayTable[] =
    "natural royal flush: 250 4000\nfive of a kind: 200\nwild royal flush: 100\n"
    "straight flush: 50\nfour of a kind: 20\nfull house: 7\nflush: 5\nstraight: 3\n"
    "three of a kind: 2\ntwo pair: 1\nkings or better: 1\n";

class OutsideFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quillon-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fifo_ = (dir_ / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    big_ = (dir_ / "big").string();
    { std::ofstream(big_, std::ios::binary); }
    fs::resize_file(big_, 100u * 1024 * 1024);  // sparse
    folder_ = (dir_ / "folder").string();
    fs::create_directory(folder_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Runs the program with its output in a file. A program still running after 30 s is
  // killed and the test fails: it blocked on the file.
  std::pair<int, std::string> Run(const std::vector<std::string>& argv) {
    const std::string log = (dir_ / "log").string();
    fs::remove(log);
    test::SpawnOptions options;
    options.log = log;
    options.env = test::EnvironmentWith({"DISPLAY=", "XDG_CONFIG_HOME=" + dir_.string()});
    const pid_t pid = test::SpawnProcess(argv, options);
    EXPECT_GT(pid, 0);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << argv[0] << " did not end: it blocked on its file";
        return {-1, test::ReadAll(log)};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), test::ReadAll(log)};
  }

  fs::path dir_;
  std::string fifo_, big_, folder_;
};

TEST_F(OutsideFiles, EveryReaderRefusesWhatIsNotAUsableFile) {
  struct Reader {
    const char* name;
    std::size_t limit;
    std::function<std::vector<std::string>(const std::string&)> argv;
  };
  const Reader readers[] = {
      {"quillon-hold --paytable", 65536,
       [](const std::string& f) {
         return std::vector<std::string>{HOLD_BIN, "--paytable", f, "As", "Ks", "Qs", "Js", "Jk"};
       }},
      {"quillon-watch --paytable", 65536,
       [](const std::string& f) {
         return std::vector<std::string>{WATCH_BIN, "--paytable", f};
       }},
      {"quillon-play --paytable", 65536,
       [this](const std::string& f) {
         return std::vector<std::string>{PLAY_BIN, "--settings", Write("empty.ini", ""),
                                         "--paytable", f};
       }},
      {"quillon-play --settings", 1048576,
       [](const std::string& f) {
         return std::vector<std::string>{PLAY_BIN, "--settings", f};
       }},
      {"quillon-table --deals", 4194304,
       [](const std::string& f) {
         return std::vector<std::string>{TABLE_BIN, "--deals", f};
       }},
  };
  const std::string nul = Write("nul.txt", std::string("name: x\n\0", 9));
  struct Bad {
    const char* name;
    std::string path;
    std::string why;  // after "<path>: "; empty for the size, which depends on the reader
  };
  const Bad bads[] = {
      {"a FIFO", fifo_, "is not a regular file"},
      {"/dev/zero", "/dev/zero", "is not a regular file"},
      {"a directory", folder_, "is a directory"},
      {"100 MB", big_, ""},
      {"a NUL byte", nul, "line 2: holds a NUL byte, so it is not a text file"},
  };
  for (const Reader& r : readers) {
    for (const Bad& b : bads) {
      // A settings file is not a text format of ours: a NUL in it is the INI reader's affair.
      if (std::string(r.name) == "quillon-play --settings" && b.path == nul) continue;
      SCOPED_TRACE(std::string(r.name) + ", " + b.name);
      const auto [status, out] = Run(r.argv(b.path));
      EXPECT_EQ(status, 2) << out;
      const std::string why =
          b.why.empty() ? "is larger than " + std::to_string(r.limit) + " bytes" : b.why;
      EXPECT_NE(out.find(b.path + ": " + why), std::string::npos) << out;
      EXPECT_LT(out.size(), 1000u) << out;
    }
  }
}

TEST_F(OutsideFiles, TheTableRefusesArtThatIsNotAFile) {
  const std::string art = (dir_ / "art").string();
  fs::create_directory(art);
  const std::string face = art + "/card_face.pam";
  const struct {
    const char* name;
    std::function<void()> make;
    std::string why;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(face.c_str(), 0600), 0); }, "is not a regular file"},
      {"a directory", [&] { fs::create_directory(face); }, "is a directory"},
      {"100 MB",
       [&] {
         { std::ofstream(face, std::ios::binary); }
         fs::resize_file(face, 100u * 1024 * 1024);
       },
       "is larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(face);
    c.make();
    const auto [status, out] = Run({TABLE_BIN, "--art", art});
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find(face + ": " + c.why), std::string::npos) << out;
  }
}

// A UTF-8 byte-order mark, as some editors write, is not part of the first line.
TEST_F(OutsideFiles, AByteOrderMarkIsReadPast) {
  const std::string bom = "\xEF\xBB\xBF";
  const auto [status, out] =
      Run({HOLD_BIN, "--ev", "--paytable", Write("bom.txt", bom + "name: marked\n" + kPayTable),
           "As", "Ks", "Qs", "Js", "9s"});
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Pay table: marked, bet 5"), std::string::npos) << out;
}

}  // namespace
}  // namespace quillon
