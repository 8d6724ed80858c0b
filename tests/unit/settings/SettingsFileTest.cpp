#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/SettingsPrint.h"
#include "settings/Config.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quillon-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = dir_ / "Brisolt.ini";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::size_t EntriesInDir() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
  fs::path path_;
};

struct LoadCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no file at all
  std::function<void(Settings&)> expect;  // applied to the defaults
};

TEST_F(SettingsFile, LoadsTheTableOfFiles) {
  const LoadCase cases[] = {
      {"missing file", std::nullopt, [](Settings&) {}},
      {"empty file", "", [](Settings&) {}},
      {"every key",
       "[SPEED]\nPlaySpeed:=1500\n[GENERAL]\nAlwaysHint:=0\nMinimizeToTray:=1\nAlwaysOnTop:=0\n"
       "[AUTO-PLAY]\nAlwaysPlayAgain:=1\nPlayTime:=4\n[SOUND]\nPlaySoundOnStart2:=1\n"
       "SoundFile:=/usr/share/sounds/ding.wav\n[GAME]\nBetValue:=3\n",
       [](Settings& s) {
         s.PlaySpeed = 1500, s.AlwaysHint = 0, s.MinimizeToTray = 1, s.AlwaysOnTop = 0;
         s.PlayTime = 4, s.PlaySoundOnStart = 1, s.SoundFile = "/usr/share/sounds/ding.wav";
         s.BetValue = 3;
       }},
      {"keys without their colon",
       "[SPEED]\nPlaySpeed=1500\n[GENERAL]\nAlwaysHint=0\nMinimizeToTray=1\n[GAME]\nBetValue=2\n",
       [](Settings&) {}},
      {"old sound key is not read", "[SOUND]\nPlaySoundOnStart:=1\n", [](Settings&) {}},
      {"speed above range", "[SPEED]\nPlaySpeed:=20000\n", [](Settings&) {}},
      {"speed below range", "[SPEED]\nPlaySpeed:=-5\n", [](Settings&) {}},
      {"speed at the top", "[SPEED]\nPlaySpeed:=10000\n", [](Settings& s) { s.PlaySpeed = 10000; }},
      {"speed zero", "[SPEED]\nPlaySpeed:=0\n", [](Settings& s) { s.PlaySpeed = 0; }},
      {"speed not a number", "[SPEED]\nPlaySpeed:=fast\n", [](Settings& s) { s.PlaySpeed = 0; }},
      {"play time forces play again", "[AUTO-PLAY]\nAlwaysPlayAgain:=0\nPlayTime:=8\n",
       [](Settings& s) { s.PlayTime = 8; }},
      {"no play time keeps play again off", "[AUTO-PLAY]\nAlwaysPlayAgain:=0\nPlayTime:=0\n",
       [](Settings& s) { s.AlwaysPlayAgain = 0; }},
      {"negative play time reads as no limit", "[AUTO-PLAY]\nAlwaysPlayAgain:=0\nPlayTime:=-3\n",
       [](Settings& s) { s.AlwaysPlayAgain = 0; }},
      {"huge play time reads as no limit", "[AUTO-PLAY]\nPlayTime:=-99999999999\n",
       [](Settings&) {}},
      {"play time off the list neither limits nor forces play again",
       "[AUTO-PLAY]\nAlwaysPlayAgain:=0\nPlayTime:=3\n",
       [](Settings& s) { s.AlwaysPlayAgain = 0; }},
      {"longest play time", "[AUTO-PLAY]\nPlayTime:=24\n", [](Settings& s) { s.PlayTime = 24; }},
      {"non-zero flags become 1",
       "[GENERAL]\nAlwaysOnTop:=7\nMinimizeToTray:=-2\n[AUTO-PLAY]\nAlwaysPlayAgain:=9\n"
       "[SOUND]\nPlaySoundOnStart2:=3\n",
       [](Settings& s) { s.MinimizeToTray = 1, s.PlaySoundOnStart = 1; }},
      {"negative bet", "[GAME]\nBetValue:=-1\n", [](Settings&) {}},
      {"random bet", "[GAME]\nBetValue:=0\n", [](Settings& s) { s.BetValue = 0; }},
      {"bet below range reads as bet max", "[GAME]\nBetValue:=-7\n", [](Settings&) {}},
      {"bet above range reads as bet max", "[GAME]\nBetValue:=6\n", [](Settings&) {}},
      {"largest fixed bet", "[GAME]\nBetValue:=5\n", [](Settings& s) { s.BetValue = 5; }},
      {"case, blanks and line ends",
       "\xEF\xBB\xBF[speed]\r\n  playspeed:  =  2500  \r\n[Sound]\r\nsoundfile: =  my sound.wav "
       "\r\n",
       [](Settings& s) { s.PlaySpeed = 2500, s.SoundFile = "my sound.wav"; }},
      {"empty sound file", "[SOUND]\nSoundFile:=\n", [](Settings& s) { s.SoundFile = ""; }},
      {"first of two sections wins", "[GAME]\nBetValue:=2\n[GAME]\nBetValue:=4\n",
       [](Settings& s) { s.BetValue = 2; }},
      {"key in the wrong section", "[GENERAL]\nPlaySpeed:=3000\n", [](Settings&) {}},
      {"binary junk", std::string("\0\xff[\n=\n[GAME\nBetValue:=5\0x\n", 26),
       [](Settings& s) { s.BetValue = 5; }},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path_);
    if (c.file) Write(path_, *c.file);
    Settings expected;
    c.expect(expected);
    Settings loaded;
    loaded.PlaySpeed = 1, loaded.SoundFile = "stale";  // every field must be read
    LoadSettings(loaded, path_);
    EXPECT_EQ(loaded, expected);
  }
}

