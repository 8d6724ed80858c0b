// quillon loads its sound player when it is first used, never to show its window, and runs its
// download in a helper program whose libraries never come into quillon itself: read from the
// running program's /proc/PID/maps on a private Xvfb + fluxbox desktop, with a private PulseAudio
// server (a null sink) that sees the sound played and a loopback HTTP server that serves the news
// ticker's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/XSessionSuite.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr char kCaption[] = "Quillon 2.1 - Lumo Version";
constexpr char kTickerPath[] = "/tickertext/ticker.txt";
const std::vector<std::string> kSoundLibraries = {"libQt6Multimedia", "libpulse",
                                                  "libquillon-sound.so"};
const std::vector<std::string> kDownloadLibraries = {"libcurl", "libcrypto", "libssl"};

// The libraries of `libraries` that the process has mapped.
std::vector<std::string> Mapped(pid_t pid, const std::vector<std::string>& libraries) {
  const std::string maps = test::ReadAll("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> found;
  for (const std::string& library : libraries) {
    if (maps.find("/" + library) != std::string::npos) found.push_back(library);
  }
  return found;
}

// The process of a program started from `path`, or 0.
pid_t ProcessOf(const fs::path& path) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    if (fs::read_symlink(entry.path() / "exe", ec) == path) return std::stoi(name);
  }
  return 0;
}

// The processes whose parent is `pid`, ended and not yet waited for or running.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "<pid> (<name>) <state> <ppid> ...": the name may hold spaces, the last ')' ends it.
    const std::string stat = test::ReadAll(entry.path() / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == pid) children.push_back(std::stoi(name));
  }
  return children;
}

// A quarter of a second of a 440 Hz tone, 8 kHz mono.
void WriteWav(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  const auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  const std::uint32_t samples = 2000;
  out << "RIFF";
  put(36 + samples * 2, 4);
  out << "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
  out << "data";
  put(samples * 2, 4);
  for (std::uint32_t i = 0; i < samples; ++i) {
    put(static_cast<std::uint16_t>((i / 9) % 2 == 0 ? 6000 : -6000), 2);
  }
}

// Pure red pixels in the bottom right corner of the window: the ticker's strip.
int RedPixels(const PixelRows& rows) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < rows.bgr.size(); i += 3) {
    if (rows.bgr[i] == 0 && rows.bgr[i + 1] == 0 && rows.bgr[i + 2] == 255) ++count;
  }
  return count;
}

// Holds a key down on the test desktop (through XTest) while it lives.
class HeldKey {
 public:
  explicit HeldKey(const std::string& key) : key_(key) {
    down_ = std::system(("xdotool keydown " + key_).c_str()) == 0;
  }
  ~HeldKey() {
    // Nothing more can be done in a destructor when the key will not come up.
    if (down_ && std::system(("xdotool keyup " + key_).c_str()) != 0) down_ = false;
  }
  bool down() const { return down_; }

 private:
  std::string key_;
  bool down_ = false;
};

