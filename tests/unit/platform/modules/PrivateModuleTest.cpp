// The private module loader against real files and the real dynamic loader: which folders it
// looks in and in which order, and what it says when a module is missing or broken.
#include "platform/modules/PrivateModule.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr char kName[] = "quillon-test";
const std::string kFile = PrivateModuleFile(kName);
constexpr char kEntry[] = "QuillonTestAnswer";

using AnswerFunction = int (*)();

// Whether the module file at `path` is loaded in this process now.
bool IsLoaded(const fs::path& path) {
#ifdef _WIN32
  return GetModuleHandleW(path.wstring().c_str()) != nullptr;
#else
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
#endif
}

// A fresh program tree: <root>/bin for the program, <root>/bin/<private folder> installed.
class PrivateModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("quillon-modules-" + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(root_)) << root_;
    bin_ = root_ / "bin";
    installed_ = (bin_ / kPrivateModuleFolder).lexically_normal();
    fs::create_directories(bin_);
    fs::create_directories(installed_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static void Place(const char* module, const fs::path& dir) {
    fs::copy_file(module, dir / kFile, fs::copy_options::overwrite_existing);
  }

  // Loads the test module for a program in bin/; its answer, or -1 with the error.
  int Answer(std::string& error) {
    const LoadedModule module = OpenPrivateModule(bin_, kName, kEntry, error);
    return module.entry() != nullptr ? reinterpret_cast<AnswerFunction>(module.entry())() : -1;
  }

  fs::path root_, bin_, installed_;
};

TEST_F(PrivateModuleTest, LooksBesideTheProgramThenInTheInstalledFolderOnly) {
  EXPECT_EQ(PrivateModuleCandidates(bin_, kName),
            (std::vector<fs::path>{bin_ / kFile, installed_ / kFile}));
  // The installed folder sits under the programs' prefix, never inside the program's folder.
  EXPECT_EQ(fs::relative(installed_, root_).begin()->string(), "lib");
  // No folder to anchor on, no candidates: a relative one would be searched or taken from the
  // current directory.
  EXPECT_TRUE(PrivateModuleCandidates("bin", kName).empty());
  EXPECT_TRUE(PrivateModuleCandidates("", kName).empty());
}

// In a case's error: the path of the file beside the program, followed by the loader's words.
constexpr char kBesidePath[] = "<beside>";

