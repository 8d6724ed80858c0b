// A private copy of a program for tests that run it from a folder of their own (so that its
// settings file beside it is the test's): the program, and the modules and helper programs it
// finds in its own folder when it first needs them.
#pragma once

#include <filesystem>
#include <string>

namespace quillon::test {

inline constexpr const char* kPrivateModules[] = {"libquillon-sound.so", "quillon-fetch"};

// Copies `program` to `to` (a file path) and the modules and helpers found beside the program
// to the folder of `to`.
inline void CopyProgramWithModules(const std::filesystem::path& program,
                                   const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  fs::copy_file(program, to, fs::copy_options::overwrite_existing);
  for (const char* module : kPrivateModules) {
    const fs::path from = program.parent_path() / module;
    if (fs::exists(from)) {
      fs::copy_file(from, to.parent_path() / module, fs::copy_options::overwrite_existing);
    }
  }
}

}  // namespace quillon::test