class ModulesOnFirstUseTest : public test::XSessionSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(XSessionSuite::SetUp());
    std::string tmpl = (fs::temp_directory_path() / "quillon-modules-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // A sound server of our own with a null sink; its events are written to a file.
    const fs::path runtime = dir_ / "pulse";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    socket_ = (runtime / "native").string();
    const std::vector<std::string> env =
        test::EnvironmentWith({"HOME=" + dir_.string(), "XDG_RUNTIME_DIR=" + runtime.string()});
    test::SpawnOptions options;
    options.log = (dir_ / "pulseaudio.log").string();
    options.env = env;
    pulse_ =
        test::SpawnProcess({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                            "--use-pid-file=no", "-L", "module-null-sink", "-L",
                            "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1"},
                           options);
    ASSERT_GT(pulse_, 0);
    ASSERT_TRUE(test::Eventually([&] { return fs::exists(socket_); }, 20, 50))
        << test::ReadAll(dir_ / "pulseaudio.log");
    options.log = (dir_ / "events.txt").string();
    options.env = test::EnvironmentWith({"PULSE_SERVER=unix:" + socket_});
    events_ = test::SpawnProcess({"pactl", "subscribe"}, options);
    ASSERT_GT(events_, 0);
    // Subscribed once it reports a client of ours coming and going.
    const std::string info = "PULSE_SERVER=unix:" + socket_ + " pactl info >/dev/null 2>&1";
    ASSERT_TRUE(test::Eventually(
        [&] {
          return std::system(info.c_str()) == 0 &&
                 test::ReadAll(dir_ / "events.txt").find("on client") != std::string::npos;
        },
        20, 100))
        << test::ReadAll(dir_ / "events.txt");
  }

  void TearDown() override {
    quillon_.Stop();
    test::StopProcess(events_);
    test::StopProcess(pulse_);
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(dir_, ec);
  }

  // Copies quillon into a folder of its own (its settings file beside it) with the modules
  // named, and starts it there against the loopback ticker file.
  pid_t StartQuillon(const std::vector<std::string>& modules, bool startSound,
                     const std::vector<std::string>& extraEnv = {}) {
    const fs::path app = dir_ / "app";
    fs::create_directories(app);
    program_ = app / "quillon";
    fs::copy_file(QUILLON_BIN, program_, fs::copy_options::overwrite_existing);
    for (const std::string& module : modules) {
      fs::copy_file(fs::path(QUILLON_BIN).parent_path() / module, app / module,
                    fs::copy_options::overwrite_existing);
    }
    WriteWav(dir_ / "start.wav");
    std::ofstream(app / "Brisolt.ini", std::ios::trunc)
        << "[SOUND]\nPlaySoundOnStart2:=" << (startSound ? 1 : 0)
        << "\nSoundFile:=" << (dir_ / "start.wav").string() << "\n";
    server_.Serve(kTickerPath, {200,
                                "1/1/2000 1:00 AM\r\n12/31/2099 11:00 PM\r\n600\r\nALL\r\n"
                                "Jokers are wild tonight at the practice table!\r\n",
                                ""});
    std::vector<std::string> argv = {"env", "PULSE_SERVER=unix:" + socket_,
                                     "QUILLON_FIRST_PAINT_FILE=" + (dir_ / "painted").string()};
    argv.insert(argv.end(), extraEnv.begin(), extraEnv.end());
    argv.insert(argv.end(), {program_.string(), "--ticker-url", server_.Url(kTickerPath)});
    quillon_.Start(argv, (dir_ / "quillon.log").string());
    pid_t pid = 0;
    test::Eventually([&] { return (pid = ProcessOf(program_)) != 0; }, 20, 20);
    return pid;
  }

  // Waits for the window to be on the desktop and painted.
  WindowId WaitForPaintedWindow() {
    WindowId found = 0;
    test::Eventually(
        [&] {
          for (WindowId top : port_->TopLevelWindows()) {
            if (port_->Title(top) == kCaption) found = top;
          }
          return found != 0 && fs::exists(dir_ / "painted");
        },
        30, 50);
    return found;
  }

  // True once the window's corner shows the ticker's red strip.
  bool TickerShown(WindowId window) {
    return test::Eventually(
        [&] {
          PortRect client;
          PixelRows corner;
          return port_->ClientRect(window, client) &&
                 port_->Capture(window,
                                {client.width() - 85, client.height() - 18, client.width() - 2,
                                 client.height() - 2},
                                corner) &&
                 RedPixels(corner) > 200;
        },
        30, 50);
  }

  std::string QuillonLog() { return test::ReadAll(dir_ / "quillon.log"); }
  bool SoundPlayed() {
    return test::ReadAll(dir_ / "events.txt").find("'new' on sink-input") != std::string::npos;
  }

  fs::path dir_;
  fs::path program_;
  std::string socket_;
  pid_t pulse_ = -1;
  pid_t events_ = -1;
  test::LoopbackHttpServer server_;
  test::ChildProcess quillon_;
};

const std::vector<std::string> kBothModules = {"libquillon-sound.so", "quillon-fetch"};