TEST_F(SettingsFile, FirstSaveCreatesAllNineKeysInOrder) {
  Settings s;
  s.BetValue = 0;
  s.SoundFile = "C:\\sounds\\start.wav";
  ASSERT_TRUE(SaveSettings(s, path_));
  EXPECT_EQ(Read(path_),
            "[SPEED]\nPlaySpeed:=500\n"
            "[GENERAL]\nAlwaysHint:=1\nMinimizeToTray:=0\nAlwaysOnTop:=1\n"
            "[AUTO-PLAY]\nAlwaysPlayAgain:=1\nPlayTime:=0\n"
            "[SOUND]\nPlaySoundOnStart2:=0\nSoundFile:=C:\\sounds\\start.wav\n"
            "[GAME]\nBetValue:=0\n");
  Settings back;
  LoadSettings(back, path_);
  EXPECT_EQ(back, s);
  EXPECT_EQ(EntriesInDir(), 1u) << "no temporary file is left behind";
}

TEST_F(SettingsFile, RoundTripKeepsUnknownContentByteForByte) {
  const std::string file =
      "; Quillon settings, edited by hand\r\n"
      "[SPEED]\r\n"
      "PlaySpeed:=1000\r\n"
      "PlaySpeed=9999\r\n"
      "\r\n"
      "[Window]\r\n"
      "x=12\r\n"
      "[GENERAL]\r\n"
      "AlwaysHint:=0\r\n"
      "MinimizeToTray:=1\r\n"
      "AlwaysOnTop:=1\r\n"
      "Colour:=green\r\n"
      "[AUTO-PLAY]\r\n"
      "AlwaysPlayAgain:=1\r\n"
      "PlayTime:=2\r\n"
      "[SOUND]\r\n"
      "PlaySoundOnStart2:=1\r\n"
      "SoundFile:=Brisolt.wav\r\n"
      "Volume=80\r\n"
      "[GAME]\r\n"
      "BetValue:=-1\r\n"
      "; the end";
  Write(path_, file);
  Settings s;
  LoadSettings(s, path_);
  ASSERT_TRUE(SaveSettings(s, path_));
  EXPECT_EQ(Read(path_), file);
}

TEST_F(SettingsFile, SaveEditsInPlaceAndAppendsWhatIsMissing) {
  Write(path_,
        "[general]\n"
        "alwaysontop:=7\n"
        "Colour:=green\n"
        "\n"
        "[Other]\n"
        "a=b\n"
        "[SOUND]\n"
        "SoundFile:=old.wav");
  Settings s;
  LoadSettings(s, path_);
  EXPECT_EQ(s.AlwaysOnTop, 1);
  s.PlaySpeed = 4500;
  s.SoundFile = "new.wav\n[GAME]\nBetValue:=3";  // a value never adds lines to the file
  s.BetValue = -1;
  ASSERT_TRUE(SaveSettings(s, path_));
  EXPECT_EQ(Read(path_),
            "[general]\n"
            "alwaysontop:=1\n"
            "Colour:=green\n"
            "AlwaysHint:=1\n"
            "MinimizeToTray:=0\n"
            "\n"
            "[Other]\n"
            "a=b\n"
            "[SOUND]\n"
            "SoundFile:=new.wav\n"
            "PlaySoundOnStart2:=0\n"
            "[SPEED]\n"
            "PlaySpeed:=4500\n"
            "[AUTO-PLAY]\n"
            "AlwaysPlayAgain:=1\n"
            "PlayTime:=0\n"
            "[GAME]\n"
            "BetValue:=-1\n");
}

