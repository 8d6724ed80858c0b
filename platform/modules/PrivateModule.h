// The program's private modules: parts that bring large libraries with them (the sound
// player, the ticker's download) are shared objects loaded when first used, so that showing
// the window never waits for those libraries.
//
// A module named "quillon-sound" is the file libquillon-sound.so, looked for in this order:
//   1. the program's own folder (the build tree, a portable copy);
//   2. the installed private folder, <program folder>/<kPrivateModuleFolder>
//      (for /usr/bin/quillon on Debian: /usr/lib/x86_64-linux-gnu/quillon).
// Only these absolute paths are opened: never the current directory, never the loader's
// search path, never a path from the settings.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The private folder relative to the folder the programs are installed in; fixed by the build
// from the install layout.
extern const char* const kPrivateModuleFolder;

// Where the module `name` is looked for, in order, for a program in `programDir`.
std::vector<std::filesystem::path> PrivateModuleCandidates(const std::filesystem::path& programDir,
                                                           std::string_view name);

// Opens the first candidate that loads and returns the address of its `entry`. On failure
// returns null and sets `error` to one line that names the module and what the loader said.
// The module stays loaded for the rest of the run.
void* OpenPrivateModule(const std::filesystem::path& programDir, std::string_view name,
                        const char* entry, std::string& error);

// The folder of the running program (from /proc/self/exe); empty when it cannot be read.
std::filesystem::path RunningProgramFolder();

// OpenPrivateModule for the running program, once per module and entry: later calls return
// the first answer. The first failure writes its line to standard error; later ones stay
// quiet. Safe to call from any thread.
void* PrivateModuleEntry(std::string_view name, const char* entry);

}  // namespace quillon
