// Reference folders over the compiled-in set: which file wins, which is refused and why, and
// that the monitor then reads with what was loaded.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "monitor/GameMonitor.h"
#include "monitor/ReferenceSet.h"
#include "tests/unit/monitor/TableDesk.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

class ReferenceFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillon-refs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(LoadCompiledReferences(compiled_));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The compiled-in picture with its top-left pixel changed, written as the folder's file.
  DibImage WriteAltered(int index) {
    PixelRows rows;
    EXPECT_TRUE(ToPixelRows(compiled_.images[index], rows));
    rows.bgr[0] ^= 0xFF;
    DibImage image;
    EXPECT_TRUE(LoadFromPixels(image, rows));
    EXPECT_TRUE(SaveBmp(image, Path(index)));
    return image;
  }
  std::string Path(int index) const { return (dir_ / kReferenceSpecs[index].file).string(); }
  void WriteBytes(int index, const std::string& bytes) {
    std::ofstream(Path(index), std::ios::binary) << bytes;
  }

  fs::path dir_;
  ReferenceSet compiled_;
};

TEST_F(ReferenceFolderTest, CompiledSetHasTheDocumentedSizes) {
  for (int i = 0; i < kReferenceCount; ++i) {
    EXPECT_EQ(compiled_.images[i].width(), kReferenceSpecs[i].width) << kReferenceSpecs[i].file;
    EXPECT_EQ(compiled_.images[i].height(), kReferenceSpecs[i].height) << kReferenceSpecs[i].file;
    EXPECT_EQ(compiled_.origins[i], "compiled-in");
  }
}

TEST_F(ReferenceFolderTest, CompleteAndPartialFoldersReplaceFileByFile) {
  for (const std::vector<int>& present :
       {std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}, std::vector<int>{kRefRanks, kRefHeld},
        std::vector<int>{}}) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    DibImage written[kReferenceCount];
    for (int i : present) written[i] = WriteAltered(i);
    ReferenceSet set;
    std::vector<std::string> problems;
    LoadReferenceFolder(dir_.string(), set, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    for (int i = 0; i < kReferenceCount; ++i) {
      const bool fromFile = !written[i].empty();
      SCOPED_TRACE(kReferenceSpecs[i].file);
      EXPECT_TRUE(MatchWhole(fromFile ? written[i] : compiled_.images[i], set.images[i]));
      EXPECT_EQ(set.origins[i], fromFile ? Path(i) : "compiled-in");
    }
  }
}

// Each bad file is refused with its path and reason; the good file beside it is still used.
TEST_F(ReferenceFolderTest, BadFilesFallBackToTheCompiledInOneAndSayWhy) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"garbage", [&] { WriteBytes(kRefLogo, "this is not a bitmap"); }, "not a 24-bit"},
      {"empty", [&] { WriteBytes(kRefLogo, ""); }, "not a 24-bit"},
      {"wrong size",
       [&] {
         DibImage image;
         PixelRows rows{30, 31, std::vector<std::uint8_t>(30 * 31 * 3, 7)};
         ASSERT_TRUE(LoadFromPixels(image, rows));
         ASSERT_TRUE(SaveBmp(image, Path(kRefLogo)));
       },
       "is 30x31, the logo must be 31x31"},
      {"a folder", [&] { fs::create_directory(Path(kRefLogo)); }, "is a directory"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(Path(kRefLogo).c_str(), 0600), 0); },
       "is not a regular file"},
      {"100 MB",
       [&] {
         WriteBytes(kRefLogo, "");
         fs::resize_file(Path(kRefLogo), 100u * 1024 * 1024);
       },
       "is larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    c.make();
    const DibImage held = WriteAltered(kRefHeld);
    ReferenceSet set;
    std::vector<std::string> problems;
    LoadReferenceFolder(dir_.string(), set, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(Path(kRefLogo)), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(c.reason), std::string::npos) << problems[0];
    EXPECT_TRUE(MatchWhole(compiled_.images[kRefLogo], set.images[kRefLogo]));
    EXPECT_EQ(set.origins[kRefLogo], "compiled-in");
    EXPECT_TRUE(MatchWhole(held, set.images[kRefHeld]));
  }
  // Nothing was written into the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(ReferenceFolderTest, AMissingFolderIsReportedAndTheCompiledSetUsed) {
  ReferenceSet set;
  std::vector<std::string> problems;
  LoadReferenceFolder((dir_ / "nowhere").string(), set, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("nowhere"), std::string::npos);
  for (int i = 0; i < kReferenceCount; ++i) EXPECT_EQ(set.origins[i], "compiled-in");
}

TEST_F(ReferenceFolderTest, ChoosesTheOptionThenTheDataFolderWhenItExists) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  const std::string standard = (dir_ / "quillon" / "references").string();
  EXPECT_EQ(DefaultReferenceFolder(), standard);
  EXPECT_EQ(ChooseReferenceFolder(""), "");  // not there yet: the compiled-in set
  fs::create_directories(standard);
  EXPECT_EQ(ChooseReferenceFolder(""), standard);
  EXPECT_EQ(ChooseReferenceFolder("/elsewhere"), "/elsewhere");
  if (saved != nullptr) {
    setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

// A monitor given a set whose BET ONE picture differs no longer recognises the betting screen
// of the standard table; with the compiled-in set it does.
TEST_F(ReferenceFolderTest, TheMonitorReadsWithTheSetItWasGiven) {
  testing::TableDesk table;
  table.Show(testing::BettingView(1000, 0));
  WriteAltered(kRefBetOne);
  ReferenceSet set;
  std::vector<std::string> problems;
  LoadReferenceFolder(dir_.string(), set, problems);
  CGameMonitor altered(table.desk, set);
  CGameMonitor standard(table.desk);
  for (CGameMonitor* monitor : {&altered, &standard}) ASSERT_TRUE(monitor->FindGameWindow());
  EXPECT_EQ(altered.ClassifyScreen(), UnknownScreen);
  EXPECT_EQ(standard.ClassifyScreen(), AwaitingBet);
}

}  // namespace
}  // namespace quillon
