// The player guard on Windows: a named shared-memory block in the session's own namespace.
// The first to start creates it and writes its program's name (and later its window) into
// it; a later start finds it already there and reads them. Windows removes the block with
// the last handle to it, so a program that crashed never blocks the next start.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/PlayerGuard.h"

namespace quillon {
namespace {

constexpr wchar_t kName[] = L"Local\\Quillon.Player";

struct Shared {
  std::uint64_t window;
  char program[32];
};

class Win32PlayerGuard final : public PlayerGuard {
 public:
  Win32PlayerGuard(HANDLE mapping, Shared* shared) : mapping_(mapping), shared_(shared) {}
  ~Win32PlayerGuard() override {
    UnmapViewOfFile(shared_);
    CloseHandle(mapping_);
  }
  Win32PlayerGuard(const Win32PlayerGuard&) = delete;
  Win32PlayerGuard& operator=(const Win32PlayerGuard&) = delete;

  void PublishWindow(WindowId window) override {
    InterlockedExchange64(reinterpret_cast<volatile LONG64*>(&shared_->window),
                          static_cast<LONG64>(window));
  }

 private:
  HANDLE mapping_;
  Shared* shared_;
};

}  // namespace

std::unique_ptr<PlayerGuard> ClaimPlayerGuard(const std::string&, const std::string& program,
                                              PlayerGuard::Outcome& outcome,
                                              PlayerGuard::Holder& holder, std::string& error) {
  outcome = PlayerGuard::Outcome::kFailed;
  holder = PlayerGuard::Holder{};
  // Creating and finding out whether it was already there is one step, so two programs
  // started together cannot both be first.
  HANDLE mapping =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared), kName);
  const DWORD created = GetLastError();
  if (mapping == nullptr) {
    error = "cannot create the named block (error " + std::to_string(created) + ")";
    return nullptr;
  }
  auto* shared = static_cast<Shared*>(
      MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Shared)));
  if (shared == nullptr) {
    error = "cannot map the named block (error " + std::to_string(GetLastError()) + ")";
    CloseHandle(mapping);
    return nullptr;
  }
  if (created == ERROR_ALREADY_EXISTS) {
    // The holder may be writing its name just now: an empty or unfinished name reads as none.
    char name[sizeof shared->program + 1] = {};
    std::memcpy(name, const_cast<const char*>(shared->program), sizeof shared->program);
    holder.program = name;
    holder.window = static_cast<WindowId>(
        InterlockedCompareExchange64(reinterpret_cast<volatile LONG64*>(&shared->window), 0, 0));
    UnmapViewOfFile(shared);
    CloseHandle(mapping);
    outcome = PlayerGuard::Outcome::kAlreadyRunning;
    return nullptr;
  }
  std::strncpy(shared->program, program.c_str(), sizeof shared->program - 1);
  outcome = PlayerGuard::Outcome::kFirst;
  return std::make_unique<Win32PlayerGuard>(mapping, shared);
}

}  // namespace quillon
