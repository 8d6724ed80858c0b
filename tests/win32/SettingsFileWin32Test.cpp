// The settings file on Windows: saving replaces the file in one step and keeps what it
// does not know, a read-only file is left alone, and the default file sits beside the
// program.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "settings/Config.h"
#include "tests/support/FileBytes.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

class SettingsFileWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quillon-settings-" + std::to_string(GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ / "Brisolt.ini";
  }
  void TearDown() override {
    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(dir_);
  }

  fs::path dir_, path_;
};

TEST_F(SettingsFileWin32Test, SaveReplacesTheFileAndKeepsUnknownContent) {
  std::ofstream(path_, std::ios::binary)
      << "; mine\r\n[SPEED]\r\nPlaySpeed:=700\r\n[OTHER]\r\nx=1\r\n";
  Settings settings;
  LoadSettings(settings, path_);
  EXPECT_EQ(settings.PlaySpeed, 700);
  settings.PlaySpeed = 250;
  settings.BetValue = 3;
  ASSERT_TRUE(SaveSettings(settings, path_));
  const std::string text = test::ReadAll(path_);
  EXPECT_NE(text.find("; mine"), std::string::npos) << text;
  EXPECT_NE(text.find("[OTHER]\r\nx=1"), std::string::npos) << text;
  Settings back;
  LoadSettings(back, path_);
  EXPECT_EQ(back, settings);
  // Nothing is left beside it.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);

  // A new file is written where none was.
  fs::remove(path_);
  ASSERT_TRUE(SaveSettings(settings, path_));
  LoadSettings(back, path_);
  EXPECT_EQ(back, settings);
}

TEST_F(SettingsFileWin32Test, ReadOnlyFileOrUnmakeableFolderFailsAndLosesNothing) {
  const std::string original = "[GAME]\r\nBetValue:=2\r\n";
  std::ofstream(path_, std::ios::binary) << original;
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  Settings settings;
  settings.BetValue = 5;
  EXPECT_FALSE(SaveSettings(settings, path_));
  EXPECT_EQ(test::ReadAll(path_), original);
  // A missing folder is made on the first save; one that cannot be made (under a file) fails.
  EXPECT_TRUE(SaveSettings(settings, dir_ / "new folder" / "Brisolt.ini"));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "new folder" / "Brisolt.ini"));
  EXPECT_FALSE(SaveSettings(settings, path_ / "under a file" / "Brisolt.ini"));
}

TEST(SettingsFileWin32, DefaultFileIsBesideTheProgram) {
  wchar_t exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  EXPECT_EQ(CConfig::DefaultPath(), fs::path(exe).parent_path() / "Brisolt.ini");
}

}  // namespace
}  // namespace quillon