TEST_F(SettingsFile, UnwritableLocationsFailQuietlyAndLoseNothing) {
  Settings s;
  s.PlaySpeed = 2000;
  const Settings before = s;

  // The directory is a regular file: nothing can be created there, even by root.
  const fs::path notADir = dir_ / "plain";
  Write(notADir, "x");
  EXPECT_FALSE(SaveSettings(s, notADir / "Brisolt.ini"));
  EXPECT_EQ(s, before);
  EXPECT_EQ(Read(notADir), "x");

  // Something other than a file sits where the settings file belongs.
  fs::create_directory(path_);
  Write(path_ / "keep", "k");
  EXPECT_FALSE(SaveSettings(s, path_));
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_EQ(Read(path_ / "keep"), "k");
  Settings loaded;
  LoadSettings(loaded, path_);
  EXPECT_EQ(loaded, Settings{});
  fs::remove_all(path_);

  // A file too large to be a settings file is neither read nor replaced.
  const std::string big(2u << 20, 'x');
  Write(path_, "[SPEED]\nPlaySpeed:=3000\n" + big);
  LoadSettings(loaded, path_);
  EXPECT_EQ(loaded.PlaySpeed, 500);
  EXPECT_FALSE(SaveSettings(s, path_));
  EXPECT_EQ(fs::file_size(path_), 24u + big.size());
}

TEST_F(SettingsFile, SaveKeepsPermissionsAndSymbolicLinks) {
  const fs::path real = dir_ / "real.ini";
  Write(real, "[GAME]\nBetValue:=2\n");
  ::chmod(real.c_str(), 0640);
  fs::create_symlink(real, path_);

  Settings s;
  s.BetValue = 4;
  ASSERT_TRUE(SaveSettings(s, path_));
  EXPECT_TRUE(fs::is_symlink(path_));
  struct stat st{};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  Settings back;
  LoadSettings(back, real);
  EXPECT_EQ(back.BetValue, 4);
  EXPECT_EQ(EntriesInDir(), 2u);
}

TEST_F(SettingsFile, StrategySectionReadsBadValuesAsDefaultsAndAppearsOnlyWhenChosen) {
  const struct {
    const char* file;
    const char* strategy;
    const char* payTable;
  } cases[] = {
      {"[GAME]\nBetValue:=2\n", "rules", "full-pay"},  // an older file
      {"[STRATEGY]\nStrategy:=best\nPayTable:=17-7-5\n", "best", "17-7-5"},
      {"[STRATEGY]\nStrategy:=BEST\nPayTable:=\n", "rules", "full-pay"},
      {"[STRATEGY]\nStrategy:=1\nPayTable:=  /home/me/my table.txt \n", "rules",
       "/home/me/my table.txt"},
      {"[STRATEGY]\nStrategy=best\n", "rules", "full-pay"},  // keys end in a colon
  };
  for (const auto& c : cases) {
    Write(path_, c.file);
    Settings s;
    LoadSettings(s, path_);
    EXPECT_EQ(s.Strategy, c.strategy) << c.file;
    EXPECT_EQ(s.PayTable, c.payTable) << c.file;
    EXPECT_EQ(s.BetValue, std::string(c.file).find("BetValue") != std::string::npos ? 2 : -1);
  }

  // Saving the defaults adds no section; choosing best does, and going back to the rules
  // keeps the section with the new value.
  Write(path_, "");
  Settings s;
  ASSERT_TRUE(SaveSettings(s, path_));
  EXPECT_EQ(Read(path_).find("STRATEGY"), std::string::npos);
  s.Strategy = "best";
  ASSERT_TRUE(SaveSettings(s, path_));
  EXPECT_NE(Read(path_).find("[STRATEGY]\nStrategy:=best\nPayTable:=full-pay\n"), std::string::npos)
      << Read(path_);
  s.Strategy = "rules";
  ASSERT_TRUE(SaveSettings(s, path_));
  EXPECT_NE(Read(path_).find("[STRATEGY]\nStrategy:=rules\n"), std::string::npos);
  Settings back;
  back.Strategy = "best";
  LoadSettings(back, path_);
  EXPECT_EQ(back, s);
}

