// The program's private modules: parts that bring large libraries with them (the sound
// player, the ticker's download) are shared objects loaded when first used, so that showing
// the window never waits for those libraries.
//
// A module named "quillon-sound" is the file libquillon-sound.so (libquillon-sound.dll on
// Windows), looked for in this order:
//   1. the program's own folder (the build tree, a portable copy);
//   2. the installed private folder, <program folder>/<kPrivateModuleFolder>
//      (for /usr/bin/quillon on Debian: /usr/lib/x86_64-linux-gnu/quillon).
// Only these absolute paths are opened: never the current directory, never the loader's
// search path, never a path from the settings. (The libraries a module links are found as
// usual for shared libraries.)
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The private folder relative to the folder the programs are installed in; fixed by the build
// from the install layout.
extern const char* const kPrivateModuleFolder;

// The file name of the module `name`: lib<name>.so, or lib<name>.dll on Windows.
std::string PrivateModuleFile(std::string_view name);

// Where the module `name` is looked for, in order, for a program in `programDir`.
std::vector<std::filesystem::path> PrivateModuleCandidates(const std::filesystem::path& programDir,
                                                           std::string_view name);

// The programs' private helper programs (run for a moment and ended, such as the ticker's
// download) are found by the same rule: "quillon-fetch" is the file quillon-fetch
// (quillon-fetch.exe on Windows), beside the program first, then in the private folder.
std::string PrivateProgramFile(std::string_view name);
std::vector<std::filesystem::path> PrivateProgramCandidates(const std::filesystem::path& programDir,
                                                            std::string_view name);

// The first candidate that is a regular file; empty, with `error` one line naming the program
// and where it was looked for, when there is none.
std::filesystem::path FindPrivateProgram(const std::filesystem::path& programDir,
                                         std::string_view name, std::string& error);

// FindPrivateProgram for the running program. The first failure for a program (this one, or
// one reported through ReportPrivateProgramFailure) writes its line to standard error; later
// ones stay quiet. Safe to call from any thread.
std::filesystem::path LocatePrivateProgram(std::string_view name);
void ReportPrivateProgramFailure(std::string_view name, const std::string& error);

// A module opened by the loader, unloaded when the object goes unless kept.
class LoadedModule {
 public:
  LoadedModule() = default;
  LoadedModule(void* handle, void* entry) : handle_(handle), entry_(entry) {}
  ~LoadedModule();
  LoadedModule(LoadedModule&& other) noexcept;
  LoadedModule& operator=(LoadedModule&& other) noexcept;
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // The entry point's address; null when the module could not be loaded.
  void* entry() const { return entry_; }
  // Leaves the module loaded for the rest of the run (something of it may still be in use).
  void Keep() { handle_ = nullptr; }

 private:
  void* handle_ = nullptr;
  void* entry_ = nullptr;
};

// Opens the first candidate that loads and has `entry`. On failure the result has no entry and
// `error` is one line that names the module and what the loader said.
LoadedModule OpenPrivateModule(const std::filesystem::path& programDir, std::string_view name,
                               const char* entry, std::string& error);

// The folder of the running program; empty when it cannot be read.
std::filesystem::path RunningProgramFolder();
// The running program's name, as its messages start.
std::string RunningProgramName();

// OpenPrivateModule for the running program. The first failure for a module writes its line
// to standard error; later ones stay quiet. Safe to call from any thread.
LoadedModule LoadPrivateModule(std::string_view name, const char* entry);

// LoadPrivateModule once per module and entry, kept loaded for the rest of the run: later
// calls return the first answer. Safe to call from any thread.
void* PrivateModuleEntry(std::string_view name, const char* entry);

}  // namespace quillon
