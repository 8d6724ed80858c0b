#include "platform/modules/PrivateModule.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace quillon {

#ifndef QUILLON_PRIVATE_MODULE_FOLDER
#error "the build sets QUILLON_PRIVATE_MODULE_FOLDER from the install layout"
#endif
const char* const kPrivateModuleFolder = QUILLON_PRIVATE_MODULE_FOLDER;

namespace fs = std::filesystem;

std::vector<fs::path> PrivateModuleCandidates(const fs::path& programDir, std::string_view name) {
  // A relative folder would make dlopen search, or open whatever the current directory holds.
  if (programDir.empty() || !programDir.is_absolute()) return {};
  const std::string file = "lib" + std::string(name) + ".so";
  return {programDir / file, (programDir / kPrivateModuleFolder / file).lexically_normal()};
}

LoadedModule::~LoadedModule() {
  if (handle_ != nullptr) dlclose(handle_);
}

LoadedModule::LoadedModule(LoadedModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      entry_(std::exchange(other.entry_, nullptr)) {}

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    entry_ = std::exchange(other.entry_, nullptr);
  }
  return *this;
}

LoadedModule OpenPrivateModule(const fs::path& programDir, std::string_view name, const char* entry,
                               std::string& error) {
  const std::string module = "lib" + std::string(name) + ".so";
  const std::vector<fs::path> candidates = PrivateModuleCandidates(programDir, name);
  if (candidates.empty()) {
    error = "cannot load module " + module + ": the program's folder is unknown";
    return {};
  }
  std::string why;
  for (const fs::path& path : candidates) {
    std::error_code ec;
    if (!fs::exists(path, ec)) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* text = dlerror();
      why += (why.empty() ? "" : "; ") + std::string(text != nullptr ? text : path.string());
      continue;
    }
    dlerror();
    void* address = dlsym(handle, entry);
    if (address != nullptr) return LoadedModule(handle, address);
    const char* text = dlerror();
    why += (why.empty() ? "" : "; ") +
           std::string(text != nullptr ? text : path.string() + ": no " + entry);
    dlclose(handle);
  }
  if (why.empty()) {
    why = "not found in " + candidates[0].parent_path().string() + " nor in " +
          candidates[1].parent_path().string();
  }
  error = "cannot load module " + module + ": " + why;
  return {};
}

fs::path RunningProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.is_absolute()) return {};
  return exe.parent_path();
}

LoadedModule LoadPrivateModule(std::string_view name, const char* entry) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  std::string error;
  LoadedModule module = OpenPrivateModule(RunningProgramFolder(), name, entry, error);
  if (module.entry() == nullptr) {
    std::scoped_lock lock(mutex);
    if (reported.insert(std::string(name)).second) {
      std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
      std::fflush(stderr);
    }
  }
  return module;
}

void* PrivateModuleEntry(std::string_view name, const char* entry) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, void*> answers;
  std::scoped_lock lock(mutex);
  const auto key = std::make_pair(std::string(name), std::string(entry));
  if (const auto found = answers.find(key); found != answers.end()) return found->second;
  LoadedModule module = LoadPrivateModule(name, entry);
  void* address = module.entry();
  module.Keep();
  answers.emplace(key, address);
  return address;
}

}  // namespace quillon