TEST_F(SettingsFile, CoachSectionReadsBadValuesAsDefaultsAndAppearsOnlyWhenChosen) {
  const struct {
    const char* file;
    int coach;
    const char* place;
  } cases[] = {
      {"[GAME]\nBetValue:=2\n", 1, "display"},  // an older file
      {"[COACH]\nCoach:=0\nShow:=status\n", 0, "status"},
      {"[COACH]\nCoach:=7\nShow:=STATUS\n", 1, "display"},
      {"[COACH]\nShow:=popup\n", 1, "display"},
  };
  for (const auto& c : cases) {
    Write(path_, c.file);
    Settings s;
    LoadSettings(s, path_);
    EXPECT_EQ(s.Coach, c.coach) << c.file;
    EXPECT_EQ(s.CoachPlace, c.place) << c.file;
  }

  // A file saved with the coach as it always was keeps every byte; a choice adds the section.
  const std::string older = "[GAME]\r\nBetValue:=2\r\n; my note\r\n";
  Write(path_, older);
  Settings s;
  LoadSettings(s, path_);
  ASSERT_TRUE(SaveSettings(s, path_));
  EXPECT_EQ(Read(path_).find("COACH"), std::string::npos) << Read(path_);
  EXPECT_EQ(Read(path_).rfind(older, 0), 0u) << Read(path_);
  s.CoachPlace = "status";
  ASSERT_TRUE(SaveSettings(s, path_));
  EXPECT_NE(Read(path_).find("Coach:=1"), std::string::npos) << Read(path_);
  EXPECT_NE(Read(path_).find("Show:=status"), std::string::npos) << Read(path_);
  Settings back;
  LoadSettings(back, path_);
  EXPECT_EQ(back, s);
}

// A program killed in the middle of a save leaves the old or the new file, and whatever it
// was writing on the side is gone after the next save.
TEST_F(SettingsFile, SavesKilledHalfwayLeaveNoLitterAfterTheNextSave) {
  Settings a, b;
  a.PlaySpeed = 1000, b.PlaySpeed = 2000;
  b.SoundFile = std::string(2000, 's');  // a longer write widens the window a kill can hit
  ASSERT_TRUE(SaveSettings(a, path_));
  for (int round = 0; round < 20; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      for (int i = 0;; ++i) {
        SaveSettings(i % 2 == 0 ? b : a, path_);
        if (::write(ready[1], "s", 1) != 1) ::_exit(1);
      }
    }
    ::close(ready[1]);
    char got[2];
    ASSERT_EQ(::read(ready[0], got, 1), 1);
    ASSERT_EQ(::read(ready[0], got + 1, 1), 1);  // it is now inside its third save
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);

    Settings loaded;
    LoadSettings(loaded, path_);
    EXPECT_TRUE(loaded == a || loaded == b) << "round " << round;
  }
  ASSERT_TRUE(SaveSettings(a, path_));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"Brisolt.ini"});
}

// The side file of an interrupted save is ours to overwrite, but only when it is a plain file.
TEST_F(SettingsFile, AStaleSideFileIsReusedButNeverFollowed) {
  Settings s;
  s.BetValue = 3;
  const fs::path side = dir_ / "Brisolt.ini.tmp";
  Write(side, std::string(5000, 'j'));
  ASSERT_TRUE(SaveSettings(s, path_));
  EXPECT_FALSE(fs::exists(side));
  Settings back;
  LoadSettings(back, path_);
  EXPECT_EQ(back, s);

  // A link planted at the side file's name must not redirect the write.
  const fs::path victim = dir_ / "victim";
  Write(victim, "precious");
  fs::create_symlink(victim, side);
  s.BetValue = 4;
  SaveSettings(s, path_);
  EXPECT_EQ(Read(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(side) || !fs::exists(fs::symlink_status(side)));
}

TEST_F(SettingsFile, DefaultPathIsBesideTheExecutableWhateverTheCurrentDirectory) {
  const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  const fs::path p = CConfig::DefaultPath();
  fs::current_path(cwd);
  EXPECT_EQ(p, exeDir / "Brisolt.ini");
  EXPECT_TRUE(p.is_absolute());
}

}  // namespace
}  // namespace quillon
