// Where the settings file, the start sound and the reference folder are looked for: beside
// the program for portable use, in the user's XDG folders for an installed program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "settings/Config.h"
#include "settings/SettingsLocation.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Root writes into read-only folders anyway; while this object lives, the process gives up
// that override so that folder permissions count as they do for a user.
class HonourPermissions {
 public:
  HonourPermissions() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    lowered[0].effective &= ~mask;
    active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~HonourPermissions() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

class SettingsLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quillon-location-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    program_ = root_ / "usr" / "bin";
    fs::create_directories(program_);
    folders_.configHome = root_ / "home" / ".config";
    folders_.dataHome = root_ / "home" / ".local" / "share";
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(program_, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  static void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  void MakeProgramFolderReadOnly() {
    fs::permissions(program_, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  }

  fs::path root_, program_;
  UserFolders folders_;
};

TEST_F(SettingsLocation, BesideTheProgramForPortableUseElseTheUsersConfigFolder) {
  const fs::path beside = program_ / "Brisolt.ini";
  const fs::path xdg = folders_.configHome / "quillon" / "Brisolt.ini";
  HonourPermissions asUser;

  // Writable program folder, no file anywhere: beside the program.
  EXPECT_EQ(ChooseSettingsFile(program_, folders_), beside);

  // Read-only program folder (an installed program), no file anywhere: the XDG file.
  MakeProgramFolderReadOnly();
  ASSERT_NE(::faccessat(AT_FDCWD, program_.c_str(), W_OK, AT_EACCESS), 0)
      << "the folder must really be read-only";
  EXPECT_EQ(ChooseSettingsFile(program_, folders_), xdg);
  Write(xdg, "[SPEED]\nPlaySpeed:=1500\n");
  EXPECT_EQ(ChooseSettingsFile(program_, folders_), xdg) << "with an XDG file";

  // A file beside the program wins even in a read-only folder, and even over an XDG file.
  fs::permissions(program_, fs::perms::owner_all);
  Write(beside, "[SPEED]\nPlaySpeed:=2500\n");
  MakeProgramFolderReadOnly();
  EXPECT_EQ(ChooseSettingsFile(program_, folders_), beside);

  // No home folder known: beside the program, where a save then fails with a reason.
  fs::permissions(program_, fs::perms::owner_all);
  fs::remove(beside);
  MakeProgramFolderReadOnly();
  EXPECT_EQ(ChooseSettingsFile(program_, UserFolders{}), beside);
  std::string reason;
  EXPECT_FALSE(SaveSettings(Settings{}, beside, &reason));
  EXPECT_NE(reason.find("cannot create a file in its folder"), std::string::npos) << reason;
  EXPECT_FALSE(fs::exists(beside));
}

// The hand history follows the settings file's rule, in the user's data folder.
TEST_F(SettingsLocation, TheHandHistoryIsBesideAPortableProgramElseInTheUsersDataFolder) {
  const fs::path beside = program_ / "history.sqlite";
  const fs::path xdg = folders_.dataHome / "quillon" / "history.sqlite";
  HonourPermissions asUser;
  EXPECT_EQ(ChooseHistoryFile(program_, folders_), beside);
  MakeProgramFolderReadOnly();
  EXPECT_EQ(ChooseHistoryFile(program_, folders_), xdg);
  EXPECT_EQ(ChooseHistoryFile(program_, UserFolders{}), beside);
  fs::permissions(program_, fs::perms::owner_all);
  Write(beside, "");
  MakeProgramFolderReadOnly();
  EXPECT_EQ(ChooseHistoryFile(program_, folders_), beside);
  fs::permissions(program_, fs::perms::owner_all);
}

TEST_F(SettingsLocation, FirstSaveCreatesThePrivateConfigFolderAndTheNextStartReadsIt) {
  HonourPermissions asUser;
  MakeProgramFolderReadOnly();
  const fs::path file = ChooseSettingsFile(program_, folders_);
  ASSERT_FALSE(fs::exists(folders_.configHome));

  Settings s;
  s.AlwaysOnTop = 0;
  s.PlaySpeed = 3000;
  std::string reason;
  ASSERT_TRUE(SaveSettings(s, file, &reason)) << reason;
  for (const fs::path& created : {folders_.configHome, folders_.configHome / "quillon"}) {
    struct stat st {};
    ASSERT_EQ(::stat(created.c_str(), &st), 0) << created;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << created;
  }
  Settings back;
  LoadSettings(back, ChooseSettingsFile(program_, folders_));
  EXPECT_EQ(back, s);
  EXPECT_FALSE(fs::exists(program_ / "Brisolt.ini"));

  // The config folder's place is taken by a file: a clear reason, nothing lost.
  fs::remove_all(folders_.configHome);
  Write(folders_.configHome, "mine");
  EXPECT_FALSE(SaveSettings(s, file, &reason));
  EXPECT_NE(reason.find("cannot create the folder"), std::string::npos) << reason;
  std::ifstream in(folders_.configHome);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
}

TEST_F(SettingsLocation, AReadOnlySettingsFileFailsWithAReasonAndKeepsItsText) {
  const fs::path beside = program_ / "Brisolt.ini";
  Write(beside, "; mine\n[GAME]\nBetValue:=3\n");
  fs::permissions(beside, fs::perms::owner_read);
  HonourPermissions asUser;
  std::string reason;
  Settings s;
  EXPECT_FALSE(SaveSettings(s, ChooseSettingsFile(program_, folders_), &reason));
  EXPECT_NE(reason.find("not writable"), std::string::npos) << reason;
  Settings back;
  LoadSettings(back, beside);
  EXPECT_EQ(back.BetValue, 3);
}

TEST_F(SettingsLocation, TheCurrentDirectoryPlaysNoPart) {
  const fs::path before = fs::current_path();
  const fs::path chosenHere = ChooseSettingsFile(program_, folders_);
  fs::current_path(root_);
  const fs::path chosenThere = ChooseSettingsFile(program_, folders_);
  fs::current_path(before);
  EXPECT_EQ(chosenHere, chosenThere);
  EXPECT_TRUE(chosenThere.is_absolute());
}

TEST(UserFolders, XdgVariablesCountOnlyWhenAbsolute) {
  struct Case {
    std::map<std::string, std::string> env;
    fs::path config, data;
  };
  const Case cases[] = {
      {{{"HOME", "/home/u"}}, "/home/u/.config", "/home/u/.local/share"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/dat"}},
       "/cfg",
       "/dat"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "rel/cfg"}, {"XDG_DATA_HOME", "./dat"}},
       "/home/u/.config",
       "/home/u/.local/share"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}}, "/home/u/.config", "/home/u/.local/share"},
      {{{"XDG_CONFIG_HOME", "/cfg"}}, "/cfg", ""},  // data home from the password database
  };
  for (const Case& c : cases) {
    const UserFolders folders = UserFoldersFromEnvironment([&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(folders.configHome, c.config);
    if (!c.data.empty()) {
      EXPECT_EQ(folders.dataHome, c.data);
    }
  }

  // Without HOME, or with a relative one, the password database names the home folder.
  const passwd* me = ::getpwuid(::getuid());
  ASSERT_NE(me, nullptr);
  for (const char* home : {static_cast<const char*>(nullptr), "relative/home"}) {
    const UserFolders folders = UserFoldersFromEnvironment([&](const char* name) -> const char* {
      return std::string(name) == "HOME" ? home : nullptr;
    });
    EXPECT_EQ(folders.configHome, fs::path(me->pw_dir) / ".config");
    EXPECT_EQ(folders.dataHome, fs::path(me->pw_dir) / ".local" / "share");
  }
}

TEST_F(SettingsLocation, SoundAndReferencesBesideTheProgramElseInTheDataFolder) {
  const fs::path cwd = root_ / "cwd";
  fs::create_directories(cwd);
  const fs::path userData = folders_.dataHome / "quillon";

  EXPECT_EQ(FindSoundFile("Brisolt.wav", cwd, program_, folders_), std::nullopt);
  EXPECT_EQ(FindReferenceFolder(program_, folders_), std::nullopt);

  Write(userData / "Brisolt.wav", "RIFF");
  fs::create_directories(userData / "references");
  EXPECT_EQ(FindSoundFile("Brisolt.wav", cwd, program_, folders_), userData / "Brisolt.wav");
  EXPECT_EQ(FindReferenceFolder(program_, folders_), userData / "references");

  Write(program_ / "Brisolt.wav", "RIFF");
  fs::create_directories(program_ / "references");
  EXPECT_EQ(FindSoundFile("Brisolt.wav", cwd, program_, folders_), program_ / "Brisolt.wav");
  EXPECT_EQ(FindReferenceFolder(program_, folders_), program_ / "references");

  Write(cwd / "Brisolt.wav", "RIFF");
  EXPECT_EQ(FindSoundFile("Brisolt.wav", cwd, program_, folders_), cwd / "Brisolt.wav");

  // An absolute name stands alone; a folder or a blank name is no sound.
  EXPECT_EQ(FindSoundFile((root_ / "none.wav").string(), cwd, program_, folders_), std::nullopt);
  EXPECT_EQ(FindSoundFile((userData / "Brisolt.wav").string(), cwd, program_, folders_),
            userData / "Brisolt.wav");
  EXPECT_EQ(FindSoundFile("references", cwd, program_, folders_), std::nullopt);
  EXPECT_EQ(FindSoundFile("  ", cwd, program_, folders_), std::nullopt);
  // A file named like the reference folder is not one.
  fs::remove_all(program_ / "references");
  Write(program_ / "references", "x");
  EXPECT_EQ(FindReferenceFolder(program_, folders_), userData / "references");
}

}  // namespace
}  // namespace quillon
