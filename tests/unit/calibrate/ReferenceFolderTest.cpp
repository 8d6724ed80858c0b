// Where calibration writes its set: only over nothing, an empty folder or a set it wrote
// itself; anything else is left exactly as it was. And the reasons it gives when the file
// system says no.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "calibrate/Calibrator.h"
#include "tests/support/FileBytes.h"

namespace quillon::calibrate {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("quillon-target-" + std::to_string(seed()));
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) path_ = candidate;
    }
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry under root, with what it is and, for a file, a digest of its bytes: two equal
// snapshots mean nothing was added, removed or changed.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), root).string();
    const fs::file_status status = it->symlink_status();
    if (fs::is_symlink(status)) {
      entries[name] = "link to " + fs::read_symlink(it->path()).string();
    } else if (fs::is_regular_file(status)) {
      const std::string bytes = test::ReadAll(it->path());
      entries[name] = "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                      std::to_string(std::hash<std::string>{}(bytes));
    } else if (fs::is_directory(status)) {
      entries[name] = "folder";
    } else {
      entries[name] = "other";
    }
  }
  return entries;
}

ReferenceSet CompiledSet() {
  ReferenceSet set;
  EXPECT_TRUE(LoadCompiledReferences(set));
  return set;
}

// A set as an earlier version wrote it: the nine pictures, no marker.
void WriteLegacySet(const fs::path& folder) {
  for (const ReferenceSpec& spec : kReferenceSpecs) WriteFile(folder / spec.file, "old picture");
}

// A set as calibration writes it now, marker included.
void WriteQuillonSet(const fs::path& folder) {
  std::string error, note;
  ASSERT_EQ(WriteReferenceFolder(CompiledSet(), folder.string(), error, note),
            WriteOutcome::kWritten)
      << error;
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SetNames() {
  std::vector<std::string> names{kReferenceMarkerFile};
  for (const ReferenceSpec& spec : kReferenceSpecs) names.push_back(spec.file);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReferenceTargetTest, ReplacesOnlyNothingAnEmptyFolderOrASetItWrote) {
  struct Case {
    const char* name;
    // Lays out what is at root / "refs" (and beside it); the set goes to `target` under root.
    std::function<void(const fs::path& refs)> arrange;
    bool replaceable;
    std::string reason;  // part of the refusal
    const char* target = "refs";
  };
  const Case cases[] = {
      {"nothing there", [](const fs::path&) {}, true, ""},
      {"an empty folder", [](const fs::path& refs) { fs::create_directory(refs); }, true, ""},
      {"a set it wrote", [](const fs::path& refs) { WriteQuillonSet(refs); }, true, ""},
      {"a set it wrote, named with a trailing slash",
       [](const fs::path& refs) { WriteQuillonSet(refs); }, true, "", "refs/"},
      {"a set from before the marker", [](const fs::path& refs) { WriteLegacySet(refs); }, true,
       ""},
      {"part of a set from before the marker",
       [](const fs::path& refs) {
         WriteFile(refs / "held.bmp", "old");
         WriteFile(refs / "ranks.bmp", "old");
       },
       true, ""},
      {"a folder of the person's own files",
       [](const fs::path& refs) {
         WriteFile(refs / "photos" / "2024" / "img.jpg", "\xff\xd8 a photo");
         WriteFile(refs / "thesis.odt", "four years of work");
       },
       false, "it holds a folder \"photos\" and 1 more entry"},
      {"the person's folder named with a trailing slash",
       [](const fs::path& refs) { WriteFile(refs / "thesis.odt", "four years of work"); }, false,
       "it holds \"thesis.odt\"", "refs/"},
      {"a plain file", [](const fs::path& refs) { WriteFile(refs, "a letter"); }, false,
       "it is a file, not a folder"},
#ifndef _WIN32
      // Windows has neither FIFOs nor, for a user without the right, symbolic links.
      {"a FIFO", [](const fs::path& refs) { ASSERT_EQ(::mkfifo(refs.c_str(), 0600), 0); }, false,
       "it is a FIFO, not a folder"},
      {"a symbolic link to a set it wrote",
       [](const fs::path& refs) {
         WriteQuillonSet(refs.parent_path() / "real");
         fs::create_directory_symlink("real", refs);
       },
       false, "it is a symbolic link, not a folder"},
#endif
      {"a set with one more file",
       [](const fs::path& refs) {
         WriteQuillonSet(refs);
         WriteFile(refs / "notes.txt", "which card was which");
       },
       false, "it holds \"notes.txt\""},
      {"a set where a picture's name is a folder",
       [](const fs::path& refs) {
         WriteLegacySet(refs);
         fs::remove(refs / "held.bmp");
         WriteFile(refs / "held.bmp" / "inside.txt", "kept");
       },
       false, "it holds a folder \"held.bmp\""},
#ifndef _WIN32
      {"a set where a picture's name is a link to the person's file",
       [](const fs::path& refs) {
         WriteLegacySet(refs);
         WriteFile(refs.parent_path() / "thesis.odt", "four years of work");
         fs::remove(refs / "held.bmp");
         fs::create_symlink("../thesis.odt", refs / "held.bmp");
       },
       false, "it holds a symbolic link \"held.bmp\""},
#endif
      {"a marker that Quillon did not write",
       [](const fs::path& refs) {
         WriteLegacySet(refs);
         WriteFile(refs / kReferenceMarkerFile, "my own notes");
       },
       false, "it holds \".quillon-references\", which Quillon did not write"},
  };
  const ReferenceSet compiled = CompiledSet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root;
    ASSERT_FALSE(root.path().empty());
    c.arrange(root.path() / "refs");
    const std::string target = (root.path() / c.target).string();
    const auto before = Snapshot(root.path());

    std::string error, note;
    EXPECT_EQ(CheckReferenceTarget(target, error), c.replaceable) << error;
    const WriteOutcome outcome = WriteReferenceFolder(compiled, target, error, note);
    if (!c.replaceable) {
      EXPECT_EQ(outcome, WriteOutcome::kRefused);
      EXPECT_NE(error.find("will not write the set to " + target + ": " + c.reason),
                std::string::npos)
          << error;
      // Not a byte changed, and nothing left beside it.
      EXPECT_EQ(Snapshot(root.path()), before);
      continue;
    }
    ASSERT_EQ(outcome, WriteOutcome::kWritten) << error;
    EXPECT_EQ(note, "");
    const fs::path refs = root.path() / "refs";
    EXPECT_EQ(Listing(refs), SetNames());
    for (int i = 0; i < kReferenceCount; ++i) {
      std::vector<std::uint8_t> bytes;
      ASSERT_TRUE(EncodeBmp(compiled.images[i], bytes));
      EXPECT_EQ(test::ReadAll(refs / kReferenceSpecs[i].file),
                std::string(bytes.begin(), bytes.end()))
          << kReferenceSpecs[i].file;
    }
    // The new folder took the old one's place: nothing else beside it.
    EXPECT_EQ(Listing(root.path()), std::vector<std::string>{"refs"});
    // What it wrote, it may replace again.
    EXPECT_TRUE(CheckReferenceTarget(target, error)) << error;
  }
}

