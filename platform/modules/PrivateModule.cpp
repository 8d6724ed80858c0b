#include "platform/modules/PrivateModule.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "core/TerminalText.h"

namespace quillon {

#ifndef QUILLON_PRIVATE_MODULE_FOLDER
#error "the build sets QUILLON_PRIVATE_MODULE_FOLDER from the install layout"
#endif
const char* const kPrivateModuleFolder = QUILLON_PRIVATE_MODULE_FOLDER;

namespace fs = std::filesystem;

namespace {

// The system's loader, the same few calls on both platforms. Errors come back as one line.
#ifdef _WIN32
std::string LastError(const fs::path& path) {
  const DWORD code = GetLastError();
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  return path.string() + ": " + (n > 0 ? std::string(text, n) : "error " + std::to_string(code));
}
void* Open(const fs::path& path, std::string& error) {
  // The module's own folder is searched for the libraries it links.
  HMODULE module = LoadLibraryExW(path.wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) error = LastError(path);
  return reinterpret_cast<void*>(module);
}
void* Find(void* handle, const fs::path& path, const char* entry, std::string& error) {
  FARPROC address = GetProcAddress(static_cast<HMODULE>(handle), entry);
  if (address == nullptr) error = LastError(path) + " (" + entry + ")";
  return reinterpret_cast<void*>(address);
}
void Close(void* handle) {
  FreeLibrary(static_cast<HMODULE>(handle));
}
#else
std::string LastError(const fs::path& path) {
  const char* text = dlerror();
  return text != nullptr ? text : path.string();
}
void* Open(const fs::path& path, std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) error = LastError(path);
  return handle;
}
void* Find(void* handle, const fs::path& path, const char* entry, std::string& error) {
  dlerror();
  void* address = dlsym(handle, entry);
  if (address == nullptr) error = LastError(path);
  return address;
}
void Close(void* handle) {
  dlclose(handle);
}
#endif

}  // namespace

std::string PrivateModuleFile(std::string_view name) {
#ifdef _WIN32
  return "lib" + std::string(name) + ".dll";
#else
  return "lib" + std::string(name) + ".so";
#endif
}

namespace {

// The two places a private file is looked for, in order. A relative folder would make the
// loader search, or open whatever the current directory holds.
std::vector<fs::path> PrivateCandidates(const fs::path& programDir, const std::string& file) {
  if (programDir.empty() || !programDir.is_absolute()) return {};
  return {programDir / file, (programDir / kPrivateModuleFolder / file).lexically_normal()};
}

// Writes `error` to standard error the first time `name` fails; later failures stay quiet.
void ReportOnce(std::string_view name, const std::string& error) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  std::scoped_lock lock(mutex);
  if (reported.insert(std::string(name)).second) {
    // The folder names come from outside: nothing in them may steer the terminal.
    std::fprintf(stderr, "%s: %s\n", Printable(RunningProgramName()).c_str(),
                 Printable(error).c_str());
    std::fflush(stderr);
  }
}

}  // namespace

std::vector<fs::path> PrivateModuleCandidates(const fs::path& programDir, std::string_view name) {
  return PrivateCandidates(programDir, PrivateModuleFile(name));
}

std::string PrivateProgramFile(std::string_view name) {
#ifdef _WIN32
  return std::string(name) + ".exe";
#else
  return std::string(name);
#endif
}

std::vector<fs::path> PrivateProgramCandidates(const fs::path& programDir, std::string_view name) {
  return PrivateCandidates(programDir, PrivateProgramFile(name));
}

fs::path FindPrivateProgram(const fs::path& programDir, std::string_view name, std::string& error) {
  const std::string program = PrivateProgramFile(name);
  const std::vector<fs::path> candidates = PrivateProgramCandidates(programDir, name);
  if (candidates.empty()) {
    error = "cannot start " + program + ": the program's folder is unknown";
    return {};
  }
  for (const fs::path& path : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return path;
  }
  error = "cannot start " + program + ": not found in " + candidates[0].parent_path().string() +
          " nor in " + candidates[1].parent_path().string();
  return {};
}

fs::path LocatePrivateProgram(std::string_view name) {
  std::string error;
  fs::path path = FindPrivateProgram(RunningProgramFolder(), name, error);
  if (path.empty()) ReportOnce(PrivateProgramFile(name), error);
  return path;
}

void ReportPrivateProgramFailure(std::string_view name, const std::string& error) {
  ReportOnce(PrivateProgramFile(name), error);
}

LoadedModule::~LoadedModule() {
  if (handle_ != nullptr) Close(handle_);
}

LoadedModule::LoadedModule(LoadedModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      entry_(std::exchange(other.entry_, nullptr)) {}

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) Close(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    entry_ = std::exchange(other.entry_, nullptr);
  }
  return *this;
}

LoadedModule OpenPrivateModule(const fs::path& programDir, std::string_view name, const char* entry,
                               std::string& error) {
  const std::string module = PrivateModuleFile(name);
  const std::vector<fs::path> candidates = PrivateModuleCandidates(programDir, name);
  if (candidates.empty()) {
    error = "cannot load module " + module + ": the program's folder is unknown";
    return {};
  }
  std::string why;
  for (const fs::path& path : candidates) {
    std::error_code ec;
    if (!fs::exists(path, ec)) continue;
    std::string failure;
    if (void* handle = Open(path, failure)) {
      if (void* address = Find(handle, path, entry, failure)) return LoadedModule(handle, address);
      Close(handle);
    }
    why += (why.empty() ? "" : "; ") + failure;
  }
  if (why.empty()) {
    why = "not found in " + candidates[0].parent_path().string() + " nor in " +
          candidates[1].parent_path().string();
  }
  error = "cannot load module " + module + ": " + why;
  return {};
}

fs::path RunningProgramFolder() {
#ifdef _WIN32
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) return {};
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  const fs::path path(exe);
#else
  std::error_code ec;
  const fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
#endif
  return path.is_absolute() ? path.parent_path() : fs::path();
}

std::string RunningProgramName() {
#ifdef _WIN32
  char exe[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  return n > 0 ? fs::path(std::string(exe, n)).stem().string() : "quillon";
#else
  return program_invocation_short_name;
#endif
}

LoadedModule LoadPrivateModule(std::string_view name, const char* entry) {
  std::string error;
  LoadedModule module = OpenPrivateModule(RunningProgramFolder(), name, entry, error);
  if (module.entry() == nullptr) ReportOnce(PrivateModuleFile(name), error);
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