struct LayoutCase {
  const char* name;
  const char* beside;     // what lies beside the program: a module file, "junk", or null
  const char* installed;  // the same for the installed folder
  int answer;             // the answer of the module loaded, -1 when none loads
  const char* error;      // a part of the error line when none loads
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

class PrivateModuleLayoutTest : public PrivateModuleTest,
                                public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PrivateModuleLayoutTest, LoadsTheFirstUsableCopy) {
  const LayoutCase& c = GetParam();
  const auto put = [](const char* what, const fs::path& dir) {
    if (what == nullptr) return;
    if (std::string(what) == "junk") {
      std::ofstream(dir / kFile) << "not a shared object\n";
    } else {
      Place(what, dir);
    }
  };
  put(c.beside, bin_);
  put(c.installed, installed_);
  std::string error;
  EXPECT_EQ(Answer(error), c.answer) << error;
  if (c.answer < 0) {
    EXPECT_NE(error.find(std::string("cannot load module ") + kFile), std::string::npos) << error;
    const std::string part =
        std::string(c.error) == kBesidePath ? (bin_ / kFile).string() + ": " : std::string(c.error);
    EXPECT_NE(error.find(part), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  } else {
    EXPECT_EQ(error, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PrivateModuleLayoutTest,
    ::testing::Values(LayoutCase{"BesideTheProgram", MODULE_ONE, nullptr, 1, ""},
                      LayoutCase{"Installed", nullptr, MODULE_TWO, 2, ""},
                      LayoutCase{"BesideWinsOverInstalled", MODULE_ONE, MODULE_TWO, 1, ""},
                      LayoutCase{"BrokenBesideFallsBackToInstalled", "junk", MODULE_TWO, 2, ""},
                      LayoutCase{"Nowhere", nullptr, nullptr, -1, "not found in "},
                      LayoutCase{"OnlyJunk", "junk", nullptr, -1, kBesidePath},
                      LayoutCase{"NoEntryPoint", MODULE_WITHOUT_ENTRY, nullptr, -1, kEntry}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// A module is unloaded when its LoadedModule goes, unless it was kept.
TEST_F(PrivateModuleTest, UnloadsUnlessKept) {
  Place(MODULE_ONE, bin_);
  const auto loaded = [&] { return IsLoaded(bin_ / kFile); };
  std::string error;
  {
    LoadedModule module = OpenPrivateModule(bin_, kName, kEntry, error);
    ASSERT_NE(module.entry(), nullptr) << error;
    EXPECT_TRUE(loaded());
    LoadedModule moved = std::move(module);  // still one load, released once
    EXPECT_EQ(module.entry(), nullptr);
    EXPECT_TRUE(loaded());
  }
  EXPECT_FALSE(loaded());
  {
    LoadedModule module = OpenPrivateModule(bin_, kName, kEntry, error);
    ASSERT_NE(module.entry(), nullptr) << error;
    module.Keep();
  }
  EXPECT_TRUE(loaded());
}

// The current directory is never looked in, even when it holds the module.
TEST_F(PrivateModuleTest, IgnoresTheCurrentDirectory) {
  const fs::path elsewhere = root_ / "cwd";
  fs::create_directories(elsewhere);
  Place(MODULE_ONE, elsewhere);
  const fs::path before = fs::current_path();
  fs::current_path(elsewhere);
  std::string error;
  const int answer = Answer(error);
  fs::current_path(before);
  EXPECT_EQ(answer, -1);
  EXPECT_NE(error.find("not found in "), std::string::npos) << error;
}

// A helper program is found by the same rule: beside the program first, then installed; never
// the current directory; a folder in its place does not count.
TEST_F(PrivateModuleTest, FindsAProgramBesideThenInstalled) {
  const std::string file = PrivateProgramFile(kName);
  EXPECT_EQ(PrivateProgramCandidates(bin_, kName),
            (std::vector<fs::path>{bin_ / file, installed_ / file}));
  EXPECT_TRUE(PrivateProgramCandidates("bin", kName).empty());

  const fs::path cwd = root_ / "cwd";
  fs::create_directories(cwd);
  std::ofstream(cwd / file) << "x";
  fs::create_directories(bin_ / file);  // a folder, not a program
  const fs::path before = fs::current_path();
  fs::current_path(cwd);
  std::string error;
  const fs::path nowhere = FindPrivateProgram(bin_, kName, error);
  fs::current_path(before);
  EXPECT_EQ(nowhere, fs::path());
  EXPECT_EQ(error, "cannot start " + file + ": not found in " + bin_.string() + " nor in " +
                       installed_.string());

  std::ofstream(installed_ / file) << "x";
  error.clear();
  EXPECT_EQ(FindPrivateProgram(bin_, kName, error), installed_ / file);
  fs::remove(bin_ / file);
  std::ofstream(bin_ / file) << "x";
  EXPECT_EQ(FindPrivateProgram(bin_, kName, error), bin_ / file);
  EXPECT_EQ(error, "");
}

// For the running program: the first failure is one line on standard error naming the module;
// asking again gives the same answer quietly.
TEST(PrivateModuleEntry, SaysOnceWhyAModuleIsMissing) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(PrivateModuleEntry("quillon-absent", "Anything"), nullptr);
  EXPECT_EQ(PrivateModuleEntry("quillon-absent", "Anything"), nullptr);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind(RunningProgramName() + ": cannot load module " +
                           PrivateModuleFile("quillon-absent") + ": not found in ",
                       0),
            0u)
      << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

TEST(PrivateProgram, SaysOnceWhyAProgramIsMissing) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LocatePrivateProgram("quillon-absent"), fs::path());
  EXPECT_EQ(LocatePrivateProgram("quillon-absent"), fs::path());
  ReportPrivateProgramFailure("quillon-absent", "said already");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind(RunningProgramName() + ": cannot start " +
                           PrivateProgramFile("quillon-absent") + ": not found in ",
                       0),
            0u)
      << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

}  // namespace
}  // namespace quillon