// With no sound asked for and the news ticker skipped (Ctrl held down while the program
// starts), nothing of either is in the process once the window has painted.
TEST_F(ModulesOnFirstUseTest, NeitherIsLoadedToShowTheWindow) {
  pid_t pid = 0;
  WindowId window = 0;
  {
    HeldKey ctrl("Control_L");
    ASSERT_TRUE(ctrl.down());
    pid = StartQuillon(kBothModules, /*startSound=*/false);
    ASSERT_GT(pid, 0) << QuillonLog();
    window = WaitForPaintedWindow();
    // What the window starts right after its first paint (the ticker, unless Ctrl is held)
    // has begun within a moment; a module loaded then would be mapped by now.
    ::usleep(1000 * 1000);
  }
  ASSERT_NE(window, 0u) << QuillonLog();
  EXPECT_EQ(Mapped(pid, kSoundLibraries), std::vector<std::string>{});
  EXPECT_EQ(Mapped(pid, kDownloadLibraries), std::vector<std::string>{});
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_FALSE(SoundPlayed());
  EXPECT_TRUE(quillon_.running());
  EXPECT_EQ(QuillonLog().find("quillon: cannot"), std::string::npos) << QuillonLog();
}

// The start-up sound brings its module in and reaches the sound server; the news downloaded by
// the helper program scrolls in the window, and the helper has ended and been waited for.
TEST_F(ModulesOnFirstUseTest, FirstUseLoadsThemAndTheyWork) {
  const pid_t pid = StartQuillon(kBothModules, /*startSound=*/true);
  ASSERT_GT(pid, 0) << QuillonLog();
  const WindowId window = WaitForPaintedWindow();
  ASSERT_NE(window, 0u) << QuillonLog();
  EXPECT_TRUE(test::Eventually([&] { return SoundPlayed(); }, 20, 50))
      << test::ReadAll(dir_ / "events.txt") << QuillonLog();
  EXPECT_TRUE(TickerShown(window)) << QuillonLog();
  EXPECT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(Mapped(pid, kSoundLibraries), kSoundLibraries);
  EXPECT_EQ(Mapped(pid, kDownloadLibraries), std::vector<std::string>{});
  EXPECT_TRUE(test::Eventually([&] { return ChildrenOf(pid).empty(); }, 10, 50))
      << ::testing::PrintToString(ChildrenOf(pid));
  EXPECT_TRUE(quillon_.running());
  EXPECT_EQ(QuillonLog().find("quillon: cannot"), std::string::npos) << QuillonLog();
}

// Without its sound module (a file that is not a module at all) and its download helper
// (missing), the program runs on: no sound, no news, and one line each on standard error that
// names what is wrong.
TEST_F(ModulesOnFirstUseTest, MissingOrBrokenModulesMeanNoSoundAndNoNews) {
  const fs::path app = dir_ / "app";
  fs::create_directories(app);
  std::ofstream(app / "libquillon-sound.so") << "not a shared object\n";
  const pid_t pid = StartQuillon({}, /*startSound=*/true);
  ASSERT_GT(pid, 0) << QuillonLog();
  const WindowId window = WaitForPaintedWindow();
  ASSERT_NE(window, 0u) << QuillonLog();
  ASSERT_TRUE(test::Eventually(
      [&] {
        const std::string log = QuillonLog();
        return log.find("libquillon-sound.so") != std::string::npos &&
               log.find("quillon-fetch") != std::string::npos;
      },
      20, 50))
      << QuillonLog();
  std::vector<std::string> lines;
  std::istringstream log(QuillonLog());
  for (std::string line; std::getline(log, line);) {
    if (line.find("quillon: cannot") != std::string::npos) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(lines.size(), 2u) << QuillonLog();
  EXPECT_EQ(lines[0].rfind("quillon: cannot load module libquillon-sound.so: " +
                               (app / "libquillon-sound.so").string() + ": ",
                           0),
            0u)
      << lines[0];
  EXPECT_EQ(
      lines[1].rfind(
          "quillon: cannot start quillon-fetch: not found in " + app.string() + " nor in ", 0),
      0u)
      << lines[1];
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_FALSE(SoundPlayed());
  EXPECT_EQ(Mapped(pid, kSoundLibraries), std::vector<std::string>{});
  EXPECT_EQ(Mapped(pid, kDownloadLibraries), std::vector<std::string>{});
  EXPECT_TRUE(quillon_.running());
}

}  // namespace
}  // namespace quillon