#ifndef _WIN32
// Sets the immutable flag, which even root cannot get past: the file system refuses the
// change, as on a read-only mount. Cleared again at the end of the test.
class Immutable {
 public:
  explicit Immutable(const fs::path& path) : path_(path) { set_ = Set(true); }
  ~Immutable() {
    if (set_) Set(false);
  }
  bool set() const { return set_; }
  // The file was renamed: the flag is cleared where it is now.
  void MovedTo(const fs::path& path) { path_ = path; }

 private:
  bool Set(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }
  fs::path path_;
  bool set_ = false;
};

TEST(WriteReferenceFolderTest, AReadOnlySetIsKeptAndTheRealReasonGiven) {
  TempFolder root;
  const fs::path refs = root.path() / "refs";
  WriteQuillonSet(refs);
  const auto before = Snapshot(root.path());
  {
    Immutable readOnly(refs);
    if (!readOnly.set()) GTEST_SKIP() << "this file system or user cannot make a folder immutable";
    std::string error, note;
    EXPECT_EQ(WriteReferenceFolder(CompiledSet(), refs.string(), error, note),
              WriteOutcome::kFailed);
    EXPECT_EQ(error, refs.string() + ": cannot be replaced (Operation not permitted)");
  }
  EXPECT_EQ(Snapshot(root.path()), before);
}

TEST(WriteReferenceFolderTest, AnOldSetThatCannotBeEmptiedIsLeftBesideAndNamed) {
  TempFolder root;
  const fs::path refs = root.path() / "refs";
  WriteQuillonSet(refs);
  const std::string oldHeld = test::ReadAll(refs / "held.bmp");
  {
    Immutable stuck(refs / "held.bmp");
    if (!stuck.set()) GTEST_SKIP() << "this file system or user cannot make a file immutable";
    std::string error, note;
    ASSERT_EQ(WriteReferenceFolder(CompiledSet(), refs.string(), error, note),
              WriteOutcome::kWritten)
        << error;
    const std::vector<std::string> beside = Listing(root.path());
    ASSERT_EQ(beside.size(), 2u);
    const fs::path aside = root.path() / beside[1];
    stuck.MovedTo(aside / "held.bmp");
    EXPECT_TRUE(beside[1].starts_with("refs.old-")) << beside[1];
    EXPECT_EQ(note, "the earlier set, moved aside to " + aside.string() +
                        ", was left there since it could not be removed whole (held.bmp: "
                        "Operation not permitted)");
    // The new set is whole; of the old one only what could not be removed is left.
    EXPECT_EQ(Listing(refs), SetNames());
    EXPECT_EQ(Listing(aside), std::vector<std::string>{"held.bmp"});
    EXPECT_EQ(test::ReadAll(aside / "held.bmp"), oldHeld);
  }
}

#endif  // !_WIN32

}  // namespace
}  // namespace quillon::calibrate
